#!/usr/bin/env bash
# Draws halo_bench's two plots from a CSV it wrote, as scripts/halo-bench.sh
# does: the heat map (bench/halo/plot.gp) and the distance from the limit
# (bench/halo/limit.gp). Each must draw without a word from gnuplot on
# standard error (an error, or a warning such as a line with no point) and
# write a PNG image of one panel per block and scheme, or per mode with a
# lower bound (one that says so where none has), as the CSV has them. The
# heat map's panels of one block share one scale: each cell is the case's
# step over the fastest correct case of the block in either scheme, the
# CSV's figures.
# usage: check_plots.sh CSV OUTDIR
set -u
csv=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") out=$2
here=$(cd "$(dirname "$0")/../../bench/halo" && pwd)
source "$(dirname "$0")/csv_preamble.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
mkdir -p "$out"
blocks=$(awk -F, "$csv_awk"'col("run") == 1 && !seen[blockKey()]++' "$csv" | wc -l)
modes=$(awk -F, "$csv_awk"'
  col("run") == 1 && col("status") == "timed" && col("vs_limit") != "" && !seen[col("mode")]++' "$csv" | wc -l)
for plot in plot:$blocks limit:$modes; do
  name=${plot%:*} panels=${plot#*:}
  png=$out/$name.png
  rm -f "$png"
  errors=$(cd "$out" && gnuplot -e "csv='$csv'; png='$png'; name='(test)'; dir='$here'" "$here/$name.gp" 2>&1 >/dev/null)
  [ -z "$errors" ] || fail "$name.gp said: $(head -n 3 <<<"$errors")"
  [ "$(head -c 8 "$png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    { fail "$name.gp wrote no PNG image at $png"; continue; }
  # The image's height, from its header, follows from the panel count.
  height=$(od -An -j 20 -N 4 -tu1 "$png" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  case "$name" in
    plot) want=$((400 * panels + 80)) ;;
    # No mode with a lower bound: one panel that says so.
    limit) if [ "$panels" -eq 0 ]; then want=300; else
             columns=$((panels < 3 ? panels : 3)); want=$((320 * ((panels + columns - 1) / columns) + 120)); fi ;;
  esac
  [ "$height" -eq "$want" ] || fail "$name.gp drew an image $height pixels high, not $want for $panels panels"
done
# Each panel's cells against the CSV: the block's fastest correct case over
# both schemes (not a lower bound, nor the copies without MPI) is 1.
for panel in $(awk -F, "$csv_awk"'col("run") == 1 && !seen[blockKey()]++ { print blockKey() }' "$csv"); do
  cells() {
    awk -F, -v block="$panel" -v what="$1" -f "$here/../common/csv.awk" -f "$here/plot_cells.awk" "$csv"
  }
  problems=$(awk -F, -v panel="$panel" -v cells="$(cells cells | tail -n +2)" -v xtics="$(cells xtics)" \
                 -v ytics="$(cells ytics)" "$csv_awk"'
    function names(tics, into,   n, k, parts, f) {
      gsub(/^\(|\)$/, "", tics); n = split(tics, parts, ", ")
      for (k = 1; k <= n; k++) { split(parts[k], f, " "); gsub(/"/, "", f[1]); into[f[2]] = f[1] }
    }
    BEGIN { base = panel; sub(/\/direct$/, "", base); scheme = panel ~ /\/direct$/ ? "direct" : "phases" }
    col("run") == 1 && col("block") == base {
      timed = col("status") == "timed"
      if (timed && col("description") != "contiguous" && col("mode") != "copy-only" &&
          (least == "" || col("step_us") + 0 < least)) least = col("step_us") + 0
      if (col("scheme") == scheme) step[col("mode") " " col("description")] = timed ? col("step_us") : ""
    }
    END {
      names(xtics, xname); names(ytics, yname)
      n = split(cells, lines, "\n")
      for (i = 1; i <= n; i++) {
        split(lines[i], f, " "); key = yname[f[2]] " " xname[f[1]]
        if (!(key in step)) { print panel ": a cell for " key ", which the CSV has not"; continue }
        want = step[key] == "" ? 0 : sprintf("%.3f", step[key] / least)
        if (f[3] != want) print panel " " key ": cell " f[3] ", the CSV'"'"'s step over the block'"'"'s fastest " want
      }
      if (n == 0) print panel ": no cell"
    }' "$csv")
  [ -z "$problems" ] || while IFS= read -r line; do fail "$line"; done <<<"$problems"
done
[ "$failures" -eq 0 ] || exit 1
echo "both plots drawn: $blocks panels of blocks and schemes, $modes of modes, each block's panels on its fastest case's scale"
