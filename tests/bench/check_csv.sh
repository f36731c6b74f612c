#!/usr/bin/env bash
# Checks column_bench's CSV: the header, then exactly one row per method and
# order, with a positive median between min and max.
# usage: check_csv.sh FILE ORDER...
set -u
file=$1
shift
header="method,order,bytes,median_us,min_us,max_us,iterations,repetitions,noisy"
[ -f "$file" ] || { echo "FAIL: no CSV at $file"; exit 1; }
[ "$(head -n1 "$file")" = "$header" ] || { echo "FAIL: header is '$(head -n1 "$file")'"; exit 1; }
failures=0
for order in "$@"; do
  for method in vector-per-call vector pack manual contiguous; do
    rows=$(awk -F, -v m="$method" -v n="$order" '$1 == m && $2 == n' "$file")
    if [ "$(printf '%s\n' "$rows" | grep -c .)" -ne 1 ]; then
      echo "FAIL: expected one row for $method at order $order"
      failures=$((failures + 1))
      continue
    fi
    if ! awk -F, -v n="$order" '{ exit !($3 == 8 * n && $4 > 0 && $5 <= $4 && $4 <= $6 && $7 > 0 && ($9 == 0 || $9 == 1)) }' <<<"$rows"; then
      echo "FAIL: implausible row: $rows"
      failures=$((failures + 1))
    fi
  done
done
rows=$(($(wc -l <"$file") - 1))
[ "$rows" -eq $(( $# * 5 )) ] || { echo "FAIL: $rows rows for $# orders"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "CSV has one plausible row per method and order"
