#!/usr/bin/env bash
# A step daemon that outlives its cluster is a leak, however long teardown
# waits for step daemons to end: a stand-in for one (named slurmstepd, with
# the cluster's SLURM_CONF) ignores TERM and never ends, and slurm_stop must
# name it, kill it and fail. The wait is shortened here: it is what is judged
# after the wait that this test is about.
set -u
here=$(cd "$(dirname "$0")" && pwd)
for tool in munged mungekey slurmctld slurmd srun; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
source "$here/../../tools/cluster.sh"
slurm_step_grace=1

dir=$(mktemp -d /tmp/a6-slurm.XXXXXX)
slurm_node "$(hostname -s)" 127.0.0.1
slurm_start "$dir" || { slurm_stop; exit 1; }
SLURM_CONF=$SLURM_CONF setsid bash -c 'trap "" TERM; exec -a slurmstepd sleep 600' </dev/null >/dev/null 2>&1 &
planted=$!
for _ in $(seq 100); do [ -n "$(slurm_stepds)" ] && break; sleep 0.1; done

report=$(slurm_stop 2>&1)
rc=$?
echo "$report"
failures=0
if [ "$rc" -eq 0 ]; then
  echo "FAIL: slurm_stop passed a cluster that left a step daemon behind"
  failures=1
fi
if ! grep -q "slurmstepd $planted outlived its cluster" <<<"$report"; then
  echo "FAIL: slurm_stop did not name the planted step daemon $planted"
  failures=1
fi
# Killed, it is a zombie of this script's until waited for.
running() { [ -e "/proc/$planted" ] && [ "$(awk '{ print $3 }' "/proc/$planted/stat" 2>/dev/null)" != Z ]; }
for _ in $(seq 100); do running || break; sleep 0.1; done
if running; then
  echo "FAIL: the planted step daemon $planted is still running"
  kill -9 "$planted"
  failures=1
fi
wait "$planted" 2>/dev/null
[ "$failures" -eq 0 ] && echo "the lingering step daemon was named, killed and failed the teardown"
[ "$failures" -eq 0 ]
