#!/usr/bin/env bash
# Wraps one rank of a job: rank 0 (as either launcher numbers it) gets
# SIGNAL once SECONDS have passed, as a Ctrl-C or a batch system's SIGTERM
# would reach it, and ends with the status its program gives; every other
# rank runs as it is.
# usage: interrupt_rank0.sh SECONDS SIGNAL -- COMMAND [ARG]...
set -u
seconds=$1 signal=$2
shift 3
rank=${OMPI_COMM_WORLD_RANK:-${PMI_RANK:-0}}
[ "$rank" -eq 0 ] || exec "$@"
exec timeout --preserve-status -s "$signal" "$seconds" "$@"
