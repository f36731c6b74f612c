#!/usr/bin/env bash
# Runs column_bench across the two test hosts (tools/hosts.sh) over
# TCP, once on a perfect link and once on one that delays every frame by
# DELAY ms each way, for each MPI implementation. Each host runs on a CPU of
# its own (hosts.sh), so the two ranks never share a core. Needs root and the
# presets built (scripts/test.sh).
# usage: scripts/bench-hosts.sh [--out DIR] [--delay MS] [--preset P]... [column_bench options]
#   default: --out build/results (--out bench/results replaces the committed
#   figures), --delay 1, both presets, and
#   --max-order 8192 --iterations 100 --warmup 5 --runs 3, so that a sweep
#   takes minutes on the delayed link
# Writes DIR/hosts-<preset>-<perfect|delayed>.txt and .csv.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/results delay=1 presets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out=$2; shift 2 ;;
    --delay) delay=$2; shift 2 ;;
    --preset) presets+=("$2"); shift 2 ;;
    *) break ;;
  esac
done
options=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(openmpi mpich)
[ ${#options[@]} -gt 0 ] || options=(--max-order 8192 --iterations 100 --warmup 5 --runs 3)
[ "$(id -u)" -eq 0 ] || { echo "bench-hosts.sh: making the test hosts needs root" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
source tools/hosts.sh
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

state=""
trap '[ -n "$state" ] && { hosts_remove; rm -rf "$state"; }' EXIT
for preset in "${presets[@]}"; do
  bench=$PWD/build/$preset/bench/column/column_bench
  [ -x "$bench" ] || { echo "bench-hosts.sh: $bench is not built" >&2; exit 1; }
  case "$preset" in
    openmpi) ranks=(OMPI_MCA_btl=self,tcp OMPI_MCA_btl_tcp_if_include=a6link) ;;
    # The workaround for MPICH's hang in MPI_Finalize over UCX's TCP transport.
    mpich) ranks=(UCX_TLS=self,tcp UCX_NET_DEVICES=a6link
                  "LD_PRELOAD=$PWD/build/$preset/workarounds/libucx_close_unblock.so") ;;
  esac
  for link in perfect delayed; do
    state=$(mktemp -d /tmp/a6-bench-hosts.XXXXXX)
    hosts_make "$state" "$([ "$link" = delayed ] && echo "$delay")" ||
      { echo "bench-hosts.sh: cannot make the hosts: $hosts_reason" >&2; exit 1; }
    hosts_launcher "$preset" "mpiexec.$preset" "${ranks[@]}"
    name=$out/hosts-$preset-$link
    echo "==> $preset, $link link"
    # Everything is printed before MPI_Finalize, which MPICH can hang in
    # across hosts: once the last line is out, the job has 10 s to end.
    TMPDIR=$state on_host 0 "${hosts_job[@]}" "$bench" --csv "$name.csv" "${options[@]}" \
      >"$name.txt" &
    job=$!
    tail -f --pid="$job" "$name.txt" &
    until ! kill -0 "$job" 2>/dev/null || grep -q '^# done in ' "$name.txt"; do sleep 1; done
    for _ in $(seq 10); do kill -0 "$job" 2>/dev/null || break; sleep 1; done
    kill "$job" 2>/dev/null && echo "(the job hung after its last line and was ended)"
    wait "$job" 2>/dev/null || true
    hosts_remove
    rm -rf "$state"
    state=""
  done
done
