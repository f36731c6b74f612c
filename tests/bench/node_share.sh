#!/bin/sh
# Runs COMMAND with NODE_SHARE in its arguments replaced by a square block
# whose matrices take about 40% of the memory this machine has available
# (four ranks on it need 1.6 times that), under an address-space limit just
# below what one such block needs: a memory guard that counts the ranks on
# this machine refuses the block for the machine's memory, one that counted
# any other ranks (none here) would pass that check and be stopped by the
# address-space limit instead, in other words. Nothing so large is ever
# allocated.
# usage: node_share.sh -- COMMAND...
[ "$1" = "--" ] && shift
available=$(awk '$1 == "MemAvailable:" { print $2 * 1024 }' /proc/meminfo)
# A multiple of 2000, so that every rank works out the same side.
side=$(awk -v a="$available" 'BEGIN { s = int(sqrt(0.4 * a / 8) / 2000) * 2000; print (s < 2000 ? 2000 : s) }')
limit=$(awk -v s="$side" 'BEGIN { printf "%.0f", 0.9 * 8 * s * s }')
command=$1
shift
for arg in "$@"; do
  set -- "$@" "$(echo "$arg" | sed "s/NODE_SHARE/${side}x${side}/")"
  shift
done
exec prlimit --as="$limit" -- "$command" "$@"
