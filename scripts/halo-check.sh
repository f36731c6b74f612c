#!/usr/bin/env bash
# What is broken in this machine's MPI: builds a6_halo_exchange against one
# MPI implementation (the presets' Open MPI or MPICH) and runs every mode and
# column description on a grid of N ranks, 2 x 2 periodic by default (the
# grid where the installed libraries' neighbourhood collectives go wrong).
# It ends with a table of mode x description and one verdict line.
# usage: scripts/halo-check.sh [openmpi|mpich | --build DIR] [-n N] [-- a6_halo_exchange options]
#   e.g. scripts/halo-check.sh mpich -n 6 -- --periodic 1,0 --report out.json
#   --build DIR: the a6_halo_exchange already built in DIR (your own MPI's,
#   cmake -S . -B DIR) and the launcher its configure chose; nothing is
#   installed, configured or built.
# The ranks run on the CPUs this script may run on (taskset, a cgroup):
# the launcher is told not to bind them elsewhere (scripts/lib/place.sh).
# A relative --report FILE (and --build DIR) is taken from the folder this
# script was run in.
# The exit status is the program's: 0 when every case was exact, 1 when one
# was wrong or could not run, 2 for a bad command line; another is a job that
# died before its verdict, and the last line then says in which case (from
# REPORT.part with --report).
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
source scripts/lib/place.sh
source scripts/lib/caller_paths.sh
source scripts/lib/usage.sh
preset=openmpi np=4 build=""
while [ $# -gt 0 ]; do
  case "$1" in
    openmpi | mpich) preset=$1; shift ;;
    --build) build=$(from_caller "$caller" "$2"); shift 2 ;;
    -n) np=$2; shift 2 ;;
    -h | --help) print_usage "scripts/$(basename "$0")"; exit 0 ;;
    --) shift; break ;;
    *) echo "halo-check.sh: unknown option $1 (see the usage in $0)" >&2; exit 2 ;;
  esac
done

report_from_caller "$caller" "$@"

if [ -n "$build" ]; then
  cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" 2>/dev/null; }
  launcher=$(cached MPIEXEC_EXECUTABLE) flavor=$(cached A6_LAUNCHER_FLAVOR)
  program=$build/app/a6_halo_exchange
  [ -x "$program" ] && [ -n "$launcher" ] && [ -n "$flavor" ] ||
    { echo "halo-check.sh: $build holds no configured build of a6_halo_exchange" >&2; exit 2; }
  preset=$flavor
else
  scripts/deps.sh
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target a6_halo_exchange -j "$(nproc)" >/dev/null
  launcher=mpiexec.$preset program=build/$preset/app/a6_halo_exchange flavor=$preset
fi
if [ "$(id -u)" -eq 0 ]; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
# A check, not a measurement: more ranks than CPUs only make it slower
# (the unplaced flags let the launcher start them), and waiting ranks yield
# their CPU.
export OMPI_MCA_mpi_yield_when_idle=1
status=0
mapfile -t unplaced < <(unplaced_flags "$(launcher_kind "$launcher")")
"$launcher" "${unplaced[@]}" -n "$np" "$program" "${report_args[@]}" || status=$?
case "$status" in
  0) echo "==> halo-check.sh: every case exact on $preset, $np ranks" ;;
  # Open MPI's launcher says a process "returned a non-zero exit code"
  # above: that status is the answer, not a crash.
  1) echo "==> halo-check.sh: status 1: the cases above marked WRONG or 'no run' are what $preset gets wrong here; the verdict line names them" ;;
  2) echo "==> halo-check.sh: status 2" ;;
  *)
    # The job died before its verdict (the library ended it, a crash): the
    # report so far, when one was asked for, names the case under way.
    part=""
    for ((k = 0; k < ${#report_args[@]}; ++k)); do
      case "${report_args[k]}" in
        --report) part=${report_args[k + 1]:-}.part ;;
        --report=*) part=${report_args[k]#--report=}.part ;;
      esac
    done
    running=$(sed -n 's/^  "running": "\(.*\)",$/\1/p' "$part" 2>/dev/null || true)
    if [ -n "$running" ]; then
      before=$(grep -c '"mode": ' "$part" || true)
      echo "==> halo-check.sh: status $status: the job ended before its verdict line, in case $running; $part holds the $before case$([ "$before" = 1 ] || echo s) before it"
    else
      echo "==> halo-check.sh: status $status: the job ended before its verdict line; rank 0's last '# case' line above names the case under way"
    fi ;;
esac
exit "$status"
