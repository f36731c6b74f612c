#!/usr/bin/env bash
# Runs one test of the suite many times in a row on each implementation and
# counts the runs that deviate, telling apart those where the job hung (was
# killed at its time limit). By default the test is send_column.np2, the
# 2-process job with every rank's output compared with the expected text;
# hosts.two_hosts soaks the job across the two test hosts.
# usage: scripts/soak.sh [--test NAME] [runs, default 200] [preset ..., default openmpi mpich]
# Needs the presets built (scripts/test.sh does that).
set -euo pipefail
cd "$(dirname "$0")/.."
test=send_column.np2
if [ "${1:-}" = "--test" ]; then
  [ $# -ge 2 ] || { echo "soak.sh: --test needs a test name" >&2; exit 2; }
  test=$2
  shift 2
fi
runs=${1:-200}
shift || true
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(openmpi mpich)

total_deviations=0
for preset in "${presets[@]}"; do
  build=build/$preset
  [ -f "$build/CTestTestfile.cmake" ] || { echo "soak: $build is not built" >&2; exit 1; }
  log=$(mktemp)
  deviations=0 hangs=0 skipped=0
  start=$(date +%s)
  for ((i = 1; i <= runs; i++)); do
    if ! ctest --test-dir "$build" -R "^${test//./\\.}\$" --no-tests=error \
           --output-on-failure >"$log" 2>&1; then
      deviations=$((deviations + 1))
      if grep -q 'did not finish within' "$log"; then hangs=$((hangs + 1)); fi
      echo "soak: $preset $test run $i deviated:"
      sed 's/^/  /' "$log"
    elif grep -q 'Skipped' "$log"; then
      skipped=$((skipped + 1))
    fi
  done
  rm -f "$log"
  echo "soak: $preset $test: $runs runs, $deviations deviations of which $hangs hung, $skipped skipped ($(($(date +%s) - start)) s)"
  total_deviations=$((total_deviations + deviations))
done
[ "$total_deviations" -eq 0 ]
