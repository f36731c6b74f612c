#!/usr/bin/env bash
# Judges the cases a6_halo_exchange reported against the table of known
# library faults: every case a listed fault covers on this library, version
# and grid must fail, and every other case must pass. A new failure fails
# the check with its line; a known fault that now passes fails it too, with
# "the library is fixed: update the table".
# usage: expect_faults.sh TABLE KIND OUTDIR GRID PERIODIC [WHERE]
#   KIND and OUTDIR say where the launcher put rank 0's output (per_rank.sh);
#   GRID is PxQ, PERIODIC P,Q as given to the program; WHERE is one-host
#   (default) or tcp-hosts, one rank on each of hosts joined by TCP alone.
set -u
source "$(dirname "$0")/../tools/per_rank.sh"
table=$1 output=$(per_rank_file "$2" "$3" 0 stdout) grid=$4 periodic=$5 where=${6:-one-host}
[ -f "$output" ] || { echo "FAIL: no output at $output"; exit 1; }
library=$(sed -n 's/^# MPI library: //p' "$output")
[ -n "$library" ] || { echo "FAIL: the output names no MPI library"; exit 1; }
P=${grid%x*} Q=${grid#*x} periodicP=${periodic%,*} periodicQ=${periodic#*,}

applies() {  # applies GRIDS: whether a fault's grid condition holds here
  case "$1" in
    periodic-1-or-2)
      { [ "$periodicP" = 1 ] && [ "$P" -le 2 ]; } || { [ "$periodicQ" = 1 ] && [ "$Q" -le 2 ]; } ;;
    one-process) [ $((P * Q)) -eq 1 ] ;;
    tcp-hosts) [ "$where" = tcp-hosts ] ;;
    *) echo "FAIL: unknown grid condition $1 in $table" >&2; return 1 ;;
  esac
}

# The modes this library gets wrong here, and the table line of each.
declare -A expected=()
listed=0  # whether the table has any line for this library and version
while read -r lib version modes grids kind note; do
  case "$lib" in '#'* | '') continue ;; esac
  case "$library" in
    *"$version"*) ;;
    *) continue ;;
  esac
  case "$lib:$library" in
    openmpi:*"Open MPI"* | mpich:*MPICH*) ;;
    *) continue ;;
  esac
  listed=1
  applies "$grids" || continue
  for mode in ${modes//,/ }; do expected[$mode]="$lib $version $grids $kind"; done
done <"$table"

failures=0 passed=0 failed=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
while IFS= read -r line; do
  case "$line" in
    'Test successful! Expected value == actual value (="'*': exact")')
      case=${line#*(=\"}
      verdict=pass ;;
    'Error in test: expected value "'*': exact", but actual value was "'*)
      case=${line#Error in test: expected value \"}
      verdict=fail ;;
    *) continue ;;
  esac
  case=${case%%: exact*}
  mode=${case%% *}
  if [ "$verdict" = pass ]; then
    passed=$((passed + 1))
    [ -n "${expected[$mode]:-}" ] &&
      fail "the library is fixed: update the table ($table: ${expected[$mode]}): $case passed on grid $grid periodic $periodic"
  else
    failed=$((failed + 1))
    if [ -n "${expected[$mode]:-}" ]; then
      echo "known library fault (${expected[$mode]}): $line"
    else
      fail "a new failure on grid $grid periodic $periodic: $line"
    fi
  fi
done <"$output"
[ $((passed + failed)) -gt 0 ] || fail "no case reported in $output"
grep -q "^Failed tests: $failed\$" "$output" || fail "the summary does not count $failed failed cases"
if [ "$failures" -ne 0 ] && [ "$listed" -eq 0 ] && [ "$failed" -gt 0 ]; then
  echo "NOTE: $table has no line for this library and version ($library)."
  echo "Each 'new failure' above is what this MPI gets wrong on grid $grid periodic $periodic:"
  echo "the answer this suite is for, not a fault of the test. In one line, as the run said it:"
  grep '^# verdict: ' "$output" || true
  echo "To pin them, add lines for this version in the table's format (its header explains it)."
fi
[ "$failures" -eq 0 ] || exit 1
echo "grid $grid periodic $periodic ($where) on $library: $passed cases exact, $failed failed as the table of known faults expects"
