#!/bin/bash
# Runs a6_send_column as a 2-process Slurm job.
#
#   sbatch scripts/slurm/a6_send_column.sbatch [srun options] BINARY
#
# e.g., one output file per rank:
#   sbatch scripts/slurm/a6_send_column.sbatch --output 'a6.%j.rank%t.out' \
#          build/openmpi/app/a6_send_column
#
# srun needs the process-management plugin of the MPI library that BINARY
# was built against: pmix for Open MPI, pmi2 for MPICH. The wrong one does not
# fail loudly: each rank starts as a job of its own. It is picked here by
# what the MPI library BINARY links says it is (its own name inside it), not
# by the library's file name, which is libmpi.so for both in some builds;
# A6_SRUN_MPI=plugin overrides the choice.
#SBATCH --job-name=a6_send_column
#SBATCH --ntasks=2
#SBATCH --time=00:05:00
set -eu
[ $# -gt 0 ] || { echo "usage: sbatch a6_send_column.sbatch [srun options] BINARY" >&2; exit 2; }
binary=${!#}
mpi=${A6_SRUN_MPI:-}
if [ -z "$mpi" ]; then
  for library in $(ldd "$binary" | awk '$1 ~ /^libmpi/ && $3 ~ /^\// { print $3 }'); do
    if grep -aq 'Open MPI' "$library"; then
      mpi=pmix
    elif grep -aq 'MPICH' "$library"; then
      mpi=pmi2
    fi
    [ -z "$mpi" ] || break
  done
  [ -n "$mpi" ] || { echo "a6_send_column.sbatch: $binary links no MPI library I know; set A6_SRUN_MPI" >&2; exit 2; }
fi
exec srun --mpi="$mpi" "$@"
