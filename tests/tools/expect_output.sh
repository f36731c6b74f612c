#!/usr/bin/env bash
# Runs a program and compares its whole standard output with a file, byte for
# byte; with --tail N only the last N lines are compared.
# usage: expect_output.sh [--tail N] EXPECTED -- COMMAND...
set -u
usage() { echo "usage: expect_output.sh [--tail N] EXPECTED -- COMMAND..." >&2; exit 2; }
tail_lines=""
if [ "${1:-}" = "--tail" ]; then
  [ $# -ge 2 ] || usage
  tail_lines=$2
  shift 2
fi
[ $# -ge 1 ] || usage
expected=$1
shift
[ "${1:-}" = "--" ] && shift
[ $# -ge 1 ] || usage

actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$@" >"$actual"
rc=$?
if [ -n "$tail_lines" ]; then
  tail -n "$tail_lines" "$actual" >"$actual.tail" && mv "$actual.tail" "$actual"
fi
if ! cmp -s "$expected" "$actual"; then
  echo "FAIL: standard output of $1 differs from $expected:"
  diff -u --label expected --label actual "$expected" "$actual"
  exit 1
fi
if [ "$rc" -ne 0 ]; then
  echo "FAIL: $1 exited with status $rc"
  exit 1
fi
echo "output matches $expected"
