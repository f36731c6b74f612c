#!/usr/bin/env bash
# Runs a rank on one CPU, the lowest its launcher may run on, whatever the
# launcher bound it to: every rank of a job started through it shares that
# core. For the test of what column_bench says of a shared core.
# usage (as a launcher's per-rank wrapper): one_core.sh PROGRAM ARGS...
list=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' "/proc/$PPID/status")
first=${list%%[,-]*}
exec taskset -c "${first:-0}" "$@"
