#!/usr/bin/env bash
# Builds column_bench against each MPI implementation, runs the default sweep
# as a 2-process job on this machine, each rank bound to a CPU of its own
# among those this script may run on (taskset -c 2,3 scripts/bench.sh keeps
# it on CPUs 2 and 3), and plots it.
# usage: scripts/bench.sh [--out DIR] [--preset P]... [column_bench options]
#   default --out build/results; --out bench/results replaces the committed
#   figures, which change only when asked. Default presets openmpi and
#   mpich, in that order; any other is run with the launcher its build was
#   configured with, in the environment its preset gives (scripts/lib/
#   preset.sh: --preset openmpi5 once scripts/test-shared-mpi.sh openmpi5
#   has unpacked Open MPI 5).
# Writes DIR/<preset>.txt (the table), .csv and .png for each preset.
# With --runs K the sweep runs K times and the table ends with the range of
# every ratio over the runs; bench/results' figures come from --runs 3.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/results presets=()
while [ "${1:-}" = "--out" ] || [ "${1:-}" = "--preset" ]; do
  [ $# -ge 2 ] || { echo "bench.sh: $1 needs a value" >&2; exit 2; }
  if [ "$1" = --out ]; then out=$2; else presets+=("$2"); fi
  shift 2
done
[ ${#presets[@]} -gt 0 ] || presets=(openmpi mpich)
mkdir -p "$out"
source scripts/lib/place.sh
source scripts/lib/preset.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

scripts/deps.sh
if [ "$(id -u)" -eq 0 ]; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
started=$SECONDS
for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target column_bench -j "$(nproc)" >/dev/null
  # Each preset's job in its own environment, in a subshell.
  (
    mapfile -t environment < <(preset_env "$preset")
    [ ${#environment[@]} -eq 0 ] || export "${environment[@]}"
    launcher=$(preset_launcher "$preset")
    name=$(preset_name "$preset" "$(launcher_kind "$launcher")")
    place_ranks "$preset" "$launcher" 2 "$work" || { echo "bench.sh: $place_reason" >&2; exit 1; }
    # Written aside, moved into place when whole: an interrupted run leaves
    # the last complete figures as they were.
    "${place_job[@]}" "build/$preset/bench/column/column_bench" --csv "$work/$preset.csv" "$@" | tee "$work/$preset.txt"
    gnuplot -e "csv='$work/$preset.csv'; png='$work/$preset.png'; name='($name)'" bench/column/plot.gp
  )
  mv "$work/$preset.txt" "$work/$preset.csv" "$work/$preset.png" "$out/"
done
echo "==> bench.sh: done in $((SECONDS - started)) s, figures in $out"
