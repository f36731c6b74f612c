# Sourced: where each launcher writes one rank's standard output and error,
# and the flags that ask it to. KIND is openmpi (mpiexec.openmpi), mpich
# (mpiexec.mpich) or slurm (srun); DIR is the job's output folder.

# per_rank_flags KIND DIR: the flags, one per line.
per_rank_flags() {
  case "$1" in
    openmpi) printf '%s\n' --output-filename "$2" ;;
    mpich) printf '%s\n' -outfile-pattern "$2/rank.%r.stdout" -errfile-pattern "$2/rank.%r.stderr" ;;
    slurm) printf '%s\n' --output "$2/rank.%t.stdout" --error "$2/rank.%t.stderr" ;;
    *) echo "per_rank.sh: unknown launcher kind $1" >&2; return 2 ;;
  esac
}

# per_rank_file KIND DIR RANK stdout|stderr: the file those flags make.
per_rank_file() {
  case "$1" in
    openmpi)
      # Open MPI pads the rank with zeros to the width of the largest one.
      local dir candidate
      dir="$2/1/rank.$3"
      for candidate in "$2"/1/rank.*; do
        [ -d "$candidate" ] && [ "$((10#${candidate##*.}))" -eq "$3" ] && dir=$candidate
      done
      echo "$dir/$4" ;;
    mpich | slurm) echo "$2/rank.$3.$4" ;;
    *) echo "per_rank.sh: unknown launcher kind $1" >&2; return 2 ;;
  esac
}
