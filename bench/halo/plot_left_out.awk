# What the limit plot (limit.gp) leaves out, from halo_bench's CSV, for its
# title: awk -F, -f ../common/csv.awk -f plot_left_out.awk CSV
# Per mode and scheme of run 1 without a point (no timed case with an
# x/limit), why: "wrong" (the check found every description it ran wrong),
# "no lower bound" (timed, but the mode has no contiguous reference: the
# one-sided modes) or "not run" (the library lacks it, or the pair is left
# out). A mode named alone is left out in every scheme of the CSV for that
# reason, else MODE/SCHEME. One line per reason, "wrong: a, b/direct".
row() && col("run") == 1 && col("mode") != "copy-only" {
  mode = col("mode"); key = mode SUBSEP col("scheme")
  if (!(key in seen)) { seen[key] = 1; order[++n] = key }
  if (!(mode in modeSeen)) { modeSeen[mode] = 1; modes[++m] = mode }
  if (col("status") == "timed" && col("description") != "contiguous") {
    timed[key] = 1
    if (col("vs_limit") != "") drawn[key] = 1
  }
  if (col("status") == "wrong") wrong[key] = 1
}
function why(key) {
  return key in drawn ? "" : key in timed ? "no lower bound" : key in wrong ? "wrong" : "not run"
}
END {
  reasons[1] = "wrong"; reasons[2] = "no lower bound"; reasons[3] = "not run"
  for (r = 1; r <= 3; r++) {
    line = ""
    for (i = 1; i <= m; i++) {
      mode = modes[i]; all = 1; some = ""
      for (k = 1; k <= n; k++) {
        split(order[k], f, SUBSEP)
        if (f[1] != mode) continue
        if (why(order[k]) == reasons[r]) some = some (some == "" ? "" : ", ") mode "/" f[2]
        else all = 0
      }
      if (some == "") continue
      line = line (line == "" ? "" : ", ") (all ? mode : some)
    }
    if (line != "") printf "%s%s: %s", (printed++ ? "\n" : ""), reasons[r], line
  }
}
