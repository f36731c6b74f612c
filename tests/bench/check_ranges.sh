#!/usr/bin/env bash
# Checks the block column_bench prints after several runs against its CSV:
# for every shape and ratio, the range shown is the smallest and largest of
# that ratio's medians over the runs, in that ratio's column, marked * only
# when the largest is above the smallest by more than 10%; and the verdict
# shown is what the runs' own verdicts agree on.
# usage: check_ranges.sh CSV KIND OUTDIR SHAPE...
# KIND and OUTDIR say where the launcher put rank 0's output (per_rank.sh).
set -u
source "$(dirname "$0")/output.sh"
bench_output "$1" "$2" "$3"
shift 3
block=$(sed -n '/^# reproducibility/,$p' "$table")
[ -n "$block" ] || { echo "FAIL: no reproducibility block in $table"; exit 1; }

for shape in "$@"; do
  row=$(awk -v s="$shape" '$1 == s' <<<"$block")
  [ -n "$row" ] || { fail "no reproducibility row for $shape"; continue; }
  read -r -a fields <<<"$row"
  for k in "${!ratios[@]}"; do
    shown=${fields[$((k + 1))]}
    want=$(awk -F, -v s="$shape" -v q="${ratios[k]}" "$csv_awk"'
      col("block") == s && col("quantity") == q {
        m = col("median"); if (n++ == 0 || m < lo) lo = m; if (n == 1 || m > hi) hi = m
      }
      END { if (n) printf "%s %s %s\n", lo, hi, (hi > lo * 1.10 ? "*" : "") }' "$csv")
    read -r lo hi mark <<<"$want"
    [ -n "${lo:-}" ] || { fail "$shape: no CSV rows for ${ratios[k]}"; continue; }
    # The table rounds to two decimals; the CSV keeps six digits.
    if ! awk -v t="$shown" -v lo="$lo" -v hi="$hi" -v m="${mark:-}" 'BEGIN {
           split(t, p, "-"); star = sub(/\*$/, "", p[2]);
           d1 = p[1] - lo; d2 = p[2] - hi; if (d1 < 0) d1 = -d1; if (d2 < 0) d2 = -d2;
           exit !(d1 <= 0.006 && d2 <= 0.006 && star == (m == "*")) }'; then
      fail "$shape: ${ratios[k]} shown as $shown, the runs' medians range $lo-$hi${mark:-}"
    fi
  done
  # The verdict: the leader of every run's row, then each method tied with it
  # in any run, in order of appearance; differs when the leaders differ.
  shown="${fields[*]:$((${#ratios[@]} + 1))}"
  agreed=$(sed -n '/^# run 1 of/,/^# reproducibility/p' "$table" | awk -v s="$shape" -v first=$((${#methods[@]} + ${#ratios[@]} + 3)) '
    $1 == s { v = $first; for (i = first + 1; i <= NF; i++) v = v " " $i
              n = split(v, names, / ~ /)
              if (runs++ == 0) leader = names[1]; else if (names[1] != leader) differs = 1
              for (i = 2; i <= n; i++) if (!(names[i] in seen)) { seen[names[i]]; tied = tied " ~ " names[i] } }
    END { print (runs == 0 ? "" : differs ? "differs" : leader tied) }')
  [ -n "$agreed" ] && [ "$shown" = "$agreed" ] ||
    fail "$shape: the verdict over the runs is '$shown', the runs' own agree on '$agreed'"
done
[ "$failures" -eq 0 ] || exit 1
echo "ranges and verdicts agree with the runs for: $*"
