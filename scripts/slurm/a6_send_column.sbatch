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
# fail loudly: each rank starts as a job of its own. It is picked here from
# the library BINARY links; A6_SRUN_MPI=plugin overrides the choice.
#SBATCH --job-name=a6_send_column
#SBATCH --ntasks=2
#SBATCH --time=00:05:00
set -eu
[ $# -gt 0 ] || { echo "usage: sbatch a6_send_column.sbatch [srun options] BINARY" >&2; exit 2; }
binary=${!#}
mpi=${A6_SRUN_MPI:-}
if [ -z "$mpi" ]; then
  libraries=$(ldd "$binary")
  case "$libraries" in
    *libmpich.so*) mpi=pmi2 ;;
    *libmpi.so*) mpi=pmix ;;
    *) echo "a6_send_column.sbatch: $binary links no MPI library I know; set A6_SRUN_MPI" >&2; exit 2 ;;
  esac
fi
exec srun --mpi="$mpi" "$@"
