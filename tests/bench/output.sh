# Sourced by the checks of column_bench's output: where a run's CSV and
# table are, and the quantities it reports, in the order of the table's
# columns, as the CSV's "# method:" and "# ratio:" lines say (bench_output).
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/per_rank.sh"

# ratio_methods RATIO: its numerator and denominator, by method name.
ratio_methods() {
  sed -n "s|^# ratio: $1 = \([^ ]*\) / \([^ ]*\)\$|\1 \2|p" "$csv_file"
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
  # methods and ratios: every one; candidates: the ways to move a column,
  # among which the verdict names the fastest (not the contiguous lower
  # bound, which moves none); datatypes: those held to the datatype
  # guidelines against the references.
  methods=() ratios=() candidates=() datatypes=() references=()
  local name flags
  while IFS=, read -r name flags; do
    methods+=("$name")
    [[ "$flags" != *" candidate"* ]] || candidates+=("$name")
    [[ "$flags" != *" datatype"* ]] || datatypes+=("$name")
    [[ "$flags" != *" reference"* ]] || references+=("$name")
  done < <(sed -n 's/^# method: \([^,]*\)/\1,/p' "$csv_file")
  mapfile -t ratios < <(sed -n 's/^# ratio: \([^ ]*\) = .*/\1/p' "$csv_file")
  [ "${#methods[@]}" -gt 0 ] && [ "${#ratios[@]}" -gt 0 ] &&
    [ "${#candidates[@]}" -gt 0 ] && [ "${#datatypes[@]}" -gt 0 ] && [ "${#references[@]}" -gt 0 ] ||
    { echo "FAIL: the CSV does not say which methods and ratios it has"; exit 1; }
}
