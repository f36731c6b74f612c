# What the limit plot (limit.gp) draws, from halo_bench's CSV: run 1's timed
# exchanges with an x/limit (vs_limit), read by the header's names:
# awk -F, -v what=WHAT [-v mode=M -v line=DESCRIPTION:SCHEME] \
#   -f ../common/csv.awk -f plot_limit.awk CSV
#   modes, schemes, sizes: the modes, schemes and halo sizes that have a
#     point, each once, in the CSV's order, on one line;
#   lines: mode's lines, each "description:scheme:place", the place the
#     description's among all of them, so that a description keeps its
#     colour and point type in every panel;
#   points: a header line "halo_bytes x_limit", then mode's points on line
#     (DESCRIPTION:SCHEME), smallest halo first;
#   low, high: the smallest and largest x/limit;
#   runs: how many runs the CSV holds.
function drawn() {
  return col("run") == 1 && col("status") == "timed" && col("vs_limit") != "" &&
         col("mode") != "copy-only"
}
BEGIN { split(line, wanted, ":") }
!row() { next }
{ if (col("run") + 0 > runs) runs = col("run") + 0 }
!drawn() { next }
what == "modes" && !seen[col("mode")]++ { printf "%s ", col("mode") }
what == "schemes" && !seen[col("scheme")]++ { printf "%s ", col("scheme") }
what == "sizes" && !seen[col("halo_bytes")]++ { printf "%s ", col("halo_bytes") }
what == "lines" {
  if (!(col("description") in place)) place[col("description")] = ++places
  key = col("description") ":" col("scheme")
  if (col("mode") == mode && !seen[key]++) printf "%s:%d ", key, place[col("description")]
}
what == "points" && col("mode") == mode && col("description") == wanted[1] && col("scheme") == wanted[2] {
  bytes[++n] = col("halo_bytes") + 0; ratio[n] = col("vs_limit")
}
{
  v = col("vs_limit") + 0
  if (count++ == 0 || v < low) low = v
  if (v > high) high = v
}
END {
  if (what == "runs") print runs + 0
  if (what == "low") print low
  if (what == "high") print high
  if (what == "points") {
    print "halo_bytes x_limit"
    # Insertion sort by the halo's size: a handful of blocks.
    for (i = 2; i <= n; i++) {
      b = bytes[i]; r = ratio[i]
      for (j = i - 1; j >= 1 && bytes[j] > b; j--) { bytes[j + 1] = bytes[j]; ratio[j + 1] = ratio[j] }
      bytes[j + 1] = b; ratio[j + 1] = r
    }
    for (i = 1; i <= n; i++) print bytes[i], ratio[i]
  }
}
