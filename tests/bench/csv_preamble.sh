# Sourced by the checks of both benchmarks' CSVs: csv_body CSV PROGRAM NP
# OUTPUT checks the lines that open every benchmark CSV (what program,
# library and version, how many ranks and where each ran, the grid, the
# date, a warning if the ranks were crowded onto too few CPUs, then what
# each mode and description, or method and ratio, is), each rank's
# host and CPUs and the library as the run's output
# names them, then prints the path of a copy without them, the header line
# first. Fails the check, with the line that is wrong, if the preamble is
# not all there.
# Every check reads a CSV's columns by the names in its header: csv_awk is
# the shared helper (col, row, blockKey; bench/common/csv.awk) to put
# before an inline awk program, columns prints the named fields.
csv_awk=$(cat "$(dirname "${BASH_SOURCE[0]}")/../../bench/common/csv.awk")
# columns NAME...: each row of the CSV at $csv, its fields under NAMEs,
# comma-separated.
columns() {
  awk -F, -v names="$*" "$csv_awk"'BEGIN { n = split(names, name, " ") }
    row() { line = col(name[1]); for (k = 2; k <= n; k++) line = line "," col(name[k]); print line }' "$csv"
}
csv_body() {
  local csv=$1 program=$2 np=$3 output=$4 body line
  body=$(mktemp)
  awk -v program="$program" -v np="$np" '
    # What each quantity is (the modes, descriptions, methods and ratios),
    # just before the header: read by the checks, counted apart.
    /^# (mode|description|method|ratio): [a-z]/ { catalogue++; next }
    catalogue && /^#/ { printf "FAIL: \"%s\" after the lines of what each quantity is\n", $0 > "/dev/stderr"; bad = 1 }
    /^#/ { preamble[++n] = $0; next }
    { print > body }
    END {
      want[1] = "^# program: " program "$"
      want[2] = "^# library: [^ ].*"
      want[3] = "^# version: [0-9]+[.][0-9]"
      want[4] = "^# ranks: " np "$"
      for (r = 0; r < np; ++r) want[5 + r] = "^# rank " r ": host [^ ,]+, CPUs [0-9]"
      want[5 + np] = "^# grid: [0-9]+(x[0-9]+)*$"
      want[6 + np] = "^# date: [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]Z$"
      for (k = 1; k <= 6 + np; ++k) {
        if (preamble[k] !~ want[k]) {
          printf "FAIL: CSV line %d is \"%s\", not %s\n", k, preamble[k], want[k] > "/dev/stderr"
          bad = 1
        }
      }
      # A run of ranks crowded onto too few CPUs says so last.
      if (n == 7 + np && preamble[n] ~ /^# warning: ranks .* can only run on /) n--
      if (n != 6 + np) { printf "FAIL: %d preamble lines, not %d\n", n, 6 + np > "/dev/stderr"; bad = 1 }
      if (!catalogue) { print "FAIL: no line says what the CSV'"'"'s modes or methods are" > "/dev/stderr"; bad = 1 }
      exit bad
    }' body="$body" "$csv" || return 1
  while IFS= read -r line; do
    case "$line" in
      '# rank '*) grep -qF -- "$line, " "$output" || { echo "FAIL: the CSV's '$line' is not the output's" >&2; return 1; } ;;
      '# library: '*) grep -qxF -- "# MPI library: ${line#\# library: }" "$output" || { echo "FAIL: the CSV's '$line' is not the output's" >&2; return 1; } ;;
    esac
  done < <(grep '^#' "$csv")
  echo "$body"
}
