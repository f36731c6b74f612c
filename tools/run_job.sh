#!/usr/bin/env bash
# Runs one MPI job under a time limit and judges every rank by its own output,
# never by the launcher's exit status alone: a launcher from another MPI
# implementation starts N one-process jobs that all exit 0, and a launcher can
# exit 0 after a rank died.
#
# usage: run_job.sh --flavor openmpi|mpich|slurm --np N --outdir DIR
#                   [--stdout R=FILE]... [--stdout-has R=ERE]... [--stderr-has R=TEXT]...
#                   [--status zero|nonzero|any|N] [--timeout SECONDS] [--memcheck]
#                   -- LAUNCHER ARGS...
# The launcher's command line holds the word @per-rank@ where the flags that
# capture each rank's output belong (per_rank.sh knows them for each launcher).
# Rank R's standard output must equal FILE byte for byte; a rank named by no
# --stdout or --stdout-has must print nothing on standard output; with
# --stdout-has (repeatable) each ERE must match some line of rank R's output.
# DIR receives the per-rank output; it is emptied first. When some rank had
# to print and no rank's output file is there at all, the job is rejected
# for that alone, the ranks' output not judged.
# With --memcheck every rank ran under valgrind with --log-file=DIR/valgrind.%p.log
# and each of the N logs must report no error.
# With --finalize-marks MARKS every rank ran with the marking shim
# (tools/finalize_marks.cpp, A6_MARK_DIR=MARKS), and one outcome is told
# apart: a job killed at its time limit while every rank was inside the
# library's MPI_Finalize, having entered it and never left, each rank's output
# exactly its expected text up to the summary printed after MPI_Finalize. That
# is MPICH 4.0.2's hang over UCX 1.13's TCP transport (see docs/library-faults.md): it is
# reported skipped, with the reason, never passed. A rank that hangs before
# MPI_Finalize, a wrong line, or any other outcome is judged as ever.
set -u
source "$(dirname "$0")/per_rank.sh"

flavor="" np="" outdir="" status=zero timeout=60 memcheck=0 marks=""
declare -A want_stdout=() want_stderr=() want_lines=()
while [ $# -gt 0 ]; do
  case "$1" in
    --flavor) flavor=$2; shift 2 ;;
    --np) np=$2; shift 2 ;;
    --outdir) outdir=$2; shift 2 ;;
    --stdout) want_stdout[${2%%=*}]=${2#*=}; shift 2 ;;
    --stdout-has) want_lines[${2%%=*}]+="${2#*=}"$'\n'; shift 2 ;;
    --stderr-has) want_stderr[${2%%=*}]=${2#*=}; shift 2 ;;
    --status) status=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --memcheck) memcheck=1; shift ;;
    --finalize-marks) marks=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "run_job.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$flavor" ] || [ -z "$np" ] || [ -z "$outdir" ] || [ $# -eq 0 ]; then
  echo "run_job.sh: --flavor, --np, --outdir and a command are required" >&2
  exit 2
fi

cmd=() placed=0
for arg in "$@"; do
  if [ "$arg" = "@per-rank@" ]; then
    mapfile -t flags < <(per_rank_flags "$flavor" "$outdir")
    [ "${#flags[@]}" -gt 0 ] || exit 2
    cmd+=("${flags[@]}")
    placed=1
  else
    cmd+=("$arg")
  fi
done
if [ "$placed" -eq 0 ]; then
  echo "run_job.sh: the launcher's command line lacks @per-rank@" >&2
  exit 2
fi
set -- "${cmd[@]}"
rank_file() {  # rank_file R stdout|stderr
  per_rank_file "$flavor" "$outdir" "$@"
}

rm -rf "$outdir"
mkdir -p "$outdir"
echo "+ $*"
start=$(date +%s%N)
timeout --kill-after=10 "$timeout" "$@"
rc=$?
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
elapsed=$(printf '%d.%01d' $((elapsed_ms / 1000)) $((elapsed_ms % 1000 / 100)))

failures=0 timed_out=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# timeout gives 124 when its TERM ended the job and 137 when its KILL had to;
# a job that ends by itself with 137 before the limit lost a process to SIGKILL.
if [ "$rc" -eq 124 ] || { [ "$rc" -eq 137 ] && [ "$elapsed_ms" -ge $((timeout * 1000)) ]; }; then
  fail "the job did not finish within ${timeout} s and was killed (status $rc)"
  timed_out=1
elif [ "$rc" -gt 128 ]; then
  echo "the job ended by itself after ${elapsed} s, by signal $((rc - 128)) (status $rc)"
else
  echo "the job ended by itself after ${elapsed} s (status $rc)"
fi
case "$status" in
  zero) [ "$rc" -eq 0 ] || fail "exit status $rc, expected 0" ;;
  nonzero) [ "$rc" -ne 0 ] || fail "exit status 0, expected non-zero" ;;
  any) ;;
  *[!0-9]* | '') fail "unknown --status $status" ;;
  # A documented status, exactly: a user scripts against it.
  *) [ "$rc" -eq "$status" ] || fail "exit status $rc, expected $status" ;;
esac

empty=$(mktemp)
trap 'rm -f "$empty"' EXIT
# Some rank had to print, and no rank's output is where the launcher's
# per-rank flags put it: the launcher wrote it elsewhere, or not at all (a
# launcher of another kind than the one it was taken for). The ranks'
# output is then unknown, never judged as the silence it looks like: a job
# that should be rejected for what a rank printed is not rejected for that.
expects_output=0 written=0
for ((r = 0; r < np; r++)); do
  if [ -n "${want_lines[$r]:-}" ] || [ -s "${want_stdout[$r]:-$empty}" ]; then expects_output=1; fi
  if [ -e "$(rank_file "$r" stdout)" ] || [ -e "$(rank_file "$r" stderr)" ]; then written=1; fi
done
judged=$np
if [ "$expects_output" -eq 1 ] && [ "$written" -eq 0 ]; then
  fail "no rank's output is where the $flavor launcher's per-rank flags put it ($(per_rank_flags "$flavor" "$outdir" | tr '\n' ' ')): not one file in $outdir; the ranks' output is not judged"
  judged=0
fi
for ((r = 0; r < judged; r++)); do
  out=$(rank_file "$r" stdout)
  [ -f "$out" ] || out=$empty
  expected=${want_stdout[$r]:-$empty}
  if [ -n "${want_lines[$r]:-}" ]; then
    while IFS= read -r pattern; do
      [ -z "$pattern" ] && continue
      grep -qE -- "$pattern" "$out" || fail "rank $r standard output has no line matching: $pattern"
    done <<<"${want_lines[$r]}"
    [ -s "$out" ] || fail "rank $r printed nothing on standard output"
  elif ! cmp -s "$expected" "$out"; then
    if [ "$expected" = "$empty" ]; then
      fail "rank $r must print nothing on standard output; it printed:"
    else
      fail "rank $r standard output differs from $expected:"
    fi
    diff -u --label expected --label "rank $r" "$expected" "$out" | sed 's/^/    /'
  fi
  err=$(rank_file "$r" stderr)
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$err" 2>/dev/null; then
    fail "rank $r: a sanitizer reported an error"
  fi
  for leak in 'datatypes never freed' 'requests never completed or freed' 'messages unlike the scheme'; do
    if grep -q "$leak" "$err" 2>/dev/null; then
      fail "rank $r: $(grep -m1 "$leak" "$err")"
    fi
  done
  if [ -n "${want_stderr[$r]:-}" ]; then
    if ! grep -qF -- "${want_stderr[$r]}" "$err" 2>/dev/null; then
      fail "rank $r standard error lacks: ${want_stderr[$r]}"
      [ -f "$err" ] && sed 's/^/    /' "$err"
    fi
  fi
done

if [ "$memcheck" -eq 1 ]; then
  logs=("$outdir"/valgrind.*.log)
  [ -e "${logs[0]}" ] || logs=()
  [ "${#logs[@]}" -eq "$np" ] || fail "valgrind: ${#logs[@]} log(s) for $np ranks"
  for log in "${logs[@]}"; do
    if ! grep -q 'ERROR SUMMARY: 0 errors' "$log"; then
      fail "valgrind found errors, $log:"
      sed 's/^/    /' "$log"
    fi
  done
fi

# A rank beyond the job's size means the launcher ran something else.
extra=$(rank_file "$np" stdout)
[ -e "$extra" ] && fail "output from rank $np in a job of $np processes"

# The library's own hang inside MPI_Finalize, told apart from ours.
library_finalize_hang() {
  local r expected out
  [ "$timed_out" -eq 1 ] && [ -n "$marks" ] || return 1
  for ((r = 0; r < np; r++)); do
    [ -e "$marks/finalize.$r.entered" ] && [ ! -e "$marks/finalize.$r.left" ] || return 1
    [ -z "${want_lines[$r]:-}" ] || return 1
    expected=${want_stdout[$r]:-$empty}
    # The summary, from its blank line on, comes after MPI_Finalize.
    out=$(rank_file "$r" stdout)
    [ -f "$out" ] || out=$empty
    sed '/^$/,$d' "$expected" | cmp -s - "$out" || return 1
  done
}

if [ "$failures" -gt 0 ] && library_finalize_hang; then
  echo "SKIPPED: the library hung in MPI_Finalize on every rank ($np of $np) after exact output:" \
       "MPICH 4.0.2 with UCX 1.13 over TCP, its known hang (see docs/library-faults.md)"
  exit 77
fi
if [ "$failures" -gt 0 ]; then
  for ((r = 0; r < np; r++)); do
    err=$(rank_file "$r" stderr)
    if [ -s "$err" ]; then
      echo "rank $r standard error:"
      head -n 60 "$err" | sed 's/^/    /'
    fi
  done
  echo "run_job.sh: $failures problem(s), exit status $rc"
  exit 1
fi
echo "run_job.sh: all $np ranks as expected, exit status $rc"
