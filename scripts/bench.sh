#!/usr/bin/env bash
# Builds column_bench against each MPI implementation, runs the default sweep
# as a 2-process job on this machine, each rank bound to a CPU of its own
# among those this script may run on (taskset -c 2,3 scripts/bench.sh keeps
# it on CPUs 2 and 3), and plots it.
# usage: scripts/bench.sh [--out DIR] [column_bench options]
#   default --out build/results; --out bench/results replaces the committed
#   figures, which change only when asked.
# Writes DIR/<preset>.txt (the table), .csv and .png for openmpi and mpich.
# With --runs K the sweep runs K times and the table ends with the range of
# every ratio over the runs; the README's figures come from --runs 3.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/results
if [ "${1:-}" = "--out" ]; then
  [ $# -ge 2 ] || { echo "bench.sh: --out needs a folder" >&2; exit 2; }
  out=$2
  shift 2
fi
mkdir -p "$out"
source scripts/lib/place.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

scripts/deps.sh
if [ "$(id -u)" -eq 0 ]; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
started=$SECONDS
for preset in openmpi mpich; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target column_bench -j "$(nproc)" >/dev/null
  name=$([ "$preset" = openmpi ] && echo "Open MPI" || echo "MPICH")
  place_ranks "$preset" "mpiexec.$preset" 2 "$work" || { echo "bench.sh: $place_reason" >&2; exit 1; }
  # Written aside, moved into place when whole: an interrupted run leaves
  # the last complete figures as they were.
  "${place_job[@]}" "build/$preset/bench/column/column_bench" --csv "$work/$preset.csv" "$@" | tee "$work/$preset.txt"
  gnuplot -e "csv='$work/$preset.csv'; png='$work/$preset.png'; name='($name)'" bench/column/plot.gp
  mv "$work/$preset.txt" "$work/$preset.csv" "$work/$preset.png" "$out/"
done
echo "==> bench.sh: done in $((SECONDS - started)) s, figures in $out"
