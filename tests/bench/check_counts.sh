#!/usr/bin/env bash
# Holds what column_bench's header says it does to what it did, as the
# counting shim recorded it (tests/shims/count_round_trips.cpp): every
# timed block of a shape is its stated share of the round trips (the total
# split over the repetitions: 10000, or 1000 above the large-payload size,
# unless --iterations), after its stated warm-up (100, or 10 above it,
# unless --warmup); each shape has whole sets of blocks, every method once
# (or each --methods names) per repetition; the CSV's iterations (over all
# repetitions) and
# repetitions are those; and no
# latency holds the time the shim adds at each barrier (A6_BARRIER_US): the
# timer starts after the barrier.
# usage: check_counts.sh COUNTS CSV KIND OUTDIR BARRIER_US SHAPE...
#   KIND and OUTDIR say where the launcher put rank 0's output (per_rank.sh).
set -u
counts=$1 barrier_us=$5
source "$(dirname "$0")/output.sh"
bench_output "$2" "$3" "$4"
shift 5
[ -f "$counts" ] || { echo "FAIL: no counts at $counts"; exit 1; }
line=$(grep '^# latency: ' "$table")
R=$(sed -n 's/.* median of \([0-9]*\) repetitions,.*/\1/p' <<<"$line")
if [[ "$line" =~ over\ ([0-9]+)\ round\ trips\ \(([0-9]+)\ above\ ([0-9]+)\ bytes\)\ shared ]]; then
  small_total=${BASH_REMATCH[1]} large_total=${BASH_REMATCH[2]} large=${BASH_REMATCH[3]}
elif [[ "$line" =~ over\ ([0-9]+)\ round\ trips\ shared ]]; then
  small_total=${BASH_REMATCH[1]} large_total=${BASH_REMATCH[1]} large=0
else
  echo "FAIL: the header does not say how many round trips: $line"; exit 1
fi
if [[ "$line" =~ after\ ([0-9]+)\ \(([0-9]+)\)\ untimed ]]; then
  small_warmup=${BASH_REMATCH[1]} large_warmup=${BASH_REMATCH[2]}
elif [[ "$line" =~ after\ ([0-9]+)\ untimed ]]; then
  small_warmup=${BASH_REMATCH[1]} large_warmup=${BASH_REMATCH[1]}
else
  echo "FAIL: the header does not say how many untimed round trips: $line"; exit 1
fi

# The blocks, "warmup timed" a line, in order: the timed sends follow a
# barrier; the warm-up are the sends of the same tag just before it.
blocks=$(awk '
  $1 == "barrier" { pending = 1; before = last; next }
  $1 == "sends" {
    if (pending) { split(before, b, " "); print (b[1] == $2 ? b[2] : 0), $3; pending = 0 }
    last = $2 " " $3 }' "$counts")
# Every method, or those the header says --methods chose.
methods=${#methods[@]}
chosen=$(sed -n 's/^# methods: timed only \(.*\) (--methods).*/\1/p' "$table")
[ -z "$chosen" ] || methods=$(tr ',' '\n' <<<"$chosen" | grep -c .)
k=0
read -r -a all <<<"$(tr '\n' ' ' <<<"$blocks")"
for shape in "$@"; do
  rows=${shape%x*}
  bytes=$((rows * 8))
  if [ "$large" -gt 0 ] && [ "$bytes" -gt "$large" ]; then
    want_timed=$((large_total / R)) want_warmup=$large_warmup
  else
    want_timed=$((small_total / R)) want_warmup=$small_warmup
  fi
  n=0
  while [ $((2 * k + 1)) -lt "${#all[@]}" ] && [ "${all[$((2 * k))]}" = "$want_warmup" ] &&
        [ "${all[$((2 * k + 1))]}" = "$want_timed" ]; do
    n=$((n + 1)) k=$((k + 1))
  done
  if [ "$n" -eq 0 ] || [ $((n % (methods * R))) -ne 0 ]; then
    fail "$shape: $n blocks of $want_warmup untimed and $want_timed timed round trips, not a multiple of $methods methods x $R repetitions (next block: ${all[$((2 * k))]:-none} untimed, ${all[$((2 * k + 1))]:-none} timed)"
  fi
  while IFS=, read -r run block quantity median iterations repetitions; do
    [ "$run" = 1 ] && [ "$block" = "$shape" ] || continue
    # The CSV counts the timed round trips of all repetitions.
    [ "$iterations" = $((want_timed * R)) ] || fail "$shape $quantity: the CSV says $iterations round trips, $R x $want_timed were timed"
    [ "$repetitions" = "$R" ] || fail "$shape $quantity: the CSV says $repetitions repetitions, the header $R"
    case "$quantity" in
      */*) ;;
      *) awk -v m="$median" -v limit=20000 'BEGIN { exit !(m < limit) }' ||
           fail "$shape $quantity: $median us holds the ${barrier_us} us the barrier added" ;;
    esac
  done < <(columns run block quantity median iterations repetitions)
done
[ "$k" -eq $((${#all[@]} / 2)) ] || fail "$(( ${#all[@]} / 2 - k )) blocks left over after the shapes"
[ "$failures" -eq 0 ] || exit 1
echo "every block of $* as the header says: $k blocks, the timer started after the barrier"
