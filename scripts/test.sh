#!/usr/bin/env bash
# Builds the project against each MPI implementation and runs the whole
# test suite on each.
# usage: scripts/test.sh [--exclude-label REGEX] [preset ...]   (default: openmpi mpich)
#   --exclude-label: leave out the tests whose labels match (ctest -LE)
set -euo pipefail
cd "$(dirname "$0")/.."

filter=()
if [ "${1:-}" = "--exclude-label" ]; then
  filter=(-LE "$2")
  shift 2
fi
scripts/deps.sh
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(openmpi mpich)

jobs=$(nproc)
for preset in "${presets[@]}"; do
  echo "==> $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" "${filter[@]}"
done
