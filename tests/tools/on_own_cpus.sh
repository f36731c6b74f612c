#!/usr/bin/env bash
# Runs a job on CPUs of this test's own and checks that its ranks stayed
# there: first under taskset on two of the CPUs this process may use (the
# last two), then on the second of those alone. A launcher that binds by
# the machine's own numbering puts a job of two ranks on CPUs 0 and 1,
# which the two may be, and a larger one on every CPU; on one CPU either
# shows, whichever CPUs the test was given.
# usage: on_own_cpus.sh --np N (--marks DIR | --header) -- COMMAND...
#   --marks DIR: every rank ran with the marking shim (tests/shims/
#     finalize_marks.cpp, A6_MARK_DIR=DIR), whose line "host H cpus LIST"
#     says where it ran entering MPI_Finalize
#   --header: the command's standard output holds the program's line
#     "# rank R: host H, CPUs LIST, ..." for each rank
# The command must succeed each time, and every one of the N ranks report
# CPUs inside the set it was given.
set -u
source "$(dirname "$0")/../../scripts/lib/place.sh"
np="" marks="" header=0
while [ $# -gt 0 ]; do
  case "$1" in
    --np) np=$2; shift 2 ;;
    --marks) marks=$2; shift 2 ;;
    --header) header=1; shift ;;
    --) shift; break ;;
    *) echo "on_own_cpus.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$np" ] || { [ -z "$marks" ] && [ "$header" -eq 0 ]; } || [ $# -eq 0 ]; then
  echo "on_own_cpus.sh: --np, --marks DIR or --header, and a command are required" >&2
  exit 2
fi
read -r -a cpus <<<"$(allowed_cpus)"
n=${#cpus[@]}
[ "$n" -ge 2 ] || { echo "SKIPPED: needs two CPUs, may run on $n"; exit 77; }
a=${cpus[$((n - 2))]} b=${cpus[$((n - 1))]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expand LIST: "0-2,5" as "0 1 2 5".
expand() {
  local range
  for range in ${1//,/ }; do
    if [ "${range#*-}" != "$range" ]; then seq -s ' ' "${range%-*}" "${range#*-}"; else echo "$range"; fi
  done | tr '\n' ' '
}

# Where each rank said it ran, one line "R LIST" per rank.
reported() {  # reported STDOUT_FILE
  if [ -n "$marks" ]; then
    local r
    for ((r = 0; r < np; r++)); do
      [ -f "$marks/finalize.$r.entered" ] &&
        sed -n "s/^host [^ ]* cpus \(.*\)$/$r \1/p" "$marks/finalize.$r.entered"
    done
  else
    sed -n 's/^# rank \([0-9]*\): host [^ ]*, CPUs \([0-9,-]*\), .*/\1 \2/p' "$1"
  fi
}

for set in "$a,$b" "$b"; do
  [ -n "$marks" ] && rm -f "$marks"/finalize.*
  echo "==> under taskset -c $set: $*"
  taskset -c "$set" "$@" >"$work/out" 2>&1
  rc=$?
  cat "$work/out"
  [ "$rc" -eq 0 ] || fail "the job under taskset -c $set ended with status $rc"
  declare -A given=()
  for cpu in $(expand "$set"); do given[$cpu]=1; done
  declare -A seen=()
  while read -r rank list; do
    [ -n "$rank" ] || continue
    seen[$rank]=1
    outside=()
    for cpu in $(expand "$list"); do [ -n "${given[$cpu]:-}" ] || outside+=("$cpu"); done
    if [ "${#outside[@]}" -gt 0 ]; then
      fail "under taskset -c $set rank $rank may run on CPUs $list: ${outside[*]} not given"
    else
      echo "under taskset -c $set rank $rank may run on CPUs $list"
    fi
  done < <(reported "$work/out")
  [ "${#seen[@]}" -eq "$np" ] || fail "under taskset -c $set ${#seen[@]} of $np ranks said where they ran"
  unset given seen
done
[ "$failures" -eq 0 ] || { echo "on_own_cpus.sh: $failures problem(s)"; exit 1; }
echo "on_own_cpus.sh: all $np ranks stayed on the CPUs given, $a,$b and then $b"
