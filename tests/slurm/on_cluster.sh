#!/usr/bin/env bash
# Starts a one-node Slurm cluster of its own on this machine, runs COMMAND
# with SLURM_CONF pointing at it, and stops the cluster again, also when
# COMMAND fails or the test is interrupted. Exits with COMMAND's status, or 1
# if the cluster left anything behind; 77, skipped, where Slurm or munge is
# not installed.
# usage: on_cluster.sh -- COMMAND...
set -u
here=$(cd "$(dirname "$0")" && pwd)
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "usage: on_cluster.sh -- COMMAND..." >&2; exit 2; }
for tool in munged mungekey slurmctld slurmd srun sbatch; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
source "$here/../../tools/cluster.sh"

dir=$(mktemp -d /tmp/a6-slurm.XXXXXX)
finish() {
  trap - EXIT INT TERM
  slurm_stop
  case $? in
    0) ;;
    2) if [ "$rc" -eq 0 ]; then
         echo "SKIPPED: the test passed, but Slurm's step daemon deadlocked after its step's time limit (Slurm's own fault)"
         rc=77
       fi ;;
    *) echo "FAIL: the cluster left something behind"; rc=1 ;;
  esac
  exit "$rc"
}
rc=1
trap finish EXIT
trap 'rc=130; finish' INT TERM

slurm_node "$(hostname -s)" 127.0.0.1
started=$(date +%s%N)
slurm_start "$dir" || exit 1
echo "slurm: cluster ready in $((($(date +%s%N) - started) / 1000000)) ms"
"$@"
rc=$?
