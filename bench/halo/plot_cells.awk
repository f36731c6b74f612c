# The cells of one block's heat map from halo_bench's CSV, for plot.gp:
# awk -F, -v block=RxC|AxBxC[/direct] -v what=cells|xtics|ytics|fastest -f plot_cells.awk CSV
# cells: "x y ratio label" a line, x the description's place, y the mode's,
# ratio the step over the fastest timed case of the block in any scheme
# (0 where not timed), label the ratio or why the case was not timed
# (WRONG, not run); so every panel of one block shares one scale, the
# block's fastest case 1.00;
# xtics, ytics: gnuplot tic lists naming the descriptions and the modes;
# fastest: the block's fastest case, its scheme and step, and this panel's
# own best where it is another scheme's, for the panel's title.
# The block as the table names it: in 3-D its planes (column 22) first;
# by the direct scheme (column 24) followed by /direct. Neither the lower
# bound (contiguous) nor the copies without MPI (copy-only) is an exchange
# to be fastest.
function exchange() { return $9 == "timed" && $8 != "contiguous" && $7 != "copy-only" }
BEGIN { base = block; sub(/\/direct$/, "", base) }
$1 == 1 && ($22 > 0 ? $22 "x" : "") $2 "x" $3 == base && exchange() && (fastest == "" || $10 + 0 < fastest) {
  fastest = $10 + 0; which = $7 " " $8 ($24 == "direct" ? " directly" : " by phases")
}
$1 == 1 && $7 != "copy-only" && ($22 > 0 ? $22 "x" : "") $2 "x" $3 ($24 == "direct" ? "/direct" : "") == block {
  if (!($8 in x)) { x[$8] = nx++; xname[nx - 1] = $8 }
  if (!($7 in y)) { y[$7] = ny++; yname[ny - 1] = $7 }
  n++
  cx[n] = x[$8]; cy[n] = y[$7]; status[n] = $9; step[n] = $10
  if (exchange() && (own == "" || $10 + 0 < own)) { own = $10 + 0; ownWhich = $7 " " $8 }
}
END {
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
  for (k = 1; k <= n; k++) {
    if (status[k] == "timed") printf "%d %d %.3f %.2f\n", cx[k], cy[k], step[k] / fastest, step[k] / fastest
    else printf "%d %d 0 %s\n", cx[k], cy[k], (status[k] == "wrong" ? "WRONG" : "not-run")
  }
}
