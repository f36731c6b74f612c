# Sourced by the checks of column_bench's output: the quantities it reports,
# in the order of the table's columns, and where a run's CSV and table are.
source "$(dirname "${BASH_SOURCE[0]}")/../tools/per_rank.sh"
methods=(vector-per-call vector hvector subarray indexed-block pack manual contiguous)
ratios=(vector/manual vector/pack vector/contiguous per-call/vector hvector/vector
        subarray/vector indexed/vector)
# The ways to move a column, among which the verdict names the fastest: all
# but the contiguous lower bound, which moves no column.
candidates=(vector-per-call vector hvector subarray indexed-block pack manual)
# The methods moved by a derived datatype, held to the datatype guidelines
# against these references.
datatypes=(vector-per-call vector hvector subarray indexed-block)
references=(pack manual)

# ratio_methods RATIO: its numerator and denominator, by method name.
ratio_methods() {
  local num=${1%/*} den=${1#*/}
  case "$num" in
    per-call) num=vector-per-call ;;
    indexed) num=indexed-block ;;
  esac
  echo "$num $den"
}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# bench_output CSV KIND OUTDIR: sets csv, and table to rank 0's standard
# output where launcher KIND put it; fails the check if either is missing.
bench_output() {
  csv=$1 csv_file=$1
  table=$(per_rank_file "$2" "$3" 0 stdout)
  [ -f "$csv" ] || { echo "FAIL: no CSV at $csv"; exit 1; }
  [ -f "$table" ] || { echo "FAIL: no table at $table"; exit 1; }
  source "$(dirname "${BASH_SOURCE[0]}")/csv_preamble.sh"
  grep -qx "# grid: 2" "$csv" || { echo "FAIL: the CSV does not name its 2 ranks' grid"; exit 1; }
  csv=$(csv_body "$csv" column_bench 2 "$table" 2>&1) || { echo "$csv"; exit 1; }
  trap 'rm -f "$csv"' EXIT
}
