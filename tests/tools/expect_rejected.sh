#!/usr/bin/env bash
# Runs a judging command on a job that is broken on purpose and passes only if
# the judge rejects it (exit status 1, not a usage error) within SECONDS and
# its report matches every REASON (extended regular expressions). With
# --skipped-if CAUSE, a judge that reports itself skipped (77) for CAUSE,
# such as a test that cannot run here at all, stays skipped; a skip for any
# other reason fails, as the broken job was then let through. A job whose
# ranks' output the judge did not find (run_job.sh: "the ranks' output is
# not judged") is never the expected rejection, whatever else its report
# says: the broken job was not seen, and a reason that needs no rank's
# output (a time-out, valgrind's logs, the launcher's own words) would let
# a launcher that writes the output elsewhere pass.
# usage: expect_rejected.sh SECONDS [--skipped-if CAUSE] REASON... -- COMMAND...
set -u
limit=$1
shift
cause=
if [ "${1:-}" = "--skipped-if" ]; then
  cause=$2
  shift 2
fi
reasons=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do reasons+=("$1"); shift; done
[ $# -gt 0 ] && shift
if [ "${#reasons[@]}" -eq 0 ] || [ $# -eq 0 ]; then
  echo "usage: expect_rejected.sh SECONDS [--skipped-if CAUSE] REASON... -- COMMAND..." >&2
  exit 2
fi

report=$(mktemp)
trap 'rm -f "$report"' EXIT
start=$(date +%s)
"$@" 2>&1 | tee "$report"
rc=${PIPESTATUS[0]}
elapsed=$(($(date +%s) - start))

if [ "$rc" -eq 77 ] && [ -n "$cause" ] && grep -qE -- "$cause" "$report"; then
  exit 77
fi
if [ "$rc" -ne 1 ]; then
  echo "FAIL: the judge exited with $rc; a broken job must be rejected (1)"
  exit 1
fi
if [ "$elapsed" -gt "$limit" ]; then
  echo "FAIL: rejected after ${elapsed} s, more than ${limit} s"
  exit 1
fi
if grep -q "the ranks' output is not judged" "$report"; then
  echo "FAIL: rejected because no rank's output was where the judge looked, not for what the job did"
  exit 1
fi
for reason in "${reasons[@]}"; do
  if ! grep -qE -- "$reason" "$report"; then
    echo "FAIL: rejected, but the report does not say: $reason"
    exit 1
  fi
done
echo "rejected as expected in ${elapsed} s: ${reasons[*]}"
