# Sourced: test hosts of the project's own on this machine, two or more.
# Each host is a holder process in its own network, hostname, mount and IPC
# namespaces, with its own name, an /etc/hosts naming every host, its own
# /sys (UCX finds the host's network devices there), its own /dev/shm and
# SysV IPC, so that nothing but the network joins them: each host's a6link
# is one end of a veth pair whose other end is a port of one bridge, in a
# namespace of its own. Needs root.
#
# The hosts share this machine's CPUs, and each believes it has all of them:
# left alone, each library binds its host's rank to the first core, the same
# one on every host, where a rank that spins waiting lets the others run only
# at the scheduler's tick. So each host gets a CPU of its own, host H the
# H-th of those the caller may run on (round the list when there are fewer,
# and then hosts share a CPU): whatever runs on the host through on_host,
# host_prefix or ns_rsh runs there, and Open MPI, which would bind anyway, is
# given a rankfile naming that CPU.
#
#   hosts_make STATE [DELAY] [COUNT]
#                      make COUNT hosts (default 2), a6-host0 at 10.77.0.1,
#                      a6-host1 at 10.77.0.2 and so on; STATE is an empty
#                      folder for their files, ns_rsh among them. With DELAY
#                      (MS+JITTER, one way, as wirefilter takes it; two hosts
#                      only) the link runs through a "wire" namespace that
#                      delays every frame: each host's end on a bridge of its
#                      own with a tap, joined by vde_switch and wirefilter.
#                      Returns 77 with a reason where the machine cannot make
#                      them, 1 if a link does not come up.
#   on_host H CMD...   run CMD in host H, on its CPU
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
#                      host, rank H on host H, its daemons and ranks reaching
#                      each other over a6link, the variables set for every
#                      rank; into the array hosts_job, to which the caller
#                      adds its own options and the program. Run it in host 0.
#   hosts_strays       the processes still in any host, holders aside
#   hosts_remove       end every process in the hosts, the bridge and the
#                      wire, wait (30 s at most) until they are gone, then end
#                      the holders, and with them the namespaces and links;
#                      fails, naming them, if any process outlived the wait
#
# ns_rsh is the remote shell a launcher uses in place of ssh: it skips ssh's
# options and runs the command line in the named host. Like ssh it joins its
# arguments with spaces and has a shell run the result, which is what the
# launchers quote their remote command lines for.

hosts=() addrs=() holders=() cpus=()
bridge="" wire=""
hosts_state=""
hosts_reason=""

hosts_make() {  # hosts_make STATE [DELAY] [COUNT]
  hosts_state=$1
  local delay=${2:-} count=${3:-2} h tool
  for tool in ip unshare nsenter; do
    command -v "$tool" >/dev/null || { hosts_reason="$tool is not installed"; return 77; }
  done
  if [ -n "$delay" ] && [ "$count" -ne 2 ]; then
    echo "hosts_make: a delayed link joins two hosts, not $count" >&2
    return 1
  fi
  chmod 755 "$hosts_state"
  local allowed
  read -r -a allowed <<<"$(allowed_cpus)"
  hosts=() addrs=() holders=() cpus=()
  for ((h = 0; h < count; h++)); do
    hosts[$h]=a6-host$h
    addrs[$h]=10.77.$((h / 250)).$((h % 250 + 1))
    cpus[$h]=${allowed[$((h % ${#allowed[@]}))]}
    echo "${cpus[$h]}" >"$hosts_state/${hosts[$h]}.cpu"
  done
  {
    echo "127.0.0.1 localhost"
    for ((h = 0; h < count; h++)); do echo "${addrs[$h]} ${hosts[$h]}"; done
  } >"$hosts_state/hosts"
  # Remounting /sys hides the cgroup tree, without which slurmd will not
  # start: it is set aside first and put back on the new /sys.
  for ((h = 0; h < count; h++)); do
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
    holders[$h]=$!
    echo "${holders[$h]}" >"$hosts_state/${hosts[$h]}.pid"
  done
  for ((h = 0; h < count; h++)); do
    for _ in $(seq 300); do [ -e "$hosts_state/ready.$h" ] && break; sleep 0.1; done
    if [ ! -e "$hosts_state/ready.$h" ]; then
      hosts_reason="cannot make namespaces: $(cat "$hosts_state/holder.$h.log")"
      return 77
    fi
  done

  if [ -n "$delay" ]; then
    wire_make "$delay" || return $?
    on_host 0 ip link set "a6x$$" name a6link
    on_host 1 ip link set "a6y$$" name a6link
  else
    bridge_make || return $?
  fi
  for ((h = 0; h < count; h++)); do
    on_host "$h" ip addr add "${addrs[$h]}/16" dev a6link
    on_host "$h" ip link set a6link up
    on_host "$h" ip link set lo up
  done
  for ((h = 0; h < count; h++)); do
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

# The bridge: a6br in a network namespace of its own, a port hN for each
# host, the other end of which is made straight in host N as its a6link, so
# that no link of the tests ever appears in this machine's own namespace.
bridge_make() {
  local h
  unshare --net -- sleep 3600 </dev/null >/dev/null 2>&1 &
  bridge=$!
  for _ in $(seq 300); do
    [ "$(readlink /proc/$bridge/ns/net)" != "$(readlink /proc/$$/ns/net)" ] && break
    sleep 0.1
  done
  if ! on_bridge ip link add a6br type bridge 2>"$hosts_state/bridge.log"; then
    hosts_reason="cannot make a bridge: $(cat "$hosts_state/bridge.log")"
    return 77
  fi
  on_bridge ip link set a6br up
  for ((h = 0; h < ${#hosts[@]}; h++)); do
    if ! on_bridge ip link add "h$h" type veth peer name a6link netns "${holders[$h]}" \
         2>"$hosts_state/veth.log"; then
      hosts_reason="cannot make a veth pair: $(cat "$hosts_state/veth.log")"
      return 77
    fi
    on_bridge ip link set "h$h" master a6br up
  done
}

on_bridge() { nsenter -t "$bridge" --net -- "$@"; }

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

# allowed_cpus: the CPUs this process may run on.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/place.sh"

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

# The processes in the network namespaces of the given processes, those
# themselves aside: one pass over /proc, whatever the number of hosts.
ns_members() {  # ns_members PID...
  local namespaces pid
  namespaces=$(for pid in "$@"; do readlink "/proc/$pid/ns/net"; done |
               grep -vxF "$(readlink /proc/$$/ns/net)")
  # Never this machine's own namespace (a holder that is gone, its PID reused).
  [ -n "$namespaces" ] || return 0
  find /proc/[0-9]*/ns/net -maxdepth 0 -printf '%p %l\n' 2>/dev/null |
    awk -v namespaces="$namespaces" -v aside="$*" '
      BEGIN {
        n = split(namespaces, list, "\n"); for (i = 1; i <= n; i++) wanted[list[i]] = 1
        n = split(aside, list, " "); for (i = 1; i <= n; i++) skip[list[i]] = 1
      }
      { split($1, path, "/"); if (($2 in wanted) && !(path[3] in skip)) print path[3] }'
  return 0
}

hosts_strays() { ns_members "${holders[@]}"; }

hosts_launcher() {  # hosts_launcher openmpi|mpich LAUNCHER [VAR=VALUE]...
  local flavor=$1 launcher=$2 assignment h list kind
  local -a placed
  shift 2
  list=$(IFS=,; echo "${hosts[*]}")
  case "$flavor" in
    openmpi)
      # The rankfile in the form this launcher's kind reads (place.sh).
      kind=$(launcher_kind "$launcher")
      for ((h = 0; h < ${#hosts[@]}; h++)); do
        echo "rank $h=${hosts[$h]} slot=$(rankfile_slot "$kind" "${cpus[$h]}")"
      done >"$hosts_state/rankfile"
      mapfile -t placed < <(rankfile_flags "$kind" "$hosts_state/rankfile")
      hosts_job=("$launcher" -n "${#hosts[@]}" --host "$list"
                 --mca plm_rsh_agent "$hosts_state/ns_rsh" --mca oob_tcp_if_include a6link
                 "${placed[@]}" --report-bindings)
      for assignment in "$@"; do hosts_job+=(-x "$assignment"); done
      ;;
    mpich)
      # A host named once holds one rank: rank H runs on host H.
      hosts_job=("$launcher" -n "${#hosts[@]}" -hosts "$list" -launcher ssh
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
  local pid left start
  # KILL cannot be ignored, but a busy machine takes a while to carry it out;
  # wait for the hosts to be empty, bounded, before the holders go. What is
  # still there then is named, and the call fails.
  start=$SECONDS
  while :; do
    left=$(ns_members "${holders[@]}" $bridge $wire)
    [ -n "$left" ] && [ $((SECONDS - start)) -lt 30 ] || break
    for pid in $left; do kill -9 "$pid" 2>/dev/null; done
    sleep 0.1
  done
  for pid in $left; do
    echo "hosts_remove: still in a test host after 30 s: $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
  done
  for pid in "${holders[@]}" $bridge $wire; do kill "$pid" 2>/dev/null; done
  for pid in "${holders[@]}" $bridge $wire; do wait "$pid" 2>/dev/null || true; done
  holders=() bridge="" wire=""
  # The links go with the network namespaces; this is for a half-made wire.
  ip link del "a6x$$" 2>/dev/null || true
  ip link del "a6y$$" 2>/dev/null || true
  [ -z "$left" ]
}
