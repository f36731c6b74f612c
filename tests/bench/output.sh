# Sourced by the checks of column_bench's output: the quantities it reports,
# in the order of the table's columns, and where a run's CSV and table are.
source "$(dirname "${BASH_SOURCE[0]}")/../tools/per_rank.sh"
methods=(vector-per-call vector pack manual contiguous)
ratios=(vector/manual vector/pack vector/contiguous per-call/vector)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# bench_output CSV KIND OUTDIR: sets csv, and table to rank 0's standard
# output where launcher KIND put it; fails the check if either is missing.
bench_output() {
  csv=$1
  table=$(per_rank_file "$2" "$3" 0 stdout)
  [ -f "$csv" ] || { echo "FAIL: no CSV at $csv"; exit 1; }
  [ -f "$table" ] || { echo "FAIL: no table at $table"; exit 1; }
}
