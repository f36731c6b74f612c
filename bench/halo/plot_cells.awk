# The cells of one block's heat map from halo_bench's CSV, for plot.gp:
# awk -F, -v block=RxC|AxBxC[/direct] -v what=cells|xtics|ytics|fastest|blocks|runs \
#   -f ../common/csv.awk -f plot_cells.awk CSV
# cells: a header line "x y ratio label", then one such line per cell, x
# the description's place, y the mode's, ratio the step over the fastest timed case of the block in any scheme
# (0 where not timed), label the ratio or why the case was not timed
# (WRONG, not run); so every panel of one block shares one scale, the
# block's fastest case 1.00;
# xtics, ytics: gnuplot tic lists naming the descriptions and the modes;
# fastest: the block's fastest case, its scheme and step, and this panel's
# own best where it is another scheme's, for the panel's title.
# what=blocks: the blocks of run 1 as the panels name them (blockKey), one
# line; runs: how many runs the CSV holds.
# Neither the lower bound (contiguous) nor the copies without MPI
# (copy-only) is an exchange to be fastest.
function exchange() {
  return col("status") == "timed" && col("description") != "contiguous" && col("mode") != "copy-only"
}
BEGIN { base = block; sub(/\/direct$/, "", base) }
!row() { next }
what == "blocks" { if (col("run") == 1 && !seen[blockKey()]++) printf "%s ", blockKey(); next }
what == "runs" { if (col("run") + 0 > runs) runs = col("run") + 0; next }
col("run") == 1 && col("block") == base && exchange() && (fastest == "" || col("step_us") + 0 < fastest) {
  fastest = col("step_us") + 0
  which = col("mode") " " col("description") (col("scheme") == "direct" ? " directly" : " by phases")
}
col("run") == 1 && col("mode") != "copy-only" && blockKey() == block {
  m = col("mode"); d = col("description")
  if (!(d in x)) { x[d] = nx++; xname[nx - 1] = d }
  if (!(m in y)) { y[m] = ny++; yname[ny - 1] = m }
  n++
  cx[n] = x[d]; cy[n] = y[m]; status[n] = col("status"); step[n] = col("step_us")
  if (exchange() && (own == "" || col("step_us") + 0 < own)) { own = col("step_us") + 0; ownWhich = m " " d }
}
END {
  if (what == "blocks") exit
  if (what == "runs") { print runs + 0; exit }
  if (what == "fastest") {
    if (fastest == "") printf "no case timed"
    else if (own == "") printf "1.00 = %s, %.2f us a step; none timed here", which, fastest
    else if (own == fastest) printf "1.00 = %s, %.2f us a step, the block's fastest", which, fastest
    else printf "1.00 = the block's fastest, %s, %.2f us a step; here at best %.2f (%s)", which, fastest, own / fastest, ownWhich
    exit
  }
  if (what == "xtics" || what == "ytics") {
    count = what == "xtics" ? nx : ny
    printf "("
    for (k = 0; k < count; k++) printf "%s\"%s\" %d", (k ? ", " : ""), (what == "xtics" ? xname[k] : yname[k]), k
    printf ")"
    exit
  }
  print "x y ratio label"
  for (k = 1; k <= n; k++) {
    if (status[k] == "timed") printf "%d %d %.3f %.2f\n", cx[k], cy[k], step[k] / fastest, step[k] / fastest
    else printf "%d %d 0 %s\n", cx[k], cy[k], (status[k] == "wrong" ? "WRONG" : "not-run")
  }
}
