#!/usr/bin/env bash
# Runs the 2-process job many times in a row on each implementation, each
# time as the suite's send_column.np2 test, which compares every rank's
# output with the expected text.
# usage: scripts/soak.sh [runs, default 200] [preset ..., default openmpi mpich]
# Needs the presets built (scripts/test.sh does that).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-200}
shift || true
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(openmpi mpich)

total_deviations=0
for preset in "${presets[@]}"; do
  build=build/$preset
  [ -f "$build/CTestTestfile.cmake" ] || { echo "soak: $build is not built" >&2; exit 1; }
  log=$(mktemp)
  deviations=0
  start=$(date +%s)
  for ((i = 1; i <= runs; i++)); do
    if ! ctest --test-dir "$build" -R '^send_column\.np2$' --no-tests=error \
           --output-on-failure >"$log" 2>&1; then
      deviations=$((deviations + 1))
      echo "soak: $preset run $i deviated:"
      sed 's/^/  /' "$log"
    fi
  done
  rm -f "$log"
  echo "soak: $preset: $runs runs, $deviations deviations ($(($(date +%s) - start)) s)"
  total_deviations=$((total_deviations + deviations))
done
[ "$total_deviations" -eq 0 ]
