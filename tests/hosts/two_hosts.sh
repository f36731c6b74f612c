#!/usr/bin/env bash
# Runs the 2-process job across the two test hosts of hosts.sh, rank 0 on
# a6-host0 and rank 1 on a6-host1, the only path between them TCP over
# a6link. Started by the MPI library's own launcher, which reaches the other
# host through ns_rsh in place of ssh (--launch mpiexec), or by srun on a
# two-node Slurm cluster with a slurmd on each host (--launch srun).
#
# The test shows that the message crossed the link by the transport each
# side reports (Open MPI's rank 0 names the TCP BTL and the other host as it
# sends; UCX names tcp/a6link as the endpoint's tag lane on each host) and
# that each rank's output is exact. The link's byte counters are printed and
# must grow, but the launchers' own traffic crosses the link too, so they
# show only that the link was used. Needs root; exits 77, skipped, where it
# cannot make the hosts.
#
# usage: two_hosts.sh --flavor openmpi|mpich --launcher MPIEXEC --app BINARY
#                     --expected DIR --outdir DIR [--launch mpiexec|srun]
#                     [--rank-env VAR=VALUE]...
# A6_JOB_TIMEOUT (seconds, default 60) bounds the job. --rank-env sets a
# variable for the ranks alone (a fault shim, say).
#
# MPICH 4.0.2 with UCX 1.13 over TCP can hang in MPI_Finalize: one rank still
# waits on its endpoint to the other, which has already closed its own and
# stopped making progress (10 runs in 200 on two cores). Resolving the
# remote endpoint's id while the endpoint is made, UCX_RESOLVE_REMOTE_EP_ID=on,
# avoids it (0 in 200); set it to off in the environment to see the hang.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tools=$here/../tools
flavor="" launcher="" app="" expected="" outdir="" launch=mpiexec
rank_env=()
while [ $# -gt 0 ]; do
  case "$1" in
    --flavor) flavor=$2 ;; --launcher) launcher=$2 ;; --app) app=$2 ;;
    --expected) expected=$2 ;; --outdir) outdir=$2 ;; --launch) launch=$2 ;;
    --rank-env) rank_env+=("$2") ;;
    *) echo "two_hosts.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done

skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "making network namespaces needs root"
source "$here/hosts.sh"
source "$here/../slurm/cluster.sh"
if [ "$launch" = srun ]; then
  for tool in munged mungekey slurmctld slurmd srun; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
fi

state=$(mktemp -d /tmp/a6-hosts.XXXXXX)
cleanup() {
  local rc=$?
  trap - EXIT
  slurm_stop || { echo "FAIL: the Slurm cluster left something behind"; rc=1; }
  hosts_remove
  rm -rf "$state"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

hosts_make "$state"
case $? in
  0) ;;
  77) skip "$hosts_reason" ;;
  *) exit 1 ;;
esac
before=($(link_bytes 0) $(link_bytes 1))

# What the ranks need to use TCP over a6link alone, and to say so.
case "$flavor" in
  openmpi)
    export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
    ranks=(OMPI_MCA_btl=self,tcp OMPI_MCA_btl_tcp_if_include=a6link OMPI_MCA_btl_base_verbose=100)
    # Rank 0 names the transport and the node it sends to; each rank's log
    # lines carry the name of the host it runs on.
    reported=("0=Using tcp btl for send to [[" "0=on node ${hosts[1]}" "0=[${hosts[0]}:" "1=[${hosts[1]}:")
    ;;
  mpich)
    ranks=(UCX_TLS=self,tcp UCX_NET_DEVICES=a6link
           "UCX_RESOLVE_REMOTE_EP_ID=${UCX_RESOLVE_REMOTE_EP_ID:-on}"
           UCX_LOG_LEVEL=info "UCX_LOG_FILE=$outdir/ucx.%h.log")
    reported=()
    ;;
  *) echo "two_hosts.sh: unknown flavor $flavor" >&2; exit 2 ;;
esac

case "$launch" in
  mpiexec)
    if [ "$flavor" = openmpi ]; then
      env_flags=()
      for assignment in "${ranks[@]}" "${rank_env[@]}"; do env_flags+=(-x "$assignment"); done
      # The launcher's own daemon traffic over a6link too.
      job=("$launcher" -n 2 --host "${hosts[0]},${hosts[1]}" @per-rank@
           --mca plm_rsh_agent "$state/ns_rsh" --mca oob_tcp_if_include a6link
           "${env_flags[@]}" "$app")
    else
      env_flags=()
      for assignment in "${ranks[@]}" "${rank_env[@]}"; do
        env_flags+=(-genv "${assignment%%=*}" "${assignment#*=}")
      done
      job=("$launcher" -n 2 -hosts "${hosts[0]},${hosts[1]}" -launcher ssh -launcher-exec "$state/ns_rsh"
           -iface a6link @per-rank@ "${env_flags[@]}" "$app")
    fi
    kind=$flavor
    ;;
  srun)
    slurm_node "${hosts[0]}" "${addrs[0]}" $(host_prefix 0)
    slurm_node "${hosts[1]}" "${addrs[1]}" $(host_prefix 1)
    started=$(date +%s%N)
    slurm_start "$state/slurm" || exit 1
    echo "slurm: two-node cluster ready in $((($(date +%s%N) - started) / 1000000)) ms"
    mpi=$([ "$flavor" = openmpi ] && echo pmix || echo pmi2)
    # srun hands its whole environment to the ranks; --export adds what is
    # for the ranks alone.
    export_flag=()
    if [ "${#rank_env[@]}" -gt 0 ]; then
      export_flag=("--export=ALL,$(IFS=,; echo "${rank_env[*]}")")
    fi
    job=(env "${ranks[@]}" srun --mpi="$mpi" -N 2 -n 2 "${export_flag[@]}" @per-rank@ "$app")
    kind=slurm
    ;;
  *) echo "two_hosts.sh: unknown launch $launch" >&2; exit 2 ;;
esac

judge=(--flavor "$kind" --np 2 --outdir "$outdir" --timeout "${A6_JOB_TIMEOUT:-60}"
       --stdout "0=$expected/send_column.rank0" --stdout "1=$expected/send_column.rank1")
for r in "${reported[@]}"; do judge+=(--stderr-has "$r"); done
"$tools/run_job.sh" "${judge[@]}" -- $(host_prefix 0) "${job[@]}"
rc=$?

after=($(link_bytes 0) $(link_bytes 1))
echo "a6link bytes during the job, the launcher's own included: ${hosts[0]} $((after[0] - before[0])), ${hosts[1]} $((after[1] - before[1]))"
failures=0
for h in 0 1; do
  if [ "$((after[h] - before[h]))" -le 0 ]; then
    echo "FAIL: a6link on ${hosts[$h]} carried nothing"
    failures=$((failures + 1))
  fi
done
if [ "$flavor" = mpich ]; then
  # UCX logs the transport of every endpoint, one log per host.
  for h in 0 1; do
    log="$outdir/ucx.${hosts[$h]}.log"
    if grep -q 'tag(tcp/a6link)' "$log" 2>/dev/null; then
      echo "${hosts[$h]}: $(grep -m1 -o 'ep_cfg.*tag(tcp/a6link)[^ ]*' "$log")"
    else
      echo "FAIL: ${hosts[$h]} did not report TCP over a6link"
      failures=$((failures + 1))
    fi
  done
fi
[ "$rc" -eq 0 ] && [ "$failures" -eq 0 ]
