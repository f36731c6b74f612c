# Reads the benchmarks' CSVs by the names in their header, for every awk
# program that reads one: awk -F, -f bench/common/csv.awk -f PROGRAM CSV...
# (or this file's text before an inline program's). Its rules run first: in
# each file the first line that is not a "#" preamble line is the header,
# which it reads and skips; the preamble lines pass on to the program.
#   col(NAME)   the current line's field under NAME: "" on a preamble line
#               or before the header, and an error (exit 2) for a name the
#               header lacks, so that a renamed column never reads as empty
#   row()       true on a line of figures: after the header, not preamble
#   blockKey()  the block as the tables and plots name it: halo_bench's
#               block (8x8, 8x8x8) followed by /direct when timed by the
#               direct scheme; column_bench's shape (RxC)
#   csvHeader   the header line of the current file, as written
FNR == 1 { csvHeader = ""; split("", csvIndex) }
csvHeader == "" && !/^#/ {
  csvHeader = $0
  for (csvI = 1; csvI <= NF; csvI++) csvIndex[$csvI] = csvI
  next
}
function row() { return csvHeader != "" && $0 !~ /^#/ }
function col(name) {
  if (csvHeader == "") return ""
  if (!(name in csvIndex)) {
    printf "csv.awk: %s has no column \"%s\" in its header \"%s\"\n", FILENAME, name, csvHeader > "/dev/stderr"
    exit 2
  }
  return $0 ~ /^#/ ? "" : $csvIndex[name]
}
function hasCol(name) { return name in csvIndex }
function blockKey() {
  return col("block") (hasCol("scheme") && col("scheme") == "direct" ? "/direct" : "")
}
# colOf(LINE, NAME): the field under NAME of a line kept from before.
function colOf(line, name,   csvF) {
  if (!(name in csvIndex)) {
    printf "csv.awk: %s has no column \"%s\" in its header \"%s\"\n", FILENAME, name, csvHeader > "/dev/stderr"
    exit 2
  }
  split(line, csvF, FS)
  return csvF[csvIndex[name]]
}
