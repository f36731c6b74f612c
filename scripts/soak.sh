#!/usr/bin/env bash
# Runs one test of the suite many times in a row on each implementation and
# counts the runs that deviate, telling apart those where the job hung (was
# killed at its time limit). MPICH's own hang inside MPI_Finalize over UCX's
# TCP transport, which the judge reports as skipped with its reason, is
# counted on its own ("told-apart library hangs"), as are other skips; only
# a deviation fails the soak. By default the test is send_column.np2, the
# 2-process job with every rank's output compared with the expected text;
# send_column.tcp soaks it over TCP on loopback, hosts.two_hosts across the
# two test hosts.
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
  deviations=0 hangs=0 library_hangs=0 skipped=0
  start=$(date +%s)
  for ((i = 1; i <= runs; i++)); do
    # Verbose, so that a skipped run's reason is in the log too.
    if ! ctest --test-dir "$build" -R "^${test//./\\.}\$" --no-tests=error \
           --verbose >"$log" 2>&1; then
      deviations=$((deviations + 1))
      if grep -q 'did not finish within' "$log"; then hangs=$((hangs + 1)); fi
      echo "soak: $preset $test run $i deviated:"
      sed 's/^/  /' "$log"
    elif grep -q 'SKIPPED: the library hung in MPI_Finalize on every rank' "$log"; then
      library_hangs=$((library_hangs + 1))
    elif grep -q '\*\*\*Skipped' "$log"; then
      skipped=$((skipped + 1))
    fi
  done
  rm -f "$log"
  echo "soak: $preset $test: $runs runs, $deviations deviations of which $hangs hung, $library_hangs told-apart library hangs, $skipped skipped otherwise ($(($(date +%s) - start)) s)"
  total_deviations=$((total_deviations + deviations))
done
[ "$total_deviations" -eq 0 ]
