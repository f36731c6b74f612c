# Sourced by whatever starts ranks on this machine: the CPUs this process
# may run on (as taskset, a cgroup or a Slurm allocation gave them), the
# launcher's flags that leave every rank of a job on all of them, and, for
# a measurement, a launcher command line that puts each rank on one of
# those CPUs of its own. Never cores 0, 1, ... of the machine: the
# launchers' own --bind-to core / -bind-to core numbers cores from 0
# whatever set they were started in, and on a shared machine those belong
# to someone else.

# The CPUs this process may run on, one word each, in order.
allowed_cpus() {
  local list range
  list=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
  for range in ${list//,/ }; do
    if [ "${range#*-}" != "$range" ]; then seq -s ' ' "${range%-*}" "${range#*-}"; else echo "$range"; fi
  done | tr '\n' ' '
}

# launcher_kind LAUNCHER: what the launcher is, read from its own
# --version text, never guessed from a version number: openmpi (Open MPI's
# mpiexec over ORTE, up to 4.1: "mpiexec (OpenRTE) 4.1.4"), prrte (Open
# MPI's mpiexec over PRRTE, from 5.0 on: "mpiexec (Open MPI) 5.0.10"),
# mpich (Hydra), slurm (srun) or unknown. The two Open MPI launchers take
# the same flags for binding and oversubscription, but write each rank's
# output elsewhere (tools/per_rank.sh).
launcher_kind() {
  local text
  if [ "$(basename "$1")" = srun ]; then
    echo slurm
    return
  fi
  text=$(timeout 20 "$1" --version 2>&1 </dev/null | head -n 5)
  case "$text" in
    *OpenRTE*) echo openmpi ;;
    *"(Open MPI)"* | *PRRTE* | *prterun*) echo prrte ;;
    *HYDRA* | *MPICH* | *MVAPICH* | *"Intel(R) MPI"*) echo mpich ;;
    "slurm "*) echo slurm ;;
    *) echo unknown ;;
  esac
}

# unplaced_flags KIND: the launcher's flags, one per line, for a job no one
# places: every rank may run on every CPU this process may, as many ranks
# as asked for whatever the CPUs. KIND is launcher_kind's (openmpi, prrte,
# mpich, slurm; a preset's name will do). Open MPI's mpiexec binds by
# itself, whatever it was started in: a job of two ranks to the machine's
# cores 0 and 1, a larger one to a whole socket or the whole machine; and
# it refuses more ranks than cores. --bind-to none and --oversubscribe stop
# that on both its launchers (the MCA variables that do the same,
# OMPI_MCA_hwloc_base_binding_policy and OMPI_MCA_rmaps_base_oversubscribe,
# do nothing on PRRTE's). MPICH's mpiexec and this project's Slurm
# clusters bind nothing unasked.
unplaced_flags() {
  case "$1" in
    openmpi* | prrte) printf '%s\n' --bind-to none --oversubscribe ;;
    mpich* | slurm | unknown) ;;
    *) echo "place.sh: unknown launcher kind $1" >&2; return 2 ;;
  esac
}

# rankfile_slot KIND CPU: the slot a rankfile line names for the CPU the
# kernel numbers CPU. Open MPI 4's launcher reads physical numbers with
# rmaps_rank_file_physical set (rankfile_flags); PRRTE's reads hwloc's
# logical index of the hardware thread, which is the kernel's number only
# where hwloc orders them alike (hwloc-calc translates when it is there).
rankfile_slot() {
  local logical
  if [ "$1" = prrte ] && command -v hwloc-calc >/dev/null &&
     logical=$(hwloc-calc --whole-system --physical-input --logical-output -I pu "pu:$2" 2>/dev/null) &&
     [[ "$logical" =~ ^[0-9]+$ ]]; then
    echo "$logical"
  else
    echo "$2"
  fi
}

# rankfile_flags KIND FILE: the launcher's flags, one per line, that place
# rank r where line "rank r=HOST slot=S" of FILE says and bind it to that
# one CPU. ORTE's --rankfile binds to the slot given; PRRTE's rankfile
# mapper binds only when asked, and not at all beside --oversubscribe
# unless asked (a hardware thread each: the CPU itself, even where cores
# have more than one).
rankfile_flags() {
  case "$1" in
    openmpi*) printf '%s\n' --rankfile "$2" --mca rmaps_rank_file_physical 1 ;;
    prrte) printf '%s\n' --map-by "rankfile:file=$2:hwtcpus" --bind-to hwthread ;;
    *) echo "place.sh: no rankfile for the launcher kind $1" >&2; return 2 ;;
  esac
}

# place_ranks FLAVOR LAUNCHER N DIR: sets place_job to LAUNCHER's command
# line for N ranks, rank r bound to the r-th allowed CPU (FLAVOR openmpi, or
# a preset of it: a rankfile in DIR, in the form the launcher's kind reads;
# mpich: -bind-to user:), and place_cpus to those CPUs. Fails, with
# place_reason set, when fewer than N CPUs are allowed.
place_ranks() {
  local flavor=$1 launcher=$2 n=$3 dir=$4 r kind
  local -a cpus flags
  read -r -a cpus <<<"$(allowed_cpus)"
  if [ "${#cpus[@]}" -lt "$n" ]; then
    place_reason="$n ranks need a CPU each; this process may run on ${#cpus[@]} ($(allowed_cpus))"
    return 1
  fi
  place_cpus=("${cpus[@]:0:$n}")
  case "$flavor" in
    openmpi* | prrte)
      kind=$(launcher_kind "$launcher")
      if [ "$kind" != openmpi ] && [ "$kind" != prrte ]; then
        place_reason="$launcher is not an Open MPI launcher that answers --version (kind $kind)"
        return 1
      fi
      for ((r = 0; r < n; r++)); do
        echo "rank $r=$(hostname) slot=$(rankfile_slot "$kind" "${cpus[$r]}")"
      done >"$dir/rankfile"
      mapfile -t flags < <(rankfile_flags "$kind" "$dir/rankfile")
      place_job=("$launcher" -n "$n" "${flags[@]}") ;;
    mpich*)
      place_job=("$launcher" -n "$n" -bind-to "user:$(IFS=,; echo "${place_cpus[*]}")") ;;
    *) place_reason="no way known to bind the ranks of $flavor"; return 1 ;;
  esac
}

# reported_bindings KIND FILE: what the launcher's --report-bindings lines
# in FILE say, one line per rank: the rank and the one object it is bound
# to ("0 core:6"; ORTE: "MCW rank 0 bound to socket 0[core 6[hwt 0]]: ...";
# PRRTE: "Rank 0 bound to package[0][core:L6]", or hwt:L6, logical
# indexes). A rank bound to more than one object gives them all, joined by
# commas.
reported_bindings() {
  case "$1" in
    openmpi)
      sed -n 's/.*MCW rank \([0-9]*\) bound to \([^:]*\):.*/\1 \2/p' "$2" |
        while read -r rank objects; do
          echo "$rank $(grep -o 'core [0-9]*' <<<"$objects" | tr ' ' : | paste -sd,)"
        done ;;
    prrte)
      sed -n 's/.*\] Rank \([0-9]*\) bound to \(.*\)$/\1 \2/p' "$2" |
        while read -r rank objects; do
          echo "$rank $(grep -o '\(core\|hwt\):L[0-9]*' <<<"$objects" | sed 's/:L/:/' | paste -sd,)"
        done ;;
    *) echo "place.sh: no bindings report known for the launcher kind $1" >&2; return 2 ;;
  esac
}
