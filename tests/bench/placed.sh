#!/usr/bin/env bash
# The scripts' placement (scripts/lib/place.sh) keeps the ranks on the CPUs
# their caller was given: under taskset on the last two CPUs this test may
# use, a column_bench job started by place_ranks reports each rank on one of
# them, a CPU each, and says what bound it; under taskset on one CPU,
# place_ranks refuses two ranks and says why. Needs three CPUs, so that the
# two are not the launchers' own cores 0 and 1.
# usage: placed.sh FLAVOR LAUNCHER COLUMN_BENCH
set -u
flavor=$1 launcher=$2 bench=$3
source "$(dirname "$0")/../../scripts/lib/place.sh"
read -r -a cpus <<<"$(allowed_cpus)"
n=${#cpus[@]}
[ "$n" -ge 3 ] || { echo "SKIP: needs 3 CPUs, has $n"; exit 77; }
a=${cpus[$((n - 2))]} b=${cpus[$((n - 1))]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

BENCH=$bench taskset -c "$a,$b" bash -c '
  source "$1"; shift
  place_ranks "$@" || { echo "place_ranks: $place_reason" >&2; exit 1; }
  "${place_job[@]}" "$BENCH" --orders 3 --iterations 10 --warmup 1 --repetitions 1' \
  _ "$(dirname "$0")/../../scripts/lib/place.sh" "$flavor" "$launcher" 2 "$work" \
  >"$work/out" 2>"$work/err"
grep -q "^# rank 0: host [^ ]*, CPUs $a, " "$work/out" || fail "rank 0 is not on CPU $a: $(grep '^# rank 0' "$work/out")"
grep -q "^# rank 1: host [^ ]*, CPUs $b, " "$work/out" || fail "rank 1 is not on CPU $b: $(grep '^# rank 1' "$work/out")"
grep -q "^# done in " "$work/out" || fail "the job did not finish: $(cat "$work/err")"
# The launcher's word on it, as each rank read it from the launcher or the
# library (common/placement.cpp): a rankfile, MPICH's binding, Open MPI 5's
# own report.
if grep -q "^# rank [01]: .*, binding: not reported by the launcher" "$work/out"; then
  fail "a rank does not know the launcher bound it: $(grep '^# rank [01]' "$work/out" | tr '\n' ' ')"
fi

reason=$(taskset -c "$b" bash -c 'source "$1"; place_ranks "$2" "$3" 2 "$4" || echo "$place_reason"' \
         _ "$(dirname "$0")/../../scripts/lib/place.sh" "$flavor" "$launcher" "$work")
[ "$reason" = "2 ranks need a CPU each; this process may run on 1 ($b )" ] ||
  fail "on one CPU place_ranks said '$reason'"
[ "$failures" -eq 0 ] || { cat "$work/out" "$work/err"; exit 1; }
echo "ranks 0 and 1 on CPUs $a and $b, as given; two ranks refused on one CPU"
