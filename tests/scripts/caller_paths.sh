#!/usr/bin/env bash
# scripts/lib/caller_paths.sh, as scripts/halo-check.sh uses it: a relative
# --report file taken from the caller's folder, in both spellings, one with
# spaces included; an absolute one, the options around it and a --report
# with no file left as they are; a relative --build folder the same.
# usage: caller_paths.sh SCRIPTS_LIB
set -uo pipefail
. "$1/caller_paths.sh"
failures=0
# case: the caller's folder, the arguments, then "gives" and what must be passed on.
expect() {
  local dir=$1
  shift
  local -a in=() want=()
  while [ "$1" != "gives" ]; do in+=("$1"); shift; done
  shift
  want=("$@")
  report_from_caller "$dir" "${in[@]}"
  if [ "${report_args[*]@Q}" != "${want[*]@Q}" ]; then
    echo "FAIL: from $dir, ${in[*]@Q} passed on as ${report_args[*]@Q}, not ${want[*]@Q}"
    failures=$((failures + 1))
  fi
}
expect /home/u/run --report out.json gives --report /home/u/run/out.json
expect /home/u/run --report=sub/out.json gives --report=/home/u/run/sub/out.json
expect /home/u/run --report ../out.json gives --report /home/u/run/../out.json
expect "/home/u/my runs" --periodic 1,0 --report "a b.json" --modes graph \
  gives --periodic 1,0 --report "/home/u/my runs/a b.json" --modes graph
expect /home/u/run --report /tmp/out.json gives --report /tmp/out.json
expect /home/u/run --report=/tmp/out.json gives --report=/tmp/out.json
expect /home/u/run --grid 2x2 --types vector gives --grid 2x2 --types vector
expect /home/u/run --report gives --report
expect /home/u/run gives 
# --build DIR, taken by from_caller alone.
for pair in "/home/u/run build/own=/home/u/run/build/own" "/home/u/run /opt/b=/opt/b"; do
  got=$(from_caller ${pair%%=*})
  [ "$got" = "${pair#*=}" ] || { echo "FAIL: from_caller ${pair%%=*} gives $got"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] && echo "caller_paths: every case as expected"
exit $((failures > 0))
