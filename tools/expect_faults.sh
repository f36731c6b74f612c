#!/usr/bin/env bash
# Judges the cases a6_halo_exchange reported against the table of known
# library faults: every case a listed fault covers on this library, version
# and grid must fail, and every other case must pass. A fault keyed by a
# rule covers the grids where the output says that rule is wrong, and each
# case it covers must name that rule; a new failure fails the check with its
# line; a known fault that now passes fails it too, with "the library is
# fixed: update the table". A fault of kind library-error is a call that
# fails there now and then: a case it covers may be reported "could not
# run", and is otherwise judged by the other lines. A library version the
# table has no line for is said to be so, with what was observed and the
# lines to add. A fault keyed by what MPI_Topo_test says of the graph made
# from the Cartesian communicator covers every grid: each case it covers
# must be reported "could not run" for that, and the output must say it as
# its own finding ("# topology: ...").
# usage: expect_faults.sh TABLE KIND OUTDIR GRID PERIODIC [WHERE]
#   KIND and OUTDIR say where the launcher put rank 0's output (per_rank.sh),
#   or KIND is file and OUTDIR that output; GRID is PxQ or PxQxR, PERIODIC P,Q or P,Q,R as
#   given to the program; WHERE is one-host (default) or tcp-hosts, one rank
#   on each of hosts joined by TCP alone.
set -u
source "$(dirname "$0")/per_rank.sh"
table=$1 grid=$4 periodic=$5 where=${6:-one-host}
if [ "$2" = file ]; then output=$3; else output=$(per_rank_file "$2" "$3" 0 stdout); fi
[ -f "$output" ] || { echo "FAIL: no output at $output"; exit 1; }
library=$(sed -n 's/^# MPI library: //p' "$output")
[ -n "$library" ] || { echo "FAIL: the output names no MPI library"; exit 1; }
case "$library" in
  *"Open MPI"*) name=openmpi ;;
  *MPICH*) name=mpich ;;
  *) name=unknown ;;
esac
# The version as the library line gives it: "4.1.4" of "Open MPI v4.1.4,
# package: ...", "5.1.0a1" of "MPICH Version: 5.1.0a1".
version=$(sed -nE 's/^([^0-9]*[^A-Za-z0-9.])?v?([0-9]+\.[0-9]+(\.[0-9]+)?[a-z0-9]*).*/\2/p' <<<"$library")
ranks=$((${grid//x/*}))  # PxQ or PxQxR
scheme=$(sed -n 's/^# a6_halo_exchange: .*, scheme \([a-z]*\), .*/\1/p' "$output")
scheme=${scheme:-phases}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

applies() {  # applies CONDITION TOPOLOGY: whether a fault's condition holds here
  case "$1" in
    rule:*)
      grep -q "^# rule ${1#rule:} on $2: wrong on this grid\$" "$output" && return 0
      grep -q "^# rule ${1#rule:} on $2: right on this grid\$" "$output" ||
        fail "the output says nothing of rule ${1#rule:} on $2 ($table)"
      return 1 ;;
    topo-test:*) return 0 ;;
    one-process) [ "$ranks" -eq 1 ] ;;
    grid:*) [ "$1" = "grid:$grid:$periodic:$scheme" ] ;;
    tcp-hosts) [ "$where" = tcp-hosts ] ;;
    *) fail "unknown condition $1 in $table"; return 1 ;;
  esac
}

# The modes this library gets wrong here, the table line of each, and the
# rule each must name.
declare -A expected=() rule_of=() may_fail=() topo_of=() topo_line=()
listed=0  # whether the table has any line for this library and version
while read -r lib ver modes topology condition kind note; do
  case "$lib" in '#'* | '') continue ;; esac
  { [ "$lib" = any ] || [ "$lib" = "$name" ]; } || continue
  { [ "$ver" = any ] || [ "$ver" = "$version" ]; } || continue
  listed=1
  applies "$condition" "$topology" || continue
  for mode in ${modes//,/ }; do
    case "$kind:$condition" in
      library-error:*) may_fail[$mode]="$lib $ver $topology $condition $kind" ;;
      # Judged apart: the other lines judge the case's run beside it.
      *:topo-test:*) topo_of[$mode]=${condition#topo-test:} topo_line[$mode]="$lib $ver $topology $condition $kind" ;;
      *:rule:*) expected[$mode]="$lib $ver $topology $condition $kind" rule_of[$mode]=${condition#rule:} ;;
      *) expected[$mode]="$lib $ver $topology $condition $kind" ;;
    esac
  done
done <"$table"

# judge CASE VERDICT LINE [WHERE]: one case, pass or fail, by the lines
# other than a misnamed graph's; WHERE says where it ran when not on the
# graph made from the Cartesian communicator.
judge() {
  local case=$1 verdict=$2 line=$3 where=${4:-} mode=${1%% *} named named_on shown
  if [ "$verdict" = pass ]; then
    [ -n "${expected[$mode]:-}" ] &&
      fail "the library is fixed: update the table ($table: ${expected[$mode]}): $case passed$where on grid $grid periodic $periodic"
    return 0
  fi
  # The rule the blocks followed ("rules a, b" where several place them
  # alike here), and the topology.
  named=$(sed -n 's/.*; blocks placed by rules\{0,1\} \([a-z, -]*\) on [a-z]* (.*/\1/p' <<<"$line")
  named_on=$(sed -n 's/.*; blocks placed by rules\{0,1\} [a-z, -]* on \([a-z]*\) (.*/\1/p' <<<"$line")
  case "$line" in
    *"; blocks placed by no known rule: "*) shown="no known rule" ;;
    *"$case: could not run: "*) shown="could not run" ;;
    *) shown=${named%%,*}; shown=${shown:-the standard rule} ;;
  esac
  observed["$shown${named_on:+ $named_on}"]="${observed["$shown${named_on:+ $named_on}"]:-} $mode"
  if [ "$shown" = "could not run" ] && [ -n "${may_fail[$mode]:-}" ]; then
    echo "known library fault (${may_fail[$mode]})$where: $line"
  elif [ -z "${expected[$mode]:-}" ]; then
    fail "a new failure$where on grid $grid periodic $periodic: $line"
  elif [ -n "${rule_of[$mode]:-}" ] && [[ ", $named," != *", ${rule_of[$mode]},"* ]]; then
    fail "a known fault ($table: ${expected[$mode]}) fails by $shown instead$where on grid $grid periodic $periodic: $line"
  else
    echo "known library fault (${expected[$mode]})$where: $line"
  fi
}

passed=0 failed=0
declare -A observed=()  # "rule" or "could not run" to the modes that showed it
declare -A misnamed=()  # the cases that could not run for a misnamed graph, to their run beside
misnamed_cart="could not run: the graph made from the Cartesian communicator: MPI_Topo_test says "
beside=", on the same graph made from a communicator without topology: "
while IFS= read -r line; do
  case "$line" in
    'Test successful! Expected value == actual value (="'*': exact")')
      case=${line#*(=\"}
      verdict=pass ;;
    'Error in test: expected value "'*': exact", but actual value was "'*)
      case=${line#Error in test: expected value \"}
      verdict=fail ;;
    "# "*"$beside"*)
      # A case run again on the graph made without topology.
      case=${line#\# } case=${case%%"$beside"*}
      [ -n "${misnamed[$case]+set}" ] || fail "$case was run without topology, yet not reported misnamed: $line"
      misnamed[$case]=judged
      if [ "${line##*"$beside"}" = exact ]; then
        judge "$case" pass "$line" " without topology"
      else
        judge "$case" fail "$case: ${line##*"$beside"}" " without topology"
      fi
      continue ;;
    *) continue ;;
  esac
  case=${case%%: exact*}
  mode=${case%% *}
  if [ "$verdict" = pass ]; then
    passed=$((passed + 1))
    [ -n "${topo_of[$mode]:-}" ] &&
      fail "the library is fixed: update the table ($table: ${topo_line[$mode]}): $case passed on grid $grid periodic $periodic"
    judge "$case" pass "$line"
    continue
  fi
  failed=$((failed + 1))
  if [[ "$line" == *"actual value was \"$case: $misnamed_cart"* ]]; then
    says=${line##*"$misnamed_cart"} says=${says%\"}
    misnamed[$case]=""
    observed["topo-test:$says graph"]="${observed["topo-test:$says graph"]:-} $mode"
    if [ "${topo_of[$mode]:-}" != "$says" ]; then
      fail "a new failure on grid $grid periodic $periodic: $line"
    elif ! grep -q "^# topology: the graph made from the Cartesian communicator: MPI_Topo_test says $says, " "$output"; then
      fail "$case: the output does not say, as a finding of its own, that MPI_Topo_test says $says ($table: ${topo_line[$mode]})"
    else
      echo "known library fault (${topo_line[$mode]}): $line"
    fi
  elif [ -n "${topo_of[$mode]:-}" ]; then
    fail "a known fault ($table: ${topo_line[$mode]}) fails otherwise on grid $grid periodic $periodic: $line"
  else
    judge "$case" fail "$line"
  fi
done <"$output"
for case in "${!misnamed[@]}"; do
  [ "${misnamed[$case]}" = judged ] || fail "$case could not run for a misnamed graph, and no line says how it went without topology"
done
[ $((passed + failed)) -gt 0 ] || fail "no case reported in $output"
grep -q '^# verdict: ' "$output" || fail "the run ended before its verdict line: cases may be missing"
grep -q "^Failed tests: $failed\$" "$output" || fail "the summary does not count $failed failed cases"

if [ "$listed" -eq 0 ]; then
  echo "NOTE: $table has no line for $name ${version:-(no version)} ($library)."
  echo "Observed on grid $grid periodic $periodic ($where): $passed cases exact, $failed failed."
  grep '^# verdict: ' "$output" || true
  if [ "$failed" -gt 0 ]; then
    echo "Each 'new failure' above is what this MPI gets wrong: the answer this suite is for,"
    echo "not a fault of the test. To pin them, lines for the table (its header explains them):"
    for shown in "${!observed[@]}"; do
      modes=$(tr ' ' '\n' <<<"${observed[$shown]}" | awk 'NF && !seen[$0]++' | paste -sd, -)
      case "$shown" in
        topo-test:*) echo "  $name ${version:-?} $modes graph ${shown% *} aborts <what the library does with the graph it misnames>" ;;
        "could not run") echo "  $name ${version:-?} $modes - ? configuration <why it could not run, from the line above>" ;;
        "no known rule" | "the standard rule") echo "  $name ${version:-?} $modes cart ? wrong-halo <its blocks follow $shown: describe the grid>" ;;
        *) echo "  $name ${version:-?} $modes ${shown#* } rule:${shown% *} wrong-halo not reported upstream" ;;
      esac
    done
  fi
fi
[ "$failures" -eq 0 ] || exit 1
if [ "$listed" -eq 0 ]; then
  echo "grid $grid periodic $periodic ($where) on $library: $passed cases exact, none failed; the table has no line for this version, so none was expected to"
else
  echo "grid $grid periodic $periodic ($where) on $library: $passed cases exact, $failed failed as the table of known faults expects"
fi
