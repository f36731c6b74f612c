#!/bin/sh
# Runs COMMAND with an address-space limit of BYTES if this process is rank
# RANK of the job (as Open MPI's and MPICH's launchers number it), unlimited
# otherwise.
# usage: limit_rank.sh RANK BYTES -- COMMAND...
rank=$1 bytes=$2
shift 2
[ "$1" = "--" ] && shift
if [ "${OMPI_COMM_WORLD_RANK:-${PMI_RANK:-}}" = "$rank" ]; then
  exec prlimit --as="$bytes" -- "$@"
fi
exec "$@"
