#!/usr/bin/env bash
# Builds the project against each MPI implementation and runs the whole
# test suite on each.
# usage: scripts/test.sh [preset ...]   (default: openmpi mpich)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(openmpi mpich)

jobs=$(nproc)
for preset in "${presets[@]}"; do
  echo "==> $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
