# Sourced by whatever starts ranks on this machine for a measurement: the
# CPUs this process may run on (as taskset, a cgroup or a Slurm allocation
# gave them), and a launcher command line that puts each rank on one of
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

# place_ranks FLAVOR LAUNCHER N DIR: sets place_job to LAUNCHER's command
# line for N ranks, rank r bound to the r-th allowed CPU (FLAVOR openmpi: a
# rankfile in DIR; mpich: -bind-to user:), and place_cpus to those CPUs.
# Fails, with place_reason set, when fewer than N CPUs are allowed.
place_ranks() {
  local flavor=$1 launcher=$2 n=$3 dir=$4 r
  local -a cpus
  read -r -a cpus <<<"$(allowed_cpus)"
  if [ "${#cpus[@]}" -lt "$n" ]; then
    place_reason="$n ranks need a CPU each; this process may run on ${#cpus[@]} ($(allowed_cpus))"
    return 1
  fi
  place_cpus=("${cpus[@]:0:$n}")
  case "$flavor" in
    openmpi*)
      for ((r = 0; r < n; r++)); do echo "rank $r=$(hostname) slot=${cpus[$r]}"; done >"$dir/rankfile"
      place_job=("$launcher" -n "$n" --rankfile "$dir/rankfile" --mca rmaps_rank_file_physical 1) ;;
    mpich*)
      place_job=("$launcher" -n "$n" -bind-to "user:$(IFS=,; echo "${place_cpus[*]}")") ;;
    *) place_reason="no way known to bind the ranks of $flavor"; return 1 ;;
  esac
}
