# Sourced: where each launcher writes one rank's standard output and error,
# and the flags that ask it to. KIND is the launcher's, as
# scripts/lib/place.sh's launcher_kind tells it: openmpi (Open MPI's
# mpiexec over ORTE, 4.1 and before), prrte (Open MPI's over PRRTE, 5.0 on),
# mpich (Hydra's mpiexec) or slurm (srun); DIR is the job's output folder.

# per_rank_flags KIND DIR: the flags, one per line.
per_rank_flags() {
  case "$1" in
    openmpi) printf '%s\n' --output-filename "$2" ;;
    # (--output dir=DIR loses the standard output of a rank that writes to
    # both streams in 5.0.10.)
    prrte) printf '%s\n' --output "file=$2/rank" ;;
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
    prrte)
      # DIR/rank.JOB.RANK.out and .err, the rank padded like Open MPI 4's;
      # made only for a stream the rank wrote to.
      local ext=out path=$2/rank.$3.$4 candidate number
      [ "$4" = stderr ] && ext=err
      for candidate in "$2"/rank.*."$ext"; do
        number=${candidate%."$ext"} number=${number##*.}
        [ -f "$candidate" ] && [[ "$number" =~ ^[0-9]+$ ]] && [ "$((10#$number))" -eq "$3" ] && path=$candidate
      done
      echo "$path" ;;
    mpich | slurm) echo "$2/rank.$3.$4" ;;
    *) echo "per_rank.sh: unknown launcher kind $1" >&2; return 2 ;;
  esac
}
