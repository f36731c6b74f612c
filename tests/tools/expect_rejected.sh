#!/usr/bin/env bash
# Runs a judging command on a job that is broken on purpose and passes only if
# the judge rejects it (exit status 1, not a usage error) within SECONDS and
# its report matches REASON (an extended regular expression).
# usage: expect_rejected.sh SECONDS REASON -- COMMAND...
set -u
limit=$1 reason=$2
shift 2
[ "$1" = "--" ] && shift

report=$(mktemp)
trap 'rm -f "$report"' EXIT
start=$(date +%s)
"$@" 2>&1 | tee "$report"
rc=${PIPESTATUS[0]}
elapsed=$(($(date +%s) - start))

if [ "$rc" -ne 1 ]; then
  echo "FAIL: the judge exited with $rc; a broken job must be rejected (1)"
  exit 1
fi
if [ "$elapsed" -gt "$limit" ]; then
  echo "FAIL: rejected after ${elapsed} s, more than ${limit} s"
  exit 1
fi
if ! grep -qE -- "$reason" "$report"; then
  echo "FAIL: rejected, but the report does not say: $reason"
  exit 1
fi
echo "rejected as expected in ${elapsed} s: $reason"
