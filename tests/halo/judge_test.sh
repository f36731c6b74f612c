#!/usr/bin/env bash
# The judge of the halo tests (expect_faults.sh) on made-up outputs of
# a6_halo_exchange, each with what it must answer: a known fault that fails
# where its rule says passes; the same fault passing is "the library is
# fixed"; a new failure beside a known one is not excused by it; a fault of
# one version does not excuse another (not even 4.1.40 for 4.1.4), which is
# said to have no line, with the line to add; a rule right on the grid
# excuses nothing; a case that names another rule than its table line's
# fails; a run cut short (no verdict line) fails whatever it showed; so
# does a run that reports no case, and one whose output says nothing of a
# rule the table keys a fault by; a configuration fault (one process, hosts
# joined by TCP) that passes is "the library is fixed" as a rule's is; a
# call known to fail on a grid excuses "could not run" there alone, and
# nothing else; a graph MPI_Topo_test misnames is excused on every grid where
# its cases could not run for it and the output says so as its finding, and
# by nothing else.
# usage: judge_test.sh SCRATCH_DIR
set -u
here=$(dirname "$0")
scratch=$1
rm -rf "$scratch" && mkdir -p "$scratch"
cat >"$scratch/table" <<'TABLE'
# library version modes topology condition kind note
mpich   4.0.2   neighbor,ineighbor cart rule:list-order wrong-halo made up
openmpi 4.1.4   put-fence          -    one-process     configuration made up
openmpi 4.1.4   put-pscw           -    tcp-hosts       configuration made up
mpich   4.0.2   graph              graph rule:swapped  wrong-halo    made up
mpich   4.0.2   igraph             graph grid:2x2:1,1:phases library-error made up
mpich   4.0.2   graph-init         graph grid:2x2:1,1:direct library-error made up
mpich   4.0.2   graph-v            graph topo-test:MPI_CART aborts     made up
mpich   4.0.2   igraph-v           graph topo-test:MPI_CART aborts     made up
mpich   4.0.2   igraph-v           graph rule:swapped  wrong-halo    made up
TABLE

# output LIBRARY LISTORDER VERDICTS...: an output with these cases, each
# MODE=pass, MODE=RULE (wrong, blocks placed by RULE), MODE=none (by no
# known rule), MODE=norun or MODE=topo (could not run: MPI_Topo_test says
# MPI_CART of its graph, exact on the graph made without topology, and the
# finding after the cases; MODE=topo@RULE: wrong by RULE there); LISTORDER
# says whether list order is wrong here. With NO_RULES set, the lines saying
# where each rule is wrong are left out; with NO_FINDING, the finding; with
# NO_BESIDE, the line of the run without topology.
output() {
  local library=$1 listorder=$2 failed=0 v mode finding="" beside
  shift 2
  echo "# MPI library: $library"
  echo "# a6_halo_exchange: grid 2x2, periodic 1,1, block 5x7, ghost 1, 2 iterations per case"
  if [ -z "${NO_RULES:-}" ]; then
    echo "# rule list-order on cart: $listorder on this grid"
    echo "# rule reversed on cart: right on this grid"
    echo "# rule swapped on graph: $listorder on this grid"
    echo "# rule reversed on graph: $listorder on this grid"
  fi
  for v in "$@"; do
    mode=${v%%=*}
    case "${v#*=}" in
      pass) echo "Test successful! Expected value == actual value (=\"$mode vector: exact\")" ;;
      topo*) failed=$((failed + 1)) finding=1
            echo "Error in test: expected value \"$mode vector: exact\", but actual value was \"$mode vector: could not run: the graph made from the Cartesian communicator: MPI_Topo_test says MPI_CART\""
            beside="exact"
            [ "${v#*=}" = topo ] || beside="iteration 0: rank 0, ...; blocks placed by rule ${v#*@} on graph (...): rank 0's ..."
            [ -n "${NO_BESIDE:-}" ] ||
              echo "# $mode vector, on the same graph made from a communicator without topology: $beside" ;;
      norun) failed=$((failed + 1))
             echo "Error in test: expected value \"$mode vector: exact\", but actual value was \"$mode vector: could not run: no window\"" ;;
      none) failed=$((failed + 1))
            echo "Error in test: expected value \"$mode vector: exact\", but actual value was \"$mode vector: iteration 0: rank 0, ...; blocks placed by no known rule: rank 0's ...\"" ;;
      *) failed=$((failed + 1))  # RULE, or RULE@TOPOLOGY (default cart)
         rule=${v#*=} on=cart
         case "$rule" in *@*) on=${rule#*@} rule=${rule%@*} ;; esac
         echo "Error in test: expected value \"$mode vector: exact\", but actual value was \"$mode vector: iteration 0: rank 0, ...; blocks placed by rule $rule on $on (...): rank 0's ...\"" ;;
    esac
  done
  [ -z "$finding" ] || [ -n "${NO_FINDING:-}" ] ||
    echo "# topology: the graph made from the Cartesian communicator: MPI_Topo_test says MPI_CART, not MPI_DIST_GRAPH, in 1 case of $mode; made up"
  [ -n "${CUT_SHORT:-}" ] || echo "# verdict: made up"
  echo "Failed tests: $failed"
}

failures=0
# judge NAME STATUS SAYS -- OUTPUT_ARGS...: the judge's status and a line it
# must print, on grid GRID (default 2x2), WHERE (default one-host).
judge() {
  local name=$1 status=$2 says=$3 got
  shift 4
  output "$@" >"$scratch/$name.out"
  "$here/../../tools/expect_faults.sh" "$scratch/table" file "$scratch/$name.out" "${GRID:-2x2}" 1,1 \
    ${WHERE:-one-host} >"$scratch/$name.log" 2>&1
  got=$?
  if [ "$got" -ne "$status" ]; then
    echo "FAIL: $name: the judge exits $got, not $status:"; sed 's/^/  /' "$scratch/$name.log"
    failures=$((failures + 1))
  elif ! grep -qF -- "$says" "$scratch/$name.log"; then
    echo "FAIL: $name: the judge does not say: $says"; sed 's/^/  /' "$scratch/$name.log"
    failures=$((failures + 1))
  fi
}
mpich="MPICH Version:      4.0.2"
judge known 0 "1 failed as the table of known faults expects" -- "$mpich" wrong sendrecv=pass neighbor=list-order
judge fixed 1 "the library is fixed: update the table" -- "$mpich" wrong sendrecv=pass neighbor=pass
judge beside 1 "a new failure on grid 2x2 periodic 1,1: Error in test: expected value \"sendrecv vector" \
  -- "$mpich" wrong sendrecv=list-order neighbor=list-order
judge other_version 1 "  mpich 4.0.3 neighbor,ineighbor cart rule:list-order wrong-halo not reported upstream" \
  -- "MPICH Version:      4.0.3" wrong neighbor=list-order ineighbor=list-order
judge longer_version 1 "has no line for openmpi 4.1.40" -- "Open MPI v4.1.40, package: made up" wrong put-fence=norun
judge unknown_passing 0 "1 cases exact, none failed; the table has no line for this version" -- "MPICH Version:      9.9" right neighbor=pass
judge rule_right_here 1 "a new failure on grid 2x2" -- "$mpich" right neighbor=list-order
judge another_rule 1 "fails by reversed instead" -- "$mpich" wrong neighbor=reversed
judge no_rule 1 "fails by no known rule instead" -- "$mpich" wrong neighbor=none
judge other_condition 1 "a new failure on grid 2x2" -- "Open MPI v4.1.4, package: made up" wrong put-fence=norun
judge graph_known 0 "2 failed as the table of known faults expects" -- "$mpich" wrong neighbor=list-order graph=swapped@graph
judge graph_new_version 1 "  mpich 4.0.3 graph graph rule:swapped wrong-halo not reported upstream" \
  -- "MPICH Version:      4.0.3" wrong graph=swapped@graph
judge call_fails 0 "known library fault (mpich 4.0.2 graph grid:2x2:1,1:phases library-error)" \
  -- "$mpich" wrong igraph=norun igraph=pass
judge call_fails_elsewhere 1 "a new failure on grid 2x2" -- "$mpich" wrong graph-init=norun
judge call_fails_wrong 1 "a new failure on grid 2x2" -- "$mpich" wrong igraph=reversed@graph
judge topo_known 0 "known library fault (mpich 4.0.2 graph topo-test:MPI_CART aborts)" \
  -- "$mpich" wrong sendrecv=pass graph-v=topo
judge topo_fixed 1 "the library is fixed: update the table" -- "$mpich" wrong graph-v=pass
judge topo_otherwise 1 "fails otherwise on grid 2x2" -- "$mpich" wrong graph-v=norun
NO_FINDING=1 judge topo_unsaid 1 "graph-v vector: the output does not say, as a finding of its own" \
  -- "$mpich" wrong graph-v=topo
judge topo_elsewhere 1 "a new failure on grid 2x2" -- "$mpich" wrong graph-v=pass graph-v-init=topo
judge topo_beside_new 1 "a new failure without topology on grid 2x2" -- "$mpich" wrong graph-v=topo@reversed
judge topo_beside_known 0 "known library fault (mpich 4.0.2 graph rule:swapped wrong-halo) without topology" \
  -- "$mpich" wrong igraph-v=topo@swapped
judge topo_beside_fixed 1 "the library is fixed: update the table (${scratch}/table: mpich 4.0.2 graph rule:swapped wrong-halo): igraph-v vector passed without topology" \
  -- "$mpich" wrong igraph-v=topo
NO_BESIDE=1 judge topo_beside_missing 1 "graph-v vector could not run for a misnamed graph, and no line says how it went without topology" \
  -- "$mpich" wrong graph-v=topo
judge topo_new_version 1 "  mpich 4.0.3 graph-v graph topo-test:MPI_CART aborts" \
  -- "MPICH Version:      4.0.3" wrong graph-v=topo
CUT_SHORT=1 judge cut_short 1 "the run ended before its verdict line" -- "$mpich" wrong sendrecv=pass
judge no_case 1 "no case reported in" -- "$mpich" wrong
openmpi="Open MPI v4.1.4, package: made up"
GRID=1x1 judge one_process_known 0 "1 failed as the table of known faults expects" -- "$openmpi" wrong put-fence=norun
GRID=1x1 judge one_process_fixed 1 "the library is fixed: update the table" -- "$openmpi" wrong put-fence=pass
WHERE=tcp-hosts judge tcp_hosts_known 0 "1 failed as the table of known faults expects" -- "$openmpi" wrong put-pscw=norun
WHERE=tcp-hosts judge tcp_hosts_fixed 1 "the library is fixed: update the table" -- "$openmpi" wrong put-pscw=pass
# Every case exact, but nothing says whether list order is wrong here.
NO_RULES=1 judge rules_unsaid 1 "the output says nothing of rule list-order on cart" \
  -- "$mpich" wrong sendrecv=pass neighbor=pass
[ "$failures" -eq 0 ] || exit 1
echo "the judge answered each made-up output as it must"
