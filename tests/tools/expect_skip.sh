#!/usr/bin/env bash
# Runs a test that must report itself skipped for a given reason (exit 77
# with a line matching REASON, an extended regular expression) and passes
# only then. Skipped for any other reason, it stays skipped (77); any other
# outcome fails. With --tries K, for what comes often but not every time
# (a library's hang), the test runs up to K times while it passes (0) and
# must be skipped for REASON in one of them; should all K pass, what was to
# be shown did not come on this machine, and the test reports itself
# skipped for that, neither passed nor failed.
# usage: expect_skip.sh [--tries K] REASON -- COMMAND...
set -u
tries=1
if [ "${1:-}" = "--tries" ]; then
  tries=$2
  shift 2
fi
reason=$1
shift
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "usage: expect_skip.sh [--tries K] REASON -- COMMAND..." >&2; exit 2; }

report=$(mktemp)
trap 'rm -f "$report"' EXIT
for ((try = 1; try <= tries; try++)); do
  "$@" 2>&1 | tee "$report"
  rc=${PIPESTATUS[0]}
  if [ "$rc" -eq 77 ]; then
    if grep -qE -- "$reason" "$report"; then
      echo "skipped for the expected reason, in run $try of at most $tries: $reason"
      exit 0
    fi
    exit 77
  fi
  [ "$rc" -eq 0 ] || break
done
if [ "$rc" -eq 0 ] && [ "$tries" -gt 1 ]; then
  echo "SKIPPED: $tries runs in a row passed, none was skipped for: $reason; not shown on this machine"
  exit 77
else
  echo "FAIL: exit status $rc; the test must report itself skipped: $reason"
fi
exit 1
