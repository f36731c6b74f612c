#!/usr/bin/env bash
# What is broken in this machine's MPI: builds a6_halo_exchange against one
# MPI implementation (the presets' Open MPI or MPICH) and runs every mode and
# column description on a grid of N ranks, 2 x 2 periodic by default (the
# grid where the installed libraries' neighbourhood collectives go wrong).
# It ends with a table of mode x description and one verdict line.
# usage: scripts/halo-check.sh [openmpi|mpich] [-n N] [-- a6_halo_exchange options]
#   e.g. scripts/halo-check.sh mpich -n 6 -- --periodic 1,0 --report out.json
# The exit status is the program's: 0 when every case was exact, 1 when one
# was wrong or could not run, 2 for a bad command line.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=openmpi np=4
while [ $# -gt 0 ]; do
  case "$1" in
    openmpi | mpich) preset=$1; shift ;;
    -n) np=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "halo-check.sh: unknown option $1 (see the usage in $0)" >&2; exit 2 ;;
  esac
done

scripts/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target a6_halo_exchange -j "$(nproc)" >/dev/null
if [ "$(id -u)" -eq 0 ]; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
# A check, not a measurement: more ranks than CPUs only make it slower, and
# waiting ranks yield their CPU.
export OMPI_MCA_rmaps_base_oversubscribe=1 OMPI_MCA_mpi_yield_when_idle=1
status=0
"mpiexec.$preset" -n "$np" "build/$preset/app/a6_halo_exchange" "$@" || status=$?
case "$status" in
  0) echo "==> halo-check.sh: every case exact on $preset, $np ranks" ;;
  # Open MPI's launcher says a process "returned a non-zero exit code"
  # above: that status is the answer, not a crash.
  1) echo "==> halo-check.sh: status 1: the cases above marked WRONG or 'no run' are what $preset gets wrong here; the verdict line names them" ;;
  *) echo "==> halo-check.sh: status $status" ;;
esac
exit "$status"
