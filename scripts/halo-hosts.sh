#!/usr/bin/env bash
# Runs the self-checked halo exchange across as many test hosts as the grid
# has ranks (tools/halo_hosts.sh: one rank on each host, every case
# judged against the table of known library faults, where each rank ran
# checked, nothing left behind), for each MPI implementation, started by its
# own launcher and by srun, and says how long each took, set-up and teardown
# included. Needs root and the presets built (scripts/test.sh).
# usage: scripts/halo-hosts.sh [--grid PxQ[xR]] [--periodic P,Q[,R]] [--preset P]...
#                              [--launch mpiexec|srun]... [-- a6_halo_exchange options]
#   default: --grid 4x4 --periodic 1,1, both presets, both launches
set -euo pipefail
cd "$(dirname "$0")/.."
grid=4x4 periodic=1,1 presets=() launches=()
while [ $# -gt 0 ]; do
  case "$1" in
    --grid) grid=$2; shift 2 ;;
    --periodic) periodic=$2; shift 2 ;;
    --preset) presets+=("$2"); shift 2 ;;
    --launch) launches+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "halo-hosts.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ ${#presets[@]} -gt 0 ] || presets=(openmpi mpich)
[ ${#launches[@]} -gt 0 ] || launches=(mpiexec srun)
[ "$(id -u)" -eq 0 ] || { echo "halo-hosts.sh: making the test hosts needs root" >&2; exit 1; }
failed=0
for preset in "${presets[@]}"; do
  build=$PWD/build/$preset
  [ -x "$build/app/a6_halo_exchange" ] || { echo "halo-hosts.sh: $build is not built" >&2; exit 1; }
  for launch in "${launches[@]}"; do
    echo "==> $preset, $launch, grid $grid periodic $periodic"
    started=$(date +%s%N)
    status=0
    outdir=$(mktemp -d /tmp/a6-halo-hosts.XXXXXX)
    tools/halo_hosts.sh --flavor "$preset" --launcher "mpiexec.$preset" \
      --app "$build/app/a6_halo_exchange" --faults "$PWD/halo/known_faults.txt" \
      --grid "$grid" --periodic "$periodic" --outdir "$outdir" \
      --marks "$build/tools/libfinalize_marks.so" \
      --unblock "$build/workarounds/libucx_close_unblock.so" --launch "$launch" -- "$@" |
      grep -v '^known library fault' || status=$?
    took="in $((($(date +%s%N) - started) / 1000000)) ms"
    if [ "$status" -eq 0 ]; then
      # The job's own status is 1 wherever the table expects faults, and
      # Open MPI's launcher says so above; the judge took that into account.
      echo "==> $preset, $launch: passed $took: every rank's cases as the table of known faults expects (a launcher's report of a non-zero exit above is those faults)"
      rm -rf "$outdir"
    else
      echo "==> $preset, $launch: FAILED ($status) $took; every rank's output is in $outdir"
      failed=1
    fi
  done
done
exit "$failed"
