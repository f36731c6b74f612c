#!/usr/bin/env bash
# scripts/bench-pairs.sh on two runs of two presets made for the purpose:
# each verdict (slower, faster, level, no) from the pairs' ratios, the
# medians and the range; a figure in one pair only; --only and --value;
# halo_bench's blocks of three dimensions, schemes, and the cases it did
# not time left out; a CSV without a column it reads refused (status 2).
# usage: bench_pairs.sh SCRIPTS_DIR
set -uo pipefail
pairs=$1/bench-pairs.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
has() {  # has OUTPUT LINE
  grep -qxF -- "$2" <<<"$1" || fail "no line '$2' in:"$'\n'"$1"
}

# column_bench: run, rows, cols, quantity, median; the preamble as it writes it.
column_csv() {  # column_csv FILE (ROWS COLS QUANTITY MEDIAN)...
  local file=$1
  shift
  { echo "# program: column_bench"
    echo "# library: Lib $(basename "$file" .csv), the rest"
    echo "run,rows,cols,bytes,quantity,median,min,max,noisy"
    while [ $# -gt 0 ]; do echo "1,$1,$2,0,$3,$4,$4,$4,0"; shift 4; done; } >"$file"
}
mkdir -p "$work/r1" "$work/r2"
column_csv "$work/r1/a.csv" 3 3 vector 1.0 3 3 pack 2.0 3 3 manual 1.0 3 3 vector/pack 0.5 8 8 vector 4.0
column_csv "$work/r1/b.csv" 3 3 vector 2.0 3 3 pack 1.0 3 3 manual 1.01 3 3 vector/pack 2.0 8 8 vector 4.8
column_csv "$work/r2/a.csv" 3 3 vector 3.0 3 3 pack 2.0 3 3 manual 2.0 3 3 vector/pack 0.5
column_csv "$work/r2/b.csv" 3 3 vector 9.0 3 3 pack 0.5 3 3 manual 1.98 3 3 vector/pack 0.4

out=$("$pairs" column a b "$work/r1" "$work/r2")
has "$out" "# Lib a (a.csv)"
has "$out" "| shape | quantity | a | b | b/a | range | every pair |"
has "$out" "| 3x3 | vector | 2 | 5.5 | 2.50 | 2.00-3.00 | slower |"
has "$out" "| 3x3 | pack | 2 | 0.75 | 0.38 | 0.25-0.50 | faster |"
has "$out" "| 3x3 | manual | 1.5 | 1.5 | 1.00 | 0.99-1.01 | level |"
has "$out" "| 3x3 | vector/pack | 0.5 | 1.2 | 2.40 | 0.80-4.00 | no |"
has "$out" "| 8x8 | vector | 4 | 4.8 | 1.20 | 1.20-1.20 | slower (1 of 2) |"
out=$("$pairs" column a b "$work/r1" "$work/r2" --only '^3x3 (pack|manual)$')
[ "$(grep -c '^| [0-9]' <<<"$out")" -eq 2 ] || fail "--only kept other figures:"$'\n'"$out"
has "$out" "| 3x3 | pack | 2 | 0.75 | 0.38 | 0.25-0.50 | faster |"
out=$("$pairs" column a b "$work/r1" "$work/r2" --value max)
has "$out" "| 3x3 | vector | 2 | 5.5 | 2.50 | 2.00-3.00 | slower |"

# halo_bench: a 3-D block, both schemes, a case the check found wrong, a
# ratio empty where the mode has no lower bound.
halo_csv() {  # halo_csv FILE (SCHEME MODE DESCRIPTION STATUS STEP VS_LIMIT)...
  local file=$1
  shift
  { echo "# program: halo_bench"
    echo "# library: Lib $(basename "$file" .csv)"
    echo "run,rows,cols,planes,scheme,mode,description,status,step_us,vs_limit"
    while [ $# -gt 0 ]; do echo "1,16,16,16,$1,$2,$3,$4,$5,$6"; shift 6; done; } >"$file"
}
mkdir -p "$work/h1"
halo_csv "$work/h1/halo-a-np2-3d.csv" phases sendrecv vector timed 10 2.0 direct sendrecv vector timed 20 1.5 \
  phases ineighbor vector wrong 5 1.0 phases put-fence vector timed 100 ""
halo_csv "$work/h1/halo-b-np2-3d.csv" phases sendrecv vector timed 5 1.0 direct sendrecv vector timed 20 1.5 \
  phases ineighbor vector wrong 50 1.0 phases put-fence vector timed 50 ""
out=$("$pairs" halo a b "$work/h1")
has "$out" "| block | scheme | mode | description | a | b | b/a | range | every pair |"
has "$out" "| 16x16x16 | phases | sendrecv | vector | 10 | 5 | 0.50 | 0.50-0.50 | faster |"
has "$out" "| 16x16x16 | direct | sendrecv | vector | 20 | 20 | 1.00 | 1.00-1.00 | level |"
has "$out" "| 16x16x16 | phases | put-fence | vector | 100 | 50 | 0.50 | 0.50-0.50 | faster |"
grep -q ineighbor <<<"$out" && fail "a case the check found wrong was compared:"$'\n'"$out"
out=$("$pairs" halo a b "$work/h1" --value vs_limit)
has "$out" "| 16x16x16 | direct | sendrecv | vector | 1.5 | 1.5 | 1.00 | 1.00-1.00 | level |"
grep -q put-fence <<<"$out" && fail "a figure with no x/limit was compared:"$'\n'"$out"

"$pairs" halo a b "$work/h1" --value nosuch >"$work/out" 2>&1
status=$?
[ "$status" -eq 2 ] || fail "a column no CSV has: status $status, not 2"
grep -q "has no column nosuch" "$work/out" || fail "a column no CSV has, said: $(cat "$work/out")"
grep -q '^| 16x16x16' "$work/out" && fail "a column no CSV has, and still a table: $(cat "$work/out")"
"$pairs" column a b "$work/h1" >"$work/out" 2>&1
[ $? -ne 0 ] || fail "a folder without the presets' CSVs was taken"

[ "$failures" -eq 0 ] || exit 1
echo "bench-pairs.sh: verdicts, medians, ranges, filters and refusals as expected"
