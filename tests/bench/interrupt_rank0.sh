#!/usr/bin/env bash
# Wraps one rank of a job: rank 0 (as either launcher numbers it) gets
# SIGNAL as soon as its standard output has a line matching PATTERN (an
# extended regex: the run is under way, a table already out), as a Ctrl-C
# or a batch system's SIGTERM would reach it, and ends with the status its
# program gives; every other rank runs as it is. Waiting for the line, not
# for a time, holds on a slow build or a loaded machine alike; the test's
# own time limit ends a run that never prints it.
# usage: interrupt_rank0.sh PATTERN SIGNAL -- COMMAND [ARG]...
set -u
pattern=$1 signal=$2
shift 3
rank=${OMPI_COMM_WORLD_RANK:-${PMI_RANK:-0}}
[ "$rank" -eq 0 ] || exec "$@"
seen=$(mktemp)
trap 'rm -f "$seen"' EXIT
"$@" > >(tee "$seen") &
program=$!
until grep -Eq -- "$pattern" "$seen"; do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
kill -s "$signal" "$program" 2>/dev/null
wait "$program"
status=$?
wait
exit "$status"
