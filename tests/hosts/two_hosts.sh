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
#                     [--delay MS+JITTER | --loss PERCENT | --cut HOLD_SHIM]
#                     [--finalize-marks SHIM] [--unblock WORKAROUND] [--ucx-log]
# A6_JOB_TIMEOUT (seconds, default 60) bounds the job. --rank-env sets a
# variable for the ranks alone (a fault shim, say).
#
# Faults on the link, each touching nothing but the test hosts:
#   --delay   every frame delayed one way by MS +- JITTER ms (hosts.sh's
#             wire); ping must show it before the job runs
#   --loss    host 1 drops PERCENT of what it receives on a6link, at random;
#             a burst of pings must lose some before the job runs
#   --cut     the link is cut while rank 1 waits for the column (HOLD_SHIM,
#             preloaded, holds rank 0's send until then): the job must be
#             rejected as one that did not finish within A6_JOB_TIMEOUT, and
#             once the link is back, nothing of it may be left behind
# The output must be exact under delay and loss, as on a perfect link.
#
# MPICH 4.0.2 with UCX 1.13 over TCP can hang in MPI_Finalize: one rank still
# waits on its endpoint to the other, which has already closed its own and
# stopped making progress (10 runs in 200 on two cores). Resolving the
# remote endpoint's id while the endpoint is made, UCX_RESOLVE_REMOTE_EP_ID=on,
# avoids it on a perfect link (0 in 200); set it to off in the environment to
# see the hang. It does not on a delayed or lossy one, so for MPICH a shim
# marks each rank's way through MPI_Finalize (--finalize-marks SHIM), and
# run_job.sh tells that hang apart as it does on one host: reported as
# skipped, with the reason. Any other outcome is judged as ever.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tools=$here/../../tools
flavor="" launcher="" app="" expected="" outdir="" launch=mpiexec delay="" loss="" cut="" marks="" unblock=""
ucx_log=0  # MPICH over UCX: its log names the transport of every endpoint
rank_env=()
while [ $# -gt 0 ]; do
  case "$1" in
    --flavor) flavor=$2 ;; --launcher) launcher=$2 ;; --app) app=$2 ;;
    --expected) expected=$2 ;; --outdir) outdir=$2 ;; --launch) launch=$2 ;;
    --rank-env) rank_env+=("$2") ;;
    --delay) delay=$2 ;; --loss) loss=$2 ;; --cut) cut=$2 ;; --finalize-marks) marks=$2 ;;
    --unblock) unblock=$2 ;;
    --ucx-log) ucx_log=1; shift; continue ;;
    *) echo "two_hosts.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done

skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "making network namespaces needs root"
source "$tools/hosts.sh"
source "$tools/cluster.sh"
if [ "$launch" = srun ]; then
  for tool in munged mungekey slurmctld slurmd srun; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
fi

state=$(mktemp -d /tmp/a6-hosts.XXXXXX)
cleanup() {
  local rc=$?
  trap - EXIT
  slurm_stop
  case $? in
    0) ;;
    2) [ "$rc" -eq 0 ] && { echo "SKIPPED: Slurm's step daemon deadlocked after its step's time limit"; rc=77; } ;;
    *) echo "FAIL: the Slurm cluster left something behind"; rc=1 ;;
  esac
  hosts_remove
  rm -rf "$state"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

hosts_make "$state" "$delay"
case $? in
  0) ;;
  77) skip "$hosts_reason" ;;
  *) exit 1 ;;
esac

# The fault is in place before the job starts, shown by ping.
pings() {  # pings COUNT INTERVAL: ping's summary, host 0 to host 1
  on_host 0 ping -q -n -c "$1" -i "$2" -W 1 "${addrs[1]}" | tail -n 2
}
if [ -n "$delay" ]; then
  command -v ping >/dev/null || skip "ping is not installed"
  summary=$(pings 5 0.2)
  echo "delayed link: $summary"
  min=$(sed -n 's|^rtt min/avg/max/mdev = \([0-9]*\)\..*|\1|p' <<<"$summary")
  if [ -z "$min" ] || [ "$min" -lt "${delay%%+*}" ]; then
    echo "FAIL: the round trip is not delayed by ${delay%%+*} ms or more"
    exit 1
  fi
fi
if [ -n "$loss" ]; then
  command -v ping >/dev/null || skip "ping is not installed"
  command -v nft >/dev/null || skip "nft is not installed"
  link_lose 1 "$loss" || exit 1
  summary=$(pings 200 0.005)
  echo "lossy link: $summary"
  if grep -q ' 0% packet loss' <<<"$summary"; then
    echo "FAIL: the link lost nothing"
    exit 1
  fi
fi
# What the ranks preload, in order: the caller's, the cut link's hold, the
# workaround for MPICH's finalize hang, and last the marks of each rank's way
# through MPI_Finalize, after whatever may be what hangs.
preloads=() kept=()
for assignment in "${rank_env[@]}"; do
  case "$assignment" in
    LD_PRELOAD=*) preloads+=("${assignment#LD_PRELOAD=}") ;;
    *) kept+=("$assignment") ;;
  esac
done
rank_env=("${kept[@]}")
if [ -n "$cut" ]; then
  command -v nft >/dev/null || skip "nft is not installed"
  preloads+=("$cut")
  rank_env+=("A6_HOLD_DIR=$state")
fi
if [ "$flavor" = mpich ] && [ -n "$unblock" ]; then
  preloads+=("$unblock")
fi
if [ -z "$cut" ] && [ -n "$marks" ]; then
  preloads+=("$marks")
  rank_env+=("A6_MARK_DIR=$state")
fi
if [ "${#preloads[@]}" -gt 0 ]; then
  rank_env+=("LD_PRELOAD=$(IFS=:; echo "${preloads[*]}")")
fi
# Session folders of the launchers and libraries go with the hosts' state.
mkdir -p "$state/tmp"
export TMPDIR=$state/tmp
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
    hosts_launcher "$flavor" "$launcher" "${ranks[@]}" "${rank_env[@]}"
    job=("${hosts_job[@]}" @per-rank@ "$app")
    kind=$(launcher_kind "$launcher")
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
if [ -z "$cut" ] && [ -n "$marks" ] && [ "$flavor" = mpich ]; then
  judge+=(--finalize-marks "$state")
fi
if [ -n "$cut" ]; then
  # Cut while rank 1 waits, then let rank 0 send into the cut link.
  limit=${A6_JOB_TIMEOUT:-60}
  "$tools/run_job.sh" "${judge[@]}" -- $(host_prefix 0) "${job[@]}" >"$state/judge.log" 2>&1 &
  judge_pid=$!
  for _ in $(seq 300); do [ -e "$state/rank1.waiting" ] && break; sleep 0.1; done
  if [ ! -e "$state/rank1.waiting" ]; then
    echo "FAIL: rank 1 never waited for the column"
    kill "$judge_pid"; wait "$judge_pid"; cat "$state/judge.log"
    exit 1
  fi
  link_cut 0 && link_cut 1 || exit 1
  cut_at=$(date +%s)
  echo "link cut while rank 1 waits for the column"
  touch "$state/release"
  wait "$judge_pid"
  rc=$?
  cat "$state/judge.log"
  echo "the job was over $(($(date +%s) - cut_at)) s after the cut (limit ${limit} s, then KILL after 10 s)"
  link_restore 0 && link_restore 1 || exit 1
  failures=0
  if [ "$rc" -ne 1 ] || ! grep -q "did not finish within ${limit} s" "$state/judge.log"; then
    echo "FAIL: the job across the cut link must be rejected as unfinished (judge status $rc)"
    failures=1
  fi
  # With the link back, what is left of the job on either host must end.
  for _ in $(seq 300); do [ -z "$(hosts_strays)" ] && break; sleep 0.1; done
  strays=$(hosts_strays)
  if [ -n "$strays" ]; then
    echo "left on the hosts 30 s after the link came back, now killed:"
    for pid in $strays; do echo "    $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"; done
  else
    echo "nothing of the job was left on the hosts once the link was back"
  fi
  slurm_stop
  # Every process in the hosts must end before the hosts go.
  hosts_remove || failures=$((failures + 1))
  [ "$failures" -eq 0 ] || exit 1
  echo "the cut link gave a bounded failure and left nothing behind"
  exit 0
fi

"$tools/run_job.sh" "${judge[@]}" -- $(host_prefix 0) "${job[@]}" 2>&1 | tee "$state/judge.log"
rc=${PIPESTATUS[0]}

# MPICH's hang in MPI_Finalize, told apart by the judge: skipped, never passed.
[ "$rc" -eq 77 ] && exit 77

# Where the ranks ran, as each said on its way into MPI_Finalize: on its
# host's own CPU; and Open MPI's report of its binding names two different
# cores.
failures=0
if [ -n "$marks" ]; then
  read -r -a host_cpu <<<"$(host_cpus)"
  for h in 0 1; do
    if cat "$state"/finalize.*.entered 2>/dev/null | grep -qx "host ${hosts[$h]} cpus ${host_cpu[$h]}"; then
      echo "placement: the rank on ${hosts[$h]} ran on its CPU ${host_cpu[$h]} alone"
    else
      echo "FAIL: no rank ran on ${hosts[$h]}'s CPU ${host_cpu[$h]} alone; the ranks said:"
      cat "$state"/finalize.*.entered 2>/dev/null | sed 's/^/    /'
      failures=$((failures + 1))
    fi
  done
  if [ "$launch" = mpiexec ] && [ "$flavor" = openmpi ] && [ "${host_cpu[0]}" != "${host_cpu[1]}" ]; then
    # One object each (a core or, on PRRTE, a hardware thread), two different.
    bound=$(reported_bindings "$kind" "$state/judge.log" | awk '$1 <= 1 && $2 !~ /,/ { print $2 }' | sort -u)
    if [ "$(wc -w <<<"$bound")" -eq 2 ]; then
      echo "placement: Open MPI bound its ranks to $(echo $bound)"
    else
      echo "FAIL: Open MPI does not report its two ranks bound to two different CPUs:"
      grep -E '(MCW r|R)ank [0-9]+ .*bound' "$state/judge.log" | sed 's/^/    /'
      failures=$((failures + 1))
    fi
  fi
fi

after=($(link_bytes 0) $(link_bytes 1))
echo "a6link bytes during the job, the launcher's own included: ${hosts[0]} $((after[0] - before[0])), ${hosts[1]} $((after[1] - before[1]))"
for h in 0 1; do
  if [ "$((after[h] - before[h]))" -le 0 ]; then
    echo "FAIL: a6link on ${hosts[$h]} carried nothing"
    failures=$((failures + 1))
  fi
done
if [ "$flavor" = mpich ] && [ "$ucx_log" -eq 1 ]; then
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
