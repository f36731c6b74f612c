# Sourced: a Slurm cluster of the tests' own, started and stopped by them.
#
#   slurm_node NAME ADDR [PREFIX...]   declare a node before the start; PREFIX
#                                      is the command that enters its host
#                                      (nsenter ...), none for this machine
#   slurm_start DIR                    start munged, slurmctld on the first
#                                      node and a slurmd per node; returns once
#                                      every node is idle, exports SLURM_CONF
#   slurm_client CMD...                run a client (srun, sbatch, ...) on the
#                                      first node
#   slurm_stop                         cancel every job, wait for its steps to
#                                      end, stop the daemons by PID, check
#                                      that nothing is left, remove DIR;
#                                      returns 1 for a leak, 2 when all that
#                                      was left is Slurm's own deadlocked step
#                                      daemon (slurm_deadlocked)
#
# Everything lives in DIR: configuration, state, spool, logs, the munge key
# and socket. Daemons run in the foreground, each started directly so that
# $! is the daemon itself. No systemd and no cgroups: processes are tracked
# by /proc (proctrack/linuxproc) and tasks are not bound (task/none). As root,
# every node's slurmd gets a /dev/shm of its own, so whatever a killed job
# leaves there goes with it, and a TmpFS of its own, where the PMIx plugin
# keeps its per-step files (nodes sharing one collide).

slurm_names=() slurm_addrs=() slurm_prefixes=() slurm_pids=() slurm_dir=""

# Seconds between the TERM and the KILL that end a job's tasks.
slurm_kill_wait=2
# How long a step daemon may take to end its step once the job is gone: the
# KillWait above and a margin for a busy machine, where ending a step, its
# TERM, the wait and its KILL, takes seconds. One still running then leaked.
slurm_step_grace=$((slurm_kill_wait + 60))

slurm_node() {  # slurm_node NAME ADDR [PREFIX...]
  slurm_names+=("$1")
  slurm_addrs+=("$2")
  shift 2
  slurm_prefixes+=("$*")
}

slurm_log() { echo "slurm: $*"; }

# Clients run where the controller's address is reachable: on the first node.
slurm_client() { ${slurm_prefixes[0]} "$@"; }

# A free TCP port for slurmctld, and the next for slurmd: from a random
# even port in 16818-20816 up, so that clusters of suites run side by side on
# one machine do not race for the same first free one.
slurm_free_port() {
  local port=$((16818 + RANDOM % 2000 * 2))
  while slurm_client ss -Htln "sport = :$port or sport = :$((port + 1))" | grep -q .; do
    port=$((port + 2))
  done
  echo "$port"
}

slurm_write_conf() {
  local port=$1 i
  cat <<EOF
ClusterName=a6test
SlurmctldHost=${slurm_names[0]}(${slurm_addrs[0]})
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=$(id -un)
SlurmdUser=$(id -un)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$slurm_dir/munge/munge.socket.2
StateSaveLocation=$slurm_dir/state
SlurmdSpoolDir=$slurm_dir/spool/%n
SlurmctldPidFile=$slurm_dir/slurmctld.pid
SlurmdPidFile=$slurm_dir/slurmd.%n.pid
SlurmctldLogFile=$slurm_dir/log/slurmctld.log
SlurmdLogFile=$slurm_dir/log/slurmd.%n.log
TmpFS=$slurm_dir/tmp
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
MailProg=/bin/true
KillWait=$slurm_kill_wait
MinJobAge=2
InactiveLimit=0
PartitionName=a6 Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
  for i in "${!slurm_names[@]}"; do
    echo "NodeName=${slurm_names[$i]} NodeAddr=${slurm_addrs[$i]} CPUs=$(nproc) State=UNKNOWN"
  done
}

slurm_start() {  # slurm_start DIR
  slurm_dir=$1
  local i var
  # A job's own variables in the caller's environment would steer srun.
  for var in $(compgen -e | grep '^SLURM_'); do unset "$var"; done
  mkdir -p "$slurm_dir"/{munge,state,spool,tmp,log}
  for i in "${!slurm_names[@]}"; do mkdir -p "$slurm_dir/spool/${slurm_names[$i]}"; done
  chmod 755 "$slurm_dir" "$slurm_dir/munge"
  mungekey --create --keyfile="$slurm_dir/munge/munge.key" || return 1
  chmod 600 "$slurm_dir/munge/munge.key"

  munged --foreground --socket="$slurm_dir/munge/munge.socket.2" \
         --key-file="$slurm_dir/munge/munge.key" --pid-file="$slurm_dir/munge/munged.pid" \
         --seed-file="$slurm_dir/munge/seed" --log-file="$slurm_dir/log/munged.log" \
         </dev/null >"$slurm_dir/log/munged.out" 2>&1 &
  slurm_pids+=($!)
  for _ in $(seq 300); do [ -S "$slurm_dir/munge/munge.socket.2" ] && break; sleep 0.1; done
  if [ ! -S "$slurm_dir/munge/munge.socket.2" ]; then
    slurm_log "munged did not start within 30 s:"; cat "$slurm_dir/log/munged.out"
    return 1
  fi

  slurm_write_conf "$(slurm_free_port)" >"$slurm_dir/slurm.conf"
  export SLURM_CONF=$slurm_dir/slurm.conf

  ${slurm_prefixes[0]} slurmctld -D -f "$SLURM_CONF" </dev/null >"$slurm_dir/log/slurmctld.out" 2>&1 &
  slurm_pids+=($!)
  for i in "${!slurm_names[@]}"; do
    if [ "$(id -u)" -eq 0 ]; then
      ${slurm_prefixes[$i]} unshare --mount --propagation private -- sh -c \
        'mount -t tmpfs -o mode=1777 a6shm /dev/shm && mount -t tmpfs a6tmp "$0" && exec "$@"' \
        "$slurm_dir/tmp" slurmd -D -f "$SLURM_CONF" -N "${slurm_names[$i]}" \
        </dev/null >"$slurm_dir/log/slurmd.$i.out" 2>&1 &
    else
      ${slurm_prefixes[$i]} slurmd -D -f "$SLURM_CONF" -N "${slurm_names[$i]}" \
        </dev/null >"$slurm_dir/log/slurmd.$i.out" 2>&1 &
    fi
    slurm_pids+=($!)
  done

  # Ready: the controller answers and every node is idle.
  local start=$SECONDS
  while [ $((SECONDS - start)) -lt 60 ]; do
    if slurm_client scontrol ping 2>/dev/null | grep -q 'is UP' &&
       [ "$(slurm_client sinfo -h -N -o %t 2>/dev/null | grep -c '^idle$')" -eq "${#slurm_names[@]}" ]; then
      return 0
    fi
    sleep 0.1
  done
  slurm_log "the cluster did not become ready within 60 s:"
  slurm_client sinfo -N 2>&1
  tail -n 20 "$slurm_dir"/log/*
  return 1
}

# The step daemons of this cluster still running.
slurm_stepds() {
  local pid
  for pid in $(pgrep -f '^slurmstepd'); do
    if grep -qzF "SLURM_CONF=$SLURM_CONF" "/proc/$pid/environ" 2>/dev/null ||
       grep -qF "$slurm_dir" "/proc/$pid/cmdline" 2>/dev/null; then
      echo "$pid"
    fi
  done
}

# Slurm 22.05's step daemon can deadlock once the time limit has cancelled
# its step (seen with the PMIx plugin on a loaded machine): its tasks are
# gone, the node's log says the step was cancelled for its time limit, and
# it waits on a futex for ever. That one is Slurm's fault, told apart from a
# step daemon of ours still running, or anything else left behind.
slurm_deadlocked() {  # slurm_deadlocked PID
  local step
  step=$(tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | sed -n 's/^slurmstepd: \[\([0-9.]*\)\].*/\1/p')
  [ -n "$step" ] && [ -z "$(pgrep -P "$1")" ] &&
    grep -q "\[$step\] error: \*\*\* STEP $step ON .* CANCELLED AT .* DUE TO TIME LIMIT" \
      "$slurm_dir"/log/slurmd.*.log 2>/dev/null
}

# Waits up to SECONDS for every PID to end; prints those still there.
slurm_wait_gone() {  # slurm_wait_gone SECONDS PID...
  local bound=$1 start=$SECONDS pid alive
  shift
  while :; do
    alive=()
    for pid in "$@"; do kill -0 "$pid" 2>/dev/null && alive+=("$pid"); done
    [ "${#alive[@]}" -gt 0 ] && [ $((SECONDS - start)) -lt "$bound" ] || break
    sleep 0.2
  done
  [ "${#alive[@]}" -eq 0 ] || echo "${alive[@]}"
}

slurm_stop() {
  local pid left=0 start
  [ -n "$slurm_dir" ] || return 0
  # Killing slurmd would leave job steps running: cancel them first, wait
  # for the queue to empty and for the step daemons to end their steps.
  if slurm_client scancel --user "$(id -un)" 2>/dev/null; then
    start=$SECONDS
    while [ $((SECONDS - start)) -lt 60 ] && [ -n "$(slurm_client squeue -h -o %i 2>/dev/null)" ]; do
      sleep 0.2
    done
  fi
  # A step daemon ending its tasks gets the grace; one whose tasks are gone,
  # 10 s after the rest, is waited for no longer.
  start=$SECONDS
  local stepds idle=0
  while stepds=$(slurm_stepds) && [ -n "$stepds" ] && [ $((SECONDS - start)) -lt "$slurm_step_grace" ]; do
    local busy=0
    for pid in $stepds; do [ -n "$(pgrep -P "$pid")" ] && busy=1; done
    if [ "$busy" -eq 0 ]; then idle=$((idle + 1)); else idle=0; fi
    [ "$idle" -lt 50 ] || break
    sleep 0.2
  done
  for pid in "${slurm_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in $(slurm_wait_gone 30 "${slurm_pids[@]}"); do
    slurm_log "daemon $pid ignored TERM for 30 s; killing it"
    kill -9 "$pid" 2>/dev/null
    left=$((left + 1))
  done
  for pid in "${slurm_pids[@]}"; do wait "$pid" 2>/dev/null; done
  # A step daemon of this cluster still running now is a leak, but for
  # Slurm's own deadlock: say what it and its tasks were doing, and what the
  # node's log says of the step.
  local deadlocked=0
  for pid in $(slurm_stepds); do
    if slurm_deadlocked "$pid"; then
      slurm_log "slurmstepd $pid deadlocked after the time limit cancelled its step, its tasks gone: Slurm's own fault (see docs/launchers.md); killing it"
      deadlocked=$((deadlocked + 1))
    else
      slurm_log "slurmstepd $pid outlived its cluster; killing it"
      left=$((left + 1))
    fi
    ps -o pid,ppid,stat,wchan:24,etime,cmd -p "$pid" --ppid "$pid" 2>/dev/null | sed 's/^/    /'
    kill -9 "$pid" 2>/dev/null
  done
  if [ $((left + deadlocked)) -gt 0 ]; then
    tail -n 30 "$slurm_dir"/log/slurmd.*.log 2>/dev/null | sed 's/^/    /'
  fi
  rm -rf "$slurm_dir"
  if [ -e "$slurm_dir" ]; then
    slurm_log "could not remove $slurm_dir"
    left=$((left + 1))
  fi
  slurm_dir=""
  [ "$left" -eq 0 ] || return 1
  [ "$deadlocked" -eq 0 ] || return 2
}
