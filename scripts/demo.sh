#!/usr/bin/env bash
# Builds a6_send_column against Open MPI and runs it as a 2-process job.
# usage: scripts/demo.sh [number of processes, default 2]
set -euo pipefail
cd "$(dirname "$0")/.."
np=${1:-2}

scripts/deps.sh
cmake --preset openmpi >/dev/null
cmake --build --preset openmpi --target a6_send_column -j "$(nproc)" >/dev/null

if [ "$(id -u)" -eq 0 ]; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
# The ranks stay on the CPUs this script may run on, as many as asked for
# (scripts/lib/place.sh).
source scripts/lib/place.sh
mapfile -t unplaced < <(unplaced_flags "$(launcher_kind mpiexec.openmpi)")
exec mpiexec.openmpi "${unplaced[@]}" -n "$np" build/openmpi/app/a6_send_column
