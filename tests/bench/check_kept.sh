#!/usr/bin/env bash
# A benchmark's CSV from a previous run must be left byte for byte as it was
# by a run cut short, and nothing written beside it must be left over.
# usage: check_kept.sh --before CSV   (writes the previous run's file)
#        check_kept.sh CSV
set -u
old='# program: an earlier run
run,rows,cols
1,2,3'
if [ "$1" = --before ]; then
  mkdir -p "$(dirname "$2")" && rm -f "$2".writing.* && printf '%s\n' "$old" >"$2"
  exit
fi
[ "$(cat "$1" 2>&1)" = "$old" ] || { echo "FAIL: the previous CSV was not left as it was: $(head -c 200 "$1" 2>&1)"; exit 1; }
left=$(ls "$1".writing.* 2>/dev/null)
[ -z "$left" ] || { echo "FAIL: left beside it: $left"; exit 1; }
echo "the previous CSV left as it was, nothing beside it"
