#!/usr/bin/env bash
# Checks that column_bench's `contiguous` figure is a true lower bound: for
# each MPI implementation, RUNS alternated runs of bare_pingpong (the
# plainest ping-pong of contiguous doubles, separate page-aligned buffers)
# and of column_bench, each rank bound to a CPU of its own among those this
# script may run on (scripts/lib/place.sh), then per payload the median of
# each over the runs and their ratio.
# usage: scripts/bench-bound.sh [RUNS, default 3]   (presets built)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
if [ "$(id -u)" -eq 0 ]; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
source scripts/lib/place.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for preset in openmpi mpich; do
  place_ranks "$preset" "mpiexec.$preset" 2 "$work" || { echo "bench-bound.sh: $place_reason" >&2; exit 1; }
  run=("${place_job[@]}")
  for ((k = 1; k <= runs; k++)); do
    "${run[@]}" "build/$preset/bench/column/bare_pingpong" >"$work/bare.$k"
    "${run[@]}" "build/$preset/bench/column/column_bench" --csv "$work/bench.$k.csv" >/dev/null
    awk -F, -f bench/common/csv.awk -f /dev/fd/3 "$work/bench.$k.csv" 3<<<'col("quantity") == "contiguous" { print col("bytes"), col("median") }' >"$work/contiguous.$k"
  done
  echo "# $preset: median of $runs alternated runs, microseconds"
  printf '%8s %10s %12s %8s\n' bytes bare contiguous ratio
  for bytes in $(awk '{ print $1 }' "$work/bare.1"); do
    median() { awk -v b="$bytes" '$1 == b { print $2 }' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    bare=$(median "$work"/bare.*)
    contiguous=$(median "$work"/contiguous.*)
    awk -v b="$bytes" -v x="$bare" -v c="$contiguous" 'BEGIN { printf "%8d %10.3f %12.3f %8.2f\n", b, x, c, c / x }'
  done
done
