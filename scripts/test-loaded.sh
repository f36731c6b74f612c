#!/usr/bin/env bash
# Runs the whole suite as scripts/test.sh does, on two CPUs that an equal CPU
# load shares: one stress-ng worker per CPU, bound to the same CPUs, started
# here and ended here by its PID, also when the suite fails or is stopped.
# A shared CI machine is like that; a test that passes only on an idle one
# (a fixed sleep, a bound that measures speed, a teardown race) fails here.
# usage: scripts/test-loaded.sh [--cpus LIST] [preset ...]   (default CPUs 0,1)
set -euo pipefail
cd "$(dirname "$0")/.."
cpus=0,1
if [ "${1:-}" = "--cpus" ]; then
  [ $# -ge 2 ] || { echo "test-loaded.sh: --cpus needs a list, such as 0,1" >&2; exit 2; }
  cpus=$2
  shift 2
fi
scripts/deps.sh
workers=$(taskset -c "$cpus" nproc)
stress-ng --cpu "$workers" --taskset "$cpus" --timeout 0 --quiet </dev/null >/dev/null 2>&1 &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null || true' EXIT
echo "==> load: $workers stress-ng CPU workers on CPUs $cpus (PID $load)"
start=$SECONDS
taskset -c "$cpus" scripts/test.sh "$@"
echo "==> the suite passed under load on CPUs $cpus in $((SECONDS - start)) s"
