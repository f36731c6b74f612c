#!/usr/bin/env bash
# Runs a test that must report itself skipped for a given reason (exit 77
# with a line matching REASON, an extended regular expression) and passes
# only then. Skipped for any other reason, it stays skipped (77); any other
# outcome fails.
# usage: expect_skip.sh REASON -- COMMAND...
set -u
reason=$1
shift
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "usage: expect_skip.sh REASON -- COMMAND..." >&2; exit 2; }

report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$@" 2>&1 | tee "$report"
rc=${PIPESTATUS[0]}
if [ "$rc" -eq 77 ]; then
  if grep -qE -- "$reason" "$report"; then
    echo "skipped for the expected reason: $reason"
    exit 0
  fi
  exit 77
fi
echo "FAIL: exit status $rc; the test must report itself skipped: $reason"
exit 1
