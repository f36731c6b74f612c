#!/usr/bin/env bash
# A run of a6_halo_exchange cut short in a case (by the library ending the
# job, a crash or a signal) must leave what it had found: the previous
# report as it was, REPORT.part a report of the cases before ("complete":
# false, "running": the case under way), each with the verdict its line in
# rank 0's output gave, and that output's last line of a case naming it
# (the check harness's summary may follow, as the library ends the job).
# usage: check_cut_short.sh --before REPORT   (writes the previous report)
#        check_cut_short.sh REPORT KIND OUTDIR CASE
#   KIND and OUTDIR say where the launcher put rank 0's output (per_rank.sh).
set -u
source "$(dirname "$0")/../../tools/per_rank.sh"
old='{"program": "a6_halo_exchange", "note": "the previous run"}'
if [ "$1" = --before ]; then
  mkdir -p "$(dirname "$2")" && rm -f "$2.part" && printf '%s\n' "$old" >"$2"
  exit
fi
report=$1 output=$(per_rank_file "$2" "$3" 0 stdout) case=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ -f "$output" ] || { echo "FAIL: no output at $output"; exit 1; }
[ "$(cat "$report" 2>/dev/null)" = "$old" ] || fail "the previous report was not left as it was: $(head -c 200 "$report" 2>&1)"
last=$(grep -E '^(# case |Test successful! |Error in test: |# .*: left out, see --list$)' "$output" | tail -n 1)
[[ "$last" == "# case "*" of "*": $case" ]] || fail "rank 0's last line does not name the case under way, $case: '$last'"
part=$report.part
jq -e . "$part" >/dev/null 2>&1 || { echo "FAIL: $part is not JSON (or missing)"; exit 1; }
[ "$(jq -r .complete "$part")" = false ] || fail "$part says it is complete"
[ "$(jq -r .running "$part")" = "$case" ] || fail "$part says '$(jq -r .running "$part")' was running, not $case"
[ "$(jq -r .verdict "$part")" = null ] || fail "$part has a verdict, $(jq -r .verdict "$part")"
# The cases of the report, in order, against the lines of the run.
reported=$(jq -r '.cases[] | "\(.mode) \(.description): \(.verdict)"' "$part")
ran=$(sed -n -e 's/^Test successful! Expected value == actual value (="\(.*\): exact")$/\1: exact/p' \
             -e 's/^Error in test: expected value "\(.*\): exact", but actual value was "[^:]*: could not run: .*/\1: could not run/p' \
             -e 's/^Error in test: expected value "\(.*\): exact", but actual value was .*/\1: wrong/p' \
             -e 's/^# \(.*\): left out, see --list$/\1: left out/p' "$output")
[ -n "$ran" ] || fail "rank 0 reported no case before $case"
[ "$reported" = "$ran" ] || fail "$part's cases are not the run's: report
$reported
run
$ran"
[ "$failures" -eq 0 ] || exit 1
echo "cut short in $case: $(jq '.cases | length' "$part") cases before it kept in $part, the previous report untouched"
