# A script's leading comment, which says what it does and how to call it,
# printed without the comment marks: print_usage FILE (for -h and --help).
print_usage() {
  sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$1"
}
