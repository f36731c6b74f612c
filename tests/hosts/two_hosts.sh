#!/usr/bin/env bash
# Runs the 2-process job across two test hosts of its own: two sets of
# network, hostname and mount namespaces, each host with its own name, joined
# by a veth pair named a6link at both ends. The MPI library's own launcher
# starts the remote rank through ns_rsh (in place of ssh), and the only path
# between the ranks is TCP over a6link. The test shows that the message
# crossed the link by the transport each rank reports (Open MPI's rank 0
# names the TCP BTL and the other host as it sends; UCX names tcp/a6link as
# the endpoint's tag lane on each host) and that each rank's output is exact.
# The link's byte counters are printed and must grow, but the launchers'
# own traffic crosses the link too, so they show only that the link was used.
# Needs root; exits 77, skipped, where it cannot make the hosts.
#
# usage: two_hosts.sh --flavor openmpi|mpich --launcher MPIEXEC --app BINARY
#                     --expected DIR --outdir DIR
# A6_JOB_TIMEOUT (seconds, default 60) bounds the job.
#
# MPICH 4.0.2 with UCX 1.13 over TCP can hang in MPI_Finalize: one rank still
# waits on its endpoint to the other, which has already closed its own and
# stopped making progress (about one run in 7 on two cores). Resolving the
# remote endpoint's id while the endpoint is made, UCX_RESOLVE_REMOTE_EP_ID=on,
# avoids it; set it to off in the environment to see the hang.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tools=$here/../tools
flavor="" launcher="" app="" expected="" outdir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --flavor) flavor=$2 ;; --launcher) launcher=$2 ;; --app) app=$2 ;;
    --expected) expected=$2 ;; --outdir) outdir=$2 ;;
    *) echo "two_hosts.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done

skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "making network namespaces needs root"
for tool in ip unshare nsenter; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

state=$(mktemp -d /tmp/a6-hosts.XXXXXX)
chmod 755 "$state"
holders=()
cleanup() {
  for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  ip link del "a6x$$" 2>/dev/null
  rm -rf "$state"
}
trap cleanup EXIT

hosts=(a6-host0 a6-host1)
addrs=(10.77.0.1 10.77.0.2)
printf '127.0.0.1 localhost\n%s %s\n%s %s\n' \
  "${addrs[0]}" "${hosts[0]}" "${addrs[1]}" "${hosts[1]}" >"$state/hosts"

# One holder process per host keeps its namespaces alive: a private hostname,
# network stack and mount table in which /etc/hosts names both hosts and /sys
# shows the host's own network devices (UCX looks for them there).
for h in 0 1; do
  unshare --net --uts --mount --propagation private -- sh -c \
    "hostname ${hosts[$h]} && mount --bind $state/hosts /etc/hosts && mount -t sysfs sysfs /sys && touch $state/ready.$h && exec sleep 3600" \
    </dev/null >"$state/holder.$h.log" 2>&1 &
  holders+=($!)
  echo "${holders[$h]}" >"$state/${hosts[$h]}.pid"
done
for h in 0 1; do
  for _ in $(seq 50); do [ -e "$state/ready.$h" ] && break; sleep 0.1; done
  [ -e "$state/ready.$h" ] || skip "cannot make namespaces: $(cat "$state/holder.$h.log")"
done
on_host() {  # on_host H COMMAND...
  nsenter -t "${holders[$1]}" --net --uts --mount -- "${@:2}"
}

ip link add "a6x$$" type veth peer name "a6y$$" 2>"$state/veth.log" ||
  skip "cannot make a veth pair: $(cat "$state/veth.log")"
ip link set "a6x$$" netns "${holders[0]}"
ip link set "a6y$$" netns "${holders[1]}"
for h in 0 1; do
  dev=$([ "$h" -eq 0 ] && echo "a6x$$" || echo "a6y$$")
  on_host "$h" ip link set "$dev" name a6link
  on_host "$h" ip addr add "${addrs[$h]}/24" dev a6link
  on_host "$h" ip link set a6link up
  on_host "$h" ip link set lo up
done
for h in 0 1; do
  for _ in $(seq 50); do
    on_host "$h" ip -o link show a6link | grep -q LOWER_UP && break
    sleep 0.1
  done
  if ! on_host "$h" ip -o link show a6link | grep -q LOWER_UP; then
    echo "FAIL: a6link on ${hosts[$h]} did not come up within 5 s:"
    on_host "$h" ip -o link show a6link
    exit 1
  fi
done

# The remote shell the launcher uses in place of ssh: skip ssh options, then
# run the command line in the named host's namespaces. Like ssh it joins its
# arguments with spaces and has a shell run the result, which is what the
# launchers quote their remote command lines for.
cat >"$state/ns_rsh" <<AGENT
#!/bin/sh
while [ "\${1#-}" != "\$1" ]; do shift; done
host=\$1; shift
exec nsenter -t "\$(cat $state/\$host.pid)" --net --uts --mount -- /bin/sh -c "\$*"
AGENT
chmod 755 "$state/ns_rsh"

link_bytes() {  # received + sent on a6link of host H
  on_host "$1" awk '$1 == "a6link:" { print $2 + $10 }' /proc/net/dev
}
before=($(link_bytes 0) $(link_bytes 1))

case "$flavor" in
  openmpi)
    export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
    launch=("$launcher" -n 2 --host "${hosts[0]},${hosts[1]}" @per-rank@
            --mca plm_rsh_agent "$state/ns_rsh"
            --mca oob_tcp_if_include a6link --mca btl self,tcp --mca btl_tcp_if_include a6link
            --mca btl_base_verbose 100 "$app")
    # Rank 0 names the transport and the node it sends to; each rank's log
    # lines carry the name of the host it runs on.
    reported=("0=Using tcp btl for send to [[" "0=on node ${hosts[1]}" "0=[${hosts[0]}:" "1=[${hosts[1]}:")
    ;;
  mpich)
    launch=("$launcher" -n 2 -hosts "${hosts[0]},${hosts[1]}" -launcher ssh -launcher-exec "$state/ns_rsh"
            -iface a6link @per-rank@
            -genv UCX_TLS self,tcp -genv UCX_NET_DEVICES a6link
            -genv UCX_RESOLVE_REMOTE_EP_ID "${UCX_RESOLVE_REMOTE_EP_ID:-on}" -genv UCX_LOG_LEVEL info
            -genv UCX_LOG_FILE "$outdir/ucx.%h.log" "$app")
    reported=()
    ;;
  *) echo "two_hosts.sh: unknown flavor $flavor" >&2; exit 2 ;;
esac

judge=(--flavor "$flavor" --np 2 --outdir "$outdir" --timeout "${A6_JOB_TIMEOUT:-60}"
       --stdout "0=$expected/send_column.rank0" --stdout "1=$expected/send_column.rank1")
for r in "${reported[@]}"; do judge+=(--stderr-has "$r"); done
"$tools/run_job.sh" "${judge[@]}" -- nsenter -t "${holders[0]}" --net --uts --mount -- "${launch[@]}"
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
