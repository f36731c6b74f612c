#!/usr/bin/env bash
# run_job.sh, the judge of every MPI job, against launchers that write no
# rank's output where their kind's per-rank flags put it (a stand-in that
# takes the flags and writes nothing, as a launcher of another kind would):
# for every kind the job is rejected for that alone, never judged as ranks
# that printed nothing, so a test that expects a rejection for what a rank
# printed (fault.rank_dies: "rank 1 standard output differs"), or for
# anything else (fault.job_hangs: a time-out), fails on it.
# With rank 0's output where the kind writes it, the same rejection passes.
# usage: run_job_test.sh WORKDIR
set -u
tools=$(cd "$(dirname "$0")" && pwd)
work=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$work"
mkdir -p "$work"
printf 'rank 1 line\n' >"$work/expected1"
for kind in openmpi prrte mpich slurm; do
  out=$work/$kind
  judge=("$tools/../../tools/run_job.sh" --flavor "$kind" --np 2 --outdir "$out"
         --stdout "1=$work/expected1" --timeout 20 --status any --)
  report=$("${judge[@]}" sh -c 'exit 0' launcher @per-rank@ 2>&1)
  rc=$?
  [ "$rc" -eq 1 ] || fail "$kind, no output anywhere: the judge exited $rc, not 1"
  grep -q "no rank's output is where the $kind launcher's per-rank flags put it" <<<"$report" ||
    fail "$kind, no output anywhere: the judge does not say so: $report"
  ! grep -q "standard output differs" <<<"$report" ||
    fail "$kind, no output anywhere: judged as ranks that printed nothing: $report"
  "$tools/expect_rejected.sh" 30 "rank 1 standard output differs" -- \
    "${judge[@]}" sh -c 'exit 0' launcher @per-rank@ >/dev/null 2>&1 &&
    fail "$kind: a rejection for what rank 1 printed passed on missing output"
  # Nor for a reason that needs no rank's output, such as the status.
  "$tools/expect_rejected.sh" 30 "exit status 3, expected 0" -- \
    "${judge[@]:0:$((${#judge[@]} - 3))}" --status zero -- sh -c 'exit 3' launcher @per-rank@ \
    >/dev/null 2>&1 && fail "$kind: a rejection for the exit status passed on missing output"
  # Rank 0's output where this kind's launcher writes it, rank 1 silent.
  case "$kind" in
    openmpi) file=$out/1/rank.0/stdout ;;
    prrte) file=$out/rank.prterun-host-1@1.0.out ;;
    *) file=$out/rank.0.stdout ;;
  esac
  "$tools/expect_rejected.sh" 30 "rank 1 standard output differs" "rank 0 must print nothing" -- \
    "${judge[@]}" sh -c 'mkdir -p "${1%/*}" && echo rank 0 >"$1"' launcher "$file" @per-rank@ \
    >"$work/$kind.control" 2>&1 ||
    { fail "$kind: rank 0's output there, rank 1 silent, is not rejected for both:"; sed 's/^/    /' "$work/$kind.control"; }
done
[ "$failures" -eq 0 ] || exit 1
echo "the judge rejects missing output on every launcher kind, and judges the output that is there"
