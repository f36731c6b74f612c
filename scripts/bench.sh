#!/usr/bin/env bash
# Builds column_bench against each MPI implementation, runs the default sweep
# as a 2-process job on this machine, ranks bound to cores, and plots it.
# usage: scripts/bench.sh [--out DIR, default bench/results] [column_bench options]
# Writes DIR/<preset>.txt (the table), .csv and .png for openmpi and mpich.
# With --runs K the sweep runs K times and the table ends with the range of
# every ratio over the runs; the README's figures come from --runs 3.
set -euo pipefail
cd "$(dirname "$0")/.."
out=bench/results
if [ "${1:-}" = "--out" ]; then
  [ $# -ge 2 ] || { echo "bench.sh: --out needs a folder" >&2; exit 2; }
  out=$2
  shift 2
fi
mkdir -p "$out"

scripts/deps.sh
if [ "$(id -u)" -eq 0 ]; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
for preset in openmpi mpich; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target column_bench -j "$(nproc)" >/dev/null
  case "$preset" in
    openmpi) name="Open MPI"; run=(mpiexec.openmpi -n 2 --bind-to core) ;;
    mpich) name="MPICH"; run=(mpiexec.mpich -n 2 -bind-to core) ;;
  esac
  "${run[@]}" "build/$preset/bench/column_bench" --csv "$out/$preset.csv" "$@" | tee "$out/$preset.txt"
  gnuplot -e "csv='$out/$preset.csv'; png='$out/$preset.png'; name='($name)'" bench/plot.gp
done
