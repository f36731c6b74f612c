# Sourced: two test hosts of the project's own on this machine. Each host is
# a holder process in its own network, hostname, mount and IPC namespaces,
# with its own name, an /etc/hosts naming both hosts, its own /sys (UCX finds
# the host's network devices there), its own /dev/shm and SysV IPC, so that
# nothing but the link joins them: a veth pair named a6link at both ends.
# Needs root.
#
# The hosts share this machine's CPUs, and each believes it has all of them:
# left alone, each library binds its host's rank to the first core, the same
# one on both hosts, where a rank that spins waiting lets the other run only
# at the scheduler's tick. So each host gets a CPU of its own, host H the
# H-th of those the caller may run on (round the list when there are fewer):
# whatever runs on the host through on_host, host_prefix or ns_rsh runs
# there, and Open MPI, which would bind anyway, is given a rankfile naming
# that CPU.
#
#   hosts_make STATE [DELAY]
#                      make both hosts; STATE is an empty folder for their
#                      files, ns_rsh among them. With DELAY (MS+JITTER, one
#                      way, as wirefilter takes it) the link runs through a
#                      third, "wire" namespace that delays every frame: each
#                      host's end on a bridge of its own with a tap, joined by
#                      vde_switch and wirefilter. Returns 77 with a reason
#                      where the machine cannot make them, 1 if the link
#                      does not come up.
#   on_host H CMD...   run CMD in host H (0 or 1), on its CPU
#   host_prefix H      the command words that enter host H and its CPU
#   host_cpus          each host's CPU, in host order
#   link_bytes H       bytes received and sent on host H's a6link so far
#   link_cut H / link_restore H
#                      drop / stop dropping every packet host H receives on
#                      a6link (nftables, in the host's own namespace)
#   link_lose H PERCENT
#                      drop that share of them, at random
#   hosts_launcher FLAVOR LAUNCHER [VAR=VALUE]...
#                      the launcher's words for a job of one rank on each
#                      host, its daemons and ranks reaching each other over
#                      a6link, the variables set for every rank; into the
#                      array hosts_job, to which the caller adds its own
#                      options and the program. Run it in host 0.
#   hosts_strays       the processes still in either host, holders aside
#   hosts_remove       end every process in the hosts and the wire, wait
#                      (30 s at most) until they are gone, then end the
#                      holders, and with them the namespaces and links
#
# ns_rsh is the remote shell a launcher uses in place of ssh: it skips ssh's
# options and runs the command line in the named host. Like ssh it joins its
# arguments with spaces and has a shell run the result, which is what the
# launchers quote their remote command lines for.

hosts=(a6-host0 a6-host1)
addrs=(10.77.0.1 10.77.0.2)
holders=()
cpus=()
wire=""
hosts_state=""
hosts_reason=""

hosts_make() {  # hosts_make STATE [DELAY]
  hosts_state=$1
  local delay=${2:-} h tool dev
  for tool in ip unshare nsenter; do
    command -v "$tool" >/dev/null || { hosts_reason="$tool is not installed"; return 77; }
  done
  chmod 755 "$hosts_state"
  local allowed
  read -r -a allowed <<<"$(allowed_cpus)"
  for h in 0 1; do
    cpus[$h]=${allowed[$((h % ${#allowed[@]}))]}
    echo "${cpus[$h]}" >"$hosts_state/${hosts[$h]}.cpu"
  done
  printf '127.0.0.1 localhost\n%s %s\n%s %s\n' \
    "${addrs[0]}" "${hosts[0]}" "${addrs[1]}" "${hosts[1]}" >"$hosts_state/hosts"
  # Remounting /sys hides the cgroup tree, without which slurmd will not
  # start: it is set aside first and put back on the new /sys.
  for h in 0 1; do
    mkdir -p "$hosts_state/cgroup.$h"
    unshare --net --uts --mount --ipc --propagation private -- sh -c "
      hostname ${hosts[$h]} &&
      mount --bind $hosts_state/hosts /etc/hosts &&
      mount --rbind /sys/fs/cgroup $hosts_state/cgroup.$h &&
      mount -t sysfs sysfs /sys &&
      mount --move $hosts_state/cgroup.$h /sys/fs/cgroup &&
      mount -t tmpfs -o mode=1777 a6shm /dev/shm &&
      touch $hosts_state/ready.$h && exec sleep 3600" \
      </dev/null >"$hosts_state/holder.$h.log" 2>&1 &
    holders+=($!)
    echo "${holders[$h]}" >"$hosts_state/${hosts[$h]}.pid"
  done
  for h in 0 1; do
    for _ in $(seq 300); do [ -e "$hosts_state/ready.$h" ] && break; sleep 0.1; done
    if [ ! -e "$hosts_state/ready.$h" ]; then
      hosts_reason="cannot make namespaces: $(cat "$hosts_state/holder.$h.log")"
      return 77
    fi
  done

  if [ -n "$delay" ]; then
    wire_make "$delay" || return $?
  elif ! ip link add "a6x$$" type veth peer name "a6y$$" 2>"$hosts_state/veth.log"; then
    hosts_reason="cannot make a veth pair: $(cat "$hosts_state/veth.log")"
    return 77
  else
    ip link set "a6x$$" netns "${holders[0]}"
    ip link set "a6y$$" netns "${holders[1]}"
  fi
  for h in 0 1; do
    dev=$([ "$h" -eq 0 ] && echo "a6x$$" || echo "a6y$$")
    on_host "$h" ip link set "$dev" name a6link
    on_host "$h" ip addr add "${addrs[$h]}/24" dev a6link
    on_host "$h" ip link set a6link up
    on_host "$h" ip link set lo up
  done
  for h in 0 1; do
    for _ in $(seq 300); do
      on_host "$h" ip -o link show a6link | grep -q LOWER_UP && break
      sleep 0.1
    done
    if ! on_host "$h" ip -o link show a6link | grep -q LOWER_UP; then
      echo "FAIL: a6link on ${hosts[$h]} did not come up within 30 s:"
      on_host "$h" ip -o link show a6link
      return 1
    fi
  done

  cat >"$hosts_state/ns_rsh" <<AGENT
#!/bin/sh
while [ "\${1#-}" != "\$1" ]; do shift; done
host=\$1; shift
exec nsenter -t "\$(cat $hosts_state/\$host.pid)" --net --uts --mount --ipc -- \\
  taskset -c "\$(cat $hosts_state/\$host.cpu)" /bin/sh -c "\$*"
AGENT
  chmod 755 "$hosts_state/ns_rsh"
}

# The wire: host 0's end of the link on bridge brA with tapA, host 1's on
# brB with tapB; vde_switch, a hub, serves tapA, and wirefilter joins the
# switch to tapB with the delay. Both run in sessions of their own inside the
# wire; their output goes to logs in STATE.
wire_make() {  # wire_make DELAY
  local tool
  for tool in vde_switch wirefilter; do
    command -v "$tool" >/dev/null || { hosts_reason="$tool is not installed"; return 77; }
  done
  unshare --net -- sleep 3600 </dev/null >/dev/null 2>&1 &
  wire=$!
  for _ in $(seq 300); do
    [ "$(readlink /proc/$wire/ns/net)" != "$(readlink /proc/$$/ns/net)" ] && break
    sleep 0.1
  done
  if ! ip link add "a6x$$" type veth peer name "a6wa$$" 2>"$hosts_state/veth.log" ||
     ! ip link add "a6y$$" type veth peer name "a6wb$$" 2>>"$hosts_state/veth.log"; then
    hosts_reason="cannot make a veth pair: $(cat "$hosts_state/veth.log")"
    return 77
  fi
  ip link set "a6x$$" netns "${holders[0]}"
  ip link set "a6y$$" netns "${holders[1]}"
  ip link set "a6wa$$" netns "$wire"
  ip link set "a6wb$$" netns "$wire"
  on_wire ip link add brA type bridge
  on_wire ip link add brB type bridge
  on_wire ip link set "a6wa$$" master brA up
  on_wire ip link set "a6wb$$" master brB up
  on_wire ip link set brA up
  on_wire ip link set brB up
  on_wire setsid vde_switch --daemon --hub --tap tapA --sock "$hosts_state/switch" \
    --pidfile "$hosts_state/switch.pid" </dev/null >"$hosts_state/switch.log" 2>&1
  for _ in $(seq 300); do on_wire ip link show tapA >/dev/null 2>&1 && break; sleep 0.1; done
  on_wire ip link set tapA master brA up
  # wirefilter ends when its input does: it gets one that never does.
  on_wire setsid sh -c "sleep infinity | exec wirefilter -v $hosts_state/switch:tap://tapB -d $delay" \
    </dev/null >"$hosts_state/wirefilter.log" 2>&1 &
  for _ in $(seq 300); do on_wire ip link show tapB >/dev/null 2>&1 && break; sleep 0.1; done
  if ! on_wire ip link set tapB master brB up 2>/dev/null; then
    echo "FAIL: wirefilter did not make tapB:"
    cat "$hosts_state/switch.log" "$hosts_state/wirefilter.log"
    return 1
  fi
}

on_wire() { nsenter -t "$wire" --net -- "$@"; }

# The CPUs this process may run on, one word each.
allowed_cpus() {
  local list range
  list=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
  for range in ${list//,/ }; do
    if [ "${range#*-}" != "$range" ]; then seq -s ' ' "${range%-*}" "${range#*-}"; else echo "$range"; fi
  done | tr '\n' ' '
}

host_cpus() { echo "${cpus[@]}"; }

link_cut() {  # link_cut H
  on_host "$1" nft -f - <<EOF
table inet a6cut {
  chain in { type filter hook input priority filter; policy accept; iifname "a6link" drop; }
}
EOF
}

link_restore() {  # link_restore H
  on_host "$1" nft delete table inet a6cut
}

link_lose() {  # link_lose H PERCENT
  on_host "$1" nft -f - <<EOF
table inet a6loss {
  chain in {
    type filter hook input priority filter; policy accept;
    iifname "a6link" numgen random mod 100 < $2 counter drop;
  }
}
EOF
}

# The processes of a network namespace other than its holder.
ns_members() {  # ns_members HOLDER_PID
  local ns pid
  ns=$(readlink "/proc/$1/ns/net") || return 0
  # Never this machine's own namespace (a holder that is gone, its PID reused).
  [ "$ns" != "$(readlink /proc/$$/ns/net)" ] || return 0
  for pid in /proc/[0-9]*; do
    pid=${pid#/proc/}
    [ "$pid" = "$1" ] && continue
    [ "$(readlink "/proc/$pid/ns/net" 2>/dev/null)" = "$ns" ] && echo "$pid"
  done
  return 0
}

hosts_strays() {
  local holder
  for holder in "${holders[@]}"; do ns_members "$holder"; done
}

hosts_launcher() {  # hosts_launcher openmpi|mpich LAUNCHER [VAR=VALUE]...
  local flavor=$1 launcher=$2 assignment
  shift 2
  case "$flavor" in
    openmpi)
      printf 'rank 0=%s slot=%s\nrank 1=%s slot=%s\n' \
        "${hosts[0]}" "${cpus[0]}" "${hosts[1]}" "${cpus[1]}" >"$hosts_state/rankfile"
      hosts_job=("$launcher" -n 2 --host "${hosts[0]},${hosts[1]}"
                 --mca plm_rsh_agent "$hosts_state/ns_rsh" --mca oob_tcp_if_include a6link
                 --rankfile "$hosts_state/rankfile" --mca rmaps_rank_file_physical 1
                 --report-bindings)
      for assignment in "$@"; do hosts_job+=(-x "$assignment"); done
      ;;
    mpich)
      hosts_job=("$launcher" -n 2 -hosts "${hosts[0]},${hosts[1]}" -launcher ssh
                 -launcher-exec "$hosts_state/ns_rsh" -iface a6link)
      for assignment in "$@"; do hosts_job+=(-genv "${assignment%%=*}" "${assignment#*=}"); done
      ;;
  esac
}

host_prefix() {  # host_prefix H
  echo "nsenter -t ${holders[$1]} --net --uts --mount --ipc -- taskset -c ${cpus[$1]}"
}

on_host() {  # on_host H COMMAND...
  $(host_prefix "$1") "${@:2}"
}

link_bytes() {  # link_bytes H
  on_host "$1" awk '$1 == "a6link:" { print $2 + $10 }' /proc/net/dev
}

hosts_remove() {
  local pid holder left start
  # KILL cannot be ignored, but a busy machine takes a while to carry it out;
  # wait for the hosts to be empty, bounded, before the holders go.
  start=$SECONDS
  while :; do
    left=$(for holder in "${holders[@]}" $wire; do ns_members "$holder"; done)
    [ -n "$left" ] && [ $((SECONDS - start)) -lt 30 ] || break
    for pid in $left; do kill -9 "$pid" 2>/dev/null; done
    sleep 0.1
  done
  for pid in "${holders[@]}" $wire; do kill "$pid" 2>/dev/null; done
  for pid in "${holders[@]}" $wire; do wait "$pid" 2>/dev/null || true; done
  holders=() wire=""
  # The veth pair goes with the network namespaces; this is for a half-made one.
  ip link del "a6x$$" 2>/dev/null || true
  return 0
}
