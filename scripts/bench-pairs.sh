#!/usr/bin/env bash
# Compares two presets' figures over runs made in turns (A B A B ...), each
# run a folder holding one CSV of each as scripts/bench.sh writes them
# (A.csv, B.csv: column_bench) or scripts/halo-bench.sh does
# (halo-A-np*.csv, halo-B-np*.csv: halo_bench). Prints one markdown table
# row per figure: A's median over the runs, B's, the median of B/A taken
# run by run (the pairs), the range of those ratios, and what every pair
# agrees on: "slower" (B/A above 1.05 in every pair), "faster" (below 0.95
# in every pair), "level" (within 0.95-1.05 in every pair) or "no"; with
# "(N of M)" when only N of the M pairs hold the figure.
#   column: a figure per shape and quantity (each method's latency, each
#     ratio), in the CSV's order;
#   halo: a figure per block, scheme, mode and description, the step of
#     each case both timed (status timed), in the CSV's order.
# usage: scripts/bench-pairs.sh column|halo A B RUN_DIR... [--only REGEX] [--value NAME]
#   --only REGEX: only the figures whose key (column: "SHAPE QUANTITY";
#   halo: "BLOCK SCHEME MODE DESCRIPTION") matches REGEX (awk's).
#   --value NAME: the CSV column compared (default median for column,
#   step_us for halo; e.g. vs_limit, a ratio each run took repetition by
#   repetition, which a machine that changes speed between runs moves
#   less); rows where it is empty are left out.
set -euo pipefail
source "$(dirname "$0")/lib/usage.sh"
case "${1:-}" in
  -h | --help) print_usage "$0"; exit 0 ;;
  column | halo) ;;
  *) echo "bench-pairs.sh: column or halo first, not '${1:-}'" >&2; exit 2 ;;
esac
kind=$1 a=${2:?bench-pairs.sh: preset A missing} b=${3:?bench-pairs.sh: preset B missing}
shift 3
dirs=() only="" value=""
while [ $# -gt 0 ]; do
  case "$1" in
    --only) only=$2; shift 2 ;;
    --value) value=$2; shift 2 ;;
    *) dirs+=("$1"); shift ;;
  esac
done
[ ${#dirs[@]} -gt 0 ] || { echo "bench-pairs.sh: no run folder" >&2; exit 2; }
[ -n "$value" ] || value=$([ "$kind" = column ] && echo median || echo step_us)

# csv_of PRESET DIR: the run's CSV of PRESET.
csv_of() {
  local f
  if [ "$kind" = column ]; then f=$2/$1.csv; else f=$(ls "$2"/halo-"$1"-np*.csv 2>/dev/null | head -n 1); fi
  [ -n "$f" ] && [ -f "$f" ] || { echo "bench-pairs.sh: no CSV of $1 in $2" >&2; return 1; }
  echo "$f"
}

files=()
for d in "${dirs[@]}"; do
  files+=("$(csv_of "$a" "$d")" "$(csv_of "$b" "$d")")
done
for f in "${files[@]:0:2}"; do
  echo "# $(sed -n 's/^# library: //p' "$f" | cut -d, -f1) ($(basename "$f"))"
done
echo "# ${#dirs[@]} pairs of runs: ${dirs[*]}; the figure: $value"

# The rows are read by their header's names (bench/common/csv.awk).
awk -F, -v kind="$kind" -v only="$only" -v runs="${#dirs[@]}" -v na="$a" -v nb="$b" -v value="$value" \
    -f "$(dirname "$0")/../bench/common/csv.awk" -f /dev/stdin "${files[@]}" <<'AWK'
  function median(list,   n, v, i, j, t) {
    n = split(list, v, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function figure(x) { return x + 0 >= 100 ? sprintf("%.0f", x) : sprintf("%.3g", x) }
  FNR == 1 { file++; side = (file % 2) ? "a" : "b"; pair = int((file + 1) / 2); checked = 0 }
  !row() { next }
  !checked {
    split((kind == "column" ? "rows cols quantity " : "rows cols planes status scheme mode description ") value, need, " ")
    for (i in need) if (!hasCol(need[i])) {
      print "bench-pairs.sh: " FILENAME " has no column " need[i] > "/dev/stderr"
      failed = 1
      exit 2
    }
    checked = 1
  }
  {
    if (kind == "column") {
      key = col("rows") "x" col("cols") " " col("quantity")
    } else {
      if (col("status") != "timed") next
      key = (col("planes") > 0 ? col("planes") "x" : "") col("rows") "x" col("cols") " " col("scheme") " " \
            col("mode") " " col("description")
    }
    if (only != "" && key !~ only || col(value) == "") next
    if (!(key in seen)) { seen[key] = 1; order[++keys] = key }
    fig[key, side, pair] = col(value)
  }
  END {
    if (failed) exit 2
    print "| " (kind == "column" ? "shape | quantity" : "block | scheme | mode | description") \
          " | " na " | " nb " | " nb "/" na " | range | every pair |"
    print "|---|---|" (kind == "column" ? "" : "---|---|") "---|---|---|---|---|"
    for (k = 1; k <= keys; k++) {
      key = order[k]; la = lb = lr = ""; n = 0; lo = hi = ""
      for (p = 1; p <= runs; p++) {
        if (!((key, "a", p) in fig) || !((key, "b", p) in fig)) continue
        x = fig[key, "a", p]; y = fig[key, "b", p]
        la = la " " x; lb = lb " " y
        if (x + 0 > 0) { r = y / x; lr = lr " " r; n++; if (lo == "" || r < lo) lo = r; if (hi == "" || r > hi) hi = r }
      }
      if (n == 0) continue
      verdict = (lo > 1.05) ? "slower" : (hi < 0.95) ? "faster" : (lo >= 0.95 && hi <= 1.05) ? "level" : "no"
      if (n < runs) verdict = verdict " (" n " of " runs ")"
      split(key, part, " ")
      printf "| %s | %s |%s %s | %s | %.2f | %.2f-%.2f | %s |\n", part[1], part[2],
             (kind == "column" ? "" : " " part[3] " | " part[4] " |"), figure(median(la)), figure(median(lb)),
             median(lr), lo, hi, verdict
    }
  }
AWK
