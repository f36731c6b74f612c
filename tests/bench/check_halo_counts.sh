#!/usr/bin/env bash
# Holds what halo_bench's output says of its timed steps to what it did, as
# the counting shim recorded it (tests/shims/count_round_trips.cpp, one
# "barrier" line per barrier of rank 0): each block's heading states the
# timed steps per repetition the CSV has for it, every timed step starts
# with one barrier (so the barriers number the timed cases x repetitions x
# steps of every block of every run, and no more), and no step holds the
# time the shim adds at each barrier (A6_BARRIER_US): the clock starts after
# the barrier.
# usage: check_halo_counts.sh COUNTS CSV KIND OUTDIR
#   KIND and OUTDIR say where the launcher put rank 0's output (per_rank.sh).
set -u
source "$(dirname "$0")/../../tools/per_rank.sh"
counts=$1 csv=$2 output=$(per_rank_file "$3" "$4" 0 stdout)
source "$(dirname "$0")/csv_preamble.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for f in "$counts" "$csv" "$output"; do [ -f "$f" ] || { echo "FAIL: no file $f"; exit 1; }; done

# Each block's heading: "# block RxC, ghost G: ... N timed steps per repetition after W untimed".
while read -r block steps; do
  in_csv=$(awk -F, -v b="$block" "$csv_awk"'
    col("run") == 1 && col("block") == b && col("status") == "timed" { print col("iterations"); exit }' "$csv")
  [ "$in_csv" = "$steps" ] || fail "block $block: the heading says $steps timed steps per repetition, the CSV $in_csv"
done < <(sed -n 's/^# block \([0-9x]*\), ghost [0-9]*: .* \([0-9]*\) timed steps per repetition after [0-9]* untimed$/\1 \2/p' "$output" | sort -u)

want=$(awk -F, "$csv_awk"'
  col("run") + 0 > 0 && col("status") == "timed" { n += col("iterations") * col("repetitions") }
  END { print n + 0 }' "$csv")
got=$(grep -c '^barrier$' "$counts")
[ "$got" -eq "$want" ] || fail "$got barriers, where the CSV's timed cases, repetitions and steps make $want"
[ "$want" -gt 0 ] || fail "no timed step in the CSV"
slow=$(awk -F, "$csv_awk"'
  col("run") + 0 > 0 && col("status") == "timed" && col("step_us") + 0 > 100000 {
    print col("mode"), col("description"), col("step_us")
  }' "$csv" | head -n 3)
[ -z "$slow" ] || fail "steps hold the time added at the barrier: $slow"
[ "$failures" -eq 0 ] || exit 1
echo "$got timed steps, each after one barrier, as the output and the CSV say; the clock starts after it"
