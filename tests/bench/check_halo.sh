#!/usr/bin/env bash
# Checks every figure halo_bench printed against its CSV, and a known delay
# where it must land. For each timed case of each block, the table's step,
# columns and rows figures, its five ratios, staged/copy, stage_us and
# stage/copy are the CSV's,
# rounded as printed ("-" where the CSV has none); each lies between the
# smallest and largest the cases' repetitions allow (the CSV's min and max
# of each); a case not timed has no table row and no figures; copy-only is
# timed wherever a manual case is, and below each.
# usage: check_halo.sh CSV KIND OUTDIR [--delayed PATTERN STEP COLUMNS ROWS [--planes PLANES]]
#                      [--not-timed MODE DESCRIPTION]... [--below US]
#                      [--limit-moved MODE] [--phases-moved MODE] [--json JSON]
#   KIND and OUTDIR say where the launcher put rank 0's output (per_rank.sh).
#   --delayed: the cases "MODE DESCRIPTION" matching the shell PATTERN were
#   slowed by the shim: their smallest step is at least STEP microseconds,
#   their column and row phases at least COLUMNS and ROWS (where not 0) and
#   below the smallest amount where 0 (in 3-D the planes phase likewise, by
#   --planes; directly, no phase is printed apart); every other case stays below the
#   smallest amount, no verdict names a delayed mode or description as
#   fastest or tied where others remain, and a delayed datatype is listed as
#   slower than pack and manual in its mode where they are not delayed.
#   --below: every timed case's largest step stays below US microseconds.
#   --limit-moved: MODE's lower bound was slowed: every x/limit of MODE is
#   below 0.01, every other mode's above it; MODE/direct: only the direct
#   scheme's lower bound of MODE, every other x/limit, MODE's by phases
#   included, above it.
#   --phases-moved: MODE's direct messages alone were slowed: every direct
#   case of MODE stands above 100x the same case by phases (/phases), every
#   other below.
#   --json: the run's JSON (--json) holds the CSV's records, field by field
#   under the header's names, the figures equal (null where the CSV's field
#   is empty), and says the CSV's library and grid.
set -u
source "$(dirname "$0")/../../tools/per_rank.sh"
csv=$1 output=$(per_rank_file "$2" "$3" 0 stdout)
shift 3
pattern="" step=0 columns=0 rows=0 planes=0 not_timed=() below="" limit_moved="" phases_moved="" json=""
while [ $# -gt 0 ]; do
  case "$1" in
    --delayed) pattern=$2 step=$3 columns=$4 rows=$5; shift 5 ;;
    --planes) planes=$2; shift 2 ;;
    --not-timed) not_timed+=("$2 $3"); shift 3 ;;
    --below) below=$2; shift 2 ;;
    --limit-moved) limit_moved=$2; shift 2 ;;
    --phases-moved) phases_moved=$2; shift 2 ;;
    --json) json=$2; shift 2 ;;
    *) echo "check_halo.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ -f "$csv" ] || { echo "FAIL: no CSV at $csv"; exit 1; }
[ -f "$output" ] || { echo "FAIL: no output at $output"; exit 1; }
source "$(dirname "$0")/csv_preamble.sh"
ranks=$(grep -c '^# rank [0-9]*: host ' "$output")
grid=$(sed -n 's/^# halo_bench: grid \([0-9x]*\),.*/\1/p' "$output")
grep -qx "# grid: $grid" "$csv" || fail "the CSV names another grid than the header's $grid"
# Each graph mode's twin, the same form on the Cartesian communicator, as
# the CSV's "# mode:" lines name it: "graph neighbor" a line.
twins=$(sed -n 's/^# mode: \([^,]*\),.*, twin \([^,]*\).*/\1 \2/p' "$csv")
[ -n "$twins" ] || fail "the CSV names no graph mode's Cartesian twin"
csv_file=$csv
csv=$(csv_body "$csv" halo_bench "$ranks" "$output" 2>&1) || { echo "$csv"; exit 1; }
trap 'rm -f "$csv"' EXIT
# One run: no run headings, no summary over runs.
if [ "$(awk -F, "$csv_awk"'NR > 1 && col("run") + 0 > max { max = col("run") + 0 } END { print max + 0 }' "$csv")" -eq 1 ]; then
  ! grep -q '^# run [0-9]* of \|^# over [0-9]* runs' "$output" ||
    fail "a single run prints what only several runs have: $(grep -m1 '^# run [0-9]* of \|^# over [0-9]* runs' "$output")"
fi

# The table rows, each "run:block mode description step [phases] r1 r2 r3
# r4 r5", marks stripped: the phases as the block's table heads them (by
# phases columns and rows, in 3-D planes too; directly none).
table=$(awk 'BEGIN { run = 1 }
             /^# run [0-9]+ of / { run = $3 }
             /^# block / { split($3, b, ","); block = b[1] ($0 ~ /, scheme direct: / ? "/direct" : "") }
             /^ +[a-z-]+ +[a-z-]+ +[0-9]/ {
               gsub(/\*/, ""); line = run ":" block " " $1 " " $2 " " $3
               for (i = 5; i <= NF; i++) line = line " " $i
               print line
             }' "$output")
[ -n "$table" ] || fail "no table row in $output"

# Against the CSV: figures as printed, ratio bounds, cases not timed.
problems=$(awk -F, -v table="$table" -v twins="$twins" "$csv_awk"'
  function r2(x) { return sprintf("%.2f", x) }
  function r3(x) { return x == "" ? "-" : sprintf("%.3f", x) }
  BEGIN {
    m = split(twins, pairs, "\n")
    for (i = 1; i <= m; i++) { split(pairs[i], f, " "); twin[f[1]] = f[2] }
    n = split(table, lines, "\n")
    for (i = 1; i <= n; i++) { split(lines[i], f, " "); printed[f[1] " " f[2] " " f[3]] = lines[i] }
  }
  row() {
    block = col("run") ":" blockKey(); key = block " " col("mode") " " col("description")
    status[key] = col("status"); lo[key] = col("step_min_us"); hi[key] = col("step_max_us")
    kept[NR] = $0; blockOf[NR] = block
    if (col("status") != "timed") {
      if (key in printed) print "not timed but in the table: " key
      if (col("step_us") != "") print "not timed but with figures in the CSV: " key
      next
    }
    if (!(key in printed)) { print "timed but not in the table: " key; next }
    want = key " " r2(col("step_us")) (col("columns_us") != "" ? " " r2(col("columns_us")) " " r2(col("rows_us")) : "") (col("planes_us") != "" ? " " r2(col("planes_us")) : "") \
           " " r3(col("vs_manual")) " " r3(col("vs_pack")) " " r3(col("vs_sendrecv")) " " r3(col("vs_limit")) " " r3(col("vs_cart")) " " r3(col("staged_vs_copy")) \
           " " (col("stage_us") == "" ? "-" : r2(col("stage_us"))) " " r3(col("stage_vs_copy"))
    if (printed[key] != want) print "table row \"" printed[key] "\" is not the CSV'"'"'s \"" want "\""
  }
  END {
    for (i in kept) {
      line = kept[i]
      if (colOf(line, "status") != "timed") continue
      block = blockOf[i]; key = block " " colOf(line, "mode") " " colOf(line, "description")
      refs[1] = block " " colOf(line, "mode") " manual"; refs[2] = block " " colOf(line, "mode") " pack"; refs[3] = block " sendrecv " colOf(line, "description")
      refs[4] = block " " colOf(line, "mode") " contiguous"
      cart = twin[colOf(line, "mode")]
      refs[5] = block " " cart " " colOf(line, "description")
      split("vs_manual vs_pack vs_sendrecv vs_limit vs_cart", against, " ")
      for (k = 1; k <= 5; k++) {
        ratio = colOf(line, against[k])
        if (ratio == "") continue
        ref = refs[k]
        if (status[ref] != "timed") { print key ": a ratio against " ref ", which was not timed"; continue }
        low = lo[key] / hi[ref]; high = hi[key] / lo[ref]
        if (ratio < low * 0.999999 || ratio > high * 1.000001)
          print key ": ratio " ratio " against " ref " is outside " low " to " high
      }
      # staged/copy: a manual case less its lower bound, over copy-only.
      limit = refs[4]; copy = block " copy-only manual"
      if (colOf(line, "description") == "manual" && colOf(line, "mode") != "copy-only") {
        if (status[limit] == "timed" && status[copy] == "timed" && colOf(line, "staged_vs_copy") == "") print key ": no staged/copy beside copy-only"
        if (colOf(line, "staged_vs_copy") == "") continue
        if (status[limit] != "timed" || status[copy] != "timed") { print key ": a staged/copy without its lower bound and copy-only timed"; continue }
        low = lo[key] - hi[limit]; low /= low >= 0 ? hi[copy] : lo[copy]
        high = hi[key] - lo[limit]; high /= high >= 0 ? lo[copy] : hi[copy]
        slack = 1e-6 * ((low < 0 ? -low : low) + (high < 0 ? -high : high))
        if (colOf(line, "staged_vs_copy") < low - slack || colOf(line, "staged_vs_copy") > high + slack)
          print key ": staged/copy " colOf(line, "staged_vs_copy") " is outside " low " to " high
      } else if (colOf(line, "staged_vs_copy") != "") print key ": a staged/copy on a case not manual"
    }
  }' "$csv") || fail "a check of the CSV could not run"
[ -z "$problems" ] || while IFS= read -r line; do fail "$line"; done <<<"$problems"

# stage_us, the staging copies inside the step, read by the CSV's header:
# on every timed case of a staged description (pack, manual, copy-only)
# and no other, above 0 and not above the case's own step (a part of it,
# the slowest rank's per step like the step); stage/copy wherever copy-only
# is timed, above 0, within what the case's largest step over copy-only's
# smallest allows, and copy-only's own (its copies over its whole step, per
# repetition) not above 1.
problems=$(awk -F, "$csv_awk"'
  row() {
    block = col("run") ":" blockKey()
    n++; line[n] = $0; blockOf[n] = block
    if (col("mode") == "copy-only" && col("status") == "timed") copyMin[block] = col("step_min_us")
  }
  END {
    for (i = 1; i <= n; i++) {
      l = line[i]; key = blockOf[i] " " colOf(l, "mode") " " colOf(l, "description")
      stage = colOf(l, "stage_us"); ratio = colOf(l, "stage_vs_copy")
      staged = colOf(l, "status") == "timed" && (colOf(l, "description") == "pack" || colOf(l, "description") == "manual")
      if (!staged) {
        if (stage != "" || ratio != "") print key ": stage_us " stage " or stage/copy " ratio " on a case that stages nothing"
        continue
      }
      if (stage == "") { print key ": a staged case without stage_us"; continue }
      if (stage + 0 <= 0) print key ": stage_us " stage " is not above 0"
      if (stage > colOf(l, "step_us") * (1 + 1e-9)) print key ": stage_us " stage " is above its step " colOf(l, "step_us")
      if (!(blockOf[i] in copyMin)) {
        if (ratio != "") print key ": a stage/copy without copy-only timed"
        continue
      }
      if (ratio == "") { print key ": no stage/copy beside copy-only"; continue }
      if (ratio + 0 <= 0 || ratio > colOf(l, "step_max_us") / copyMin[blockOf[i]] * (1 + 1e-9))
        print key ": stage/copy " ratio " is outside 0 to " colOf(l, "step_max_us") / copyMin[blockOf[i]]
      if (colOf(l, "mode") == "copy-only" && ratio > 1 + 1e-9) print key ": copy-only'"'"'s copies take " ratio " of its step"
    }
  }' "$csv") || fail "a check of the CSV could not run"
[ -z "$problems" ] || while IFS= read -r line; do fail "$line"; done <<<"$problems"

# copy-only, the manual copy's staging copies with no MPI call: in every
# block where a manual case is timed, timed too, and its step above 0. Not
# held below the manual cases' steps: on a tiny block a debug build or a
# busy machine can time the copies alone above a whole exchange, and a
# figure is no test's verdict.
problems=$(awk -F, "$csv_awk"'
  NR > 1 {
    block = col("run") ":" blockKey()
    if (col("mode") == "copy-only") { copy[block] = col("status") == "timed" ? col("step_us") : "untimed"; next }
    if (col("description") == "manual" && col("status") == "timed") { manual[block] = manual[block] " " col("mode") "=" col("step_us") }
  }
  END {
    for (b in manual) {
      if (!(b in copy) || copy[b] == "untimed") { print b ": manual timed, copy-only not"; continue }
      if (copy[b] + 0 <= 0) print b ": copy-only takes " copy[b] " us"
    }
    for (b in copy) if (!(b in manual) && copy[b] != "untimed") print b ": copy-only timed without a manual case"
  }' "$csv") || fail "a check of the CSV could not run"
[ -z "$problems" ] || while IFS= read -r line; do fail "$line"; done <<<"$problems"

# Each block's case closest to the limit is the CSV's smallest x/limit.
closest=$(awk 'BEGIN { run = 1 }
               /^# run [0-9]+ of / { run = $3 }
               /^# block [0-9x]+, ghost / { block = $3; sub(/,$/, "", block); if ($0 ~ /, scheme direct: /) block = block "/direct" }
               /^# closest to the limit: / { sub(/^# closest to the limit: /, ""); sub(/,/, ""); print run ":" block, $1, $2, $3 }' "$output")
problems=$(awk -F, -v closest="$closest" "$csv_awk"'
  NR > 1 && col("status") == "timed" && col("description") != "contiguous" && col("vs_limit") != "" {
    key = col("run") ":" blockKey()
    if (!(key in best) || col("vs_limit") < best[key]) { best[key] = col("vs_limit"); name[key] = col("mode") " " col("description") }
  }
  END {
    n = split(closest, lines, "\n")
    for (i = 1; i <= n; i++) {
      split(lines[i], f, " ")
      # "no case with its lower bound timed": right only where the CSV has no x/limit.
      if (f[2] " " f[3] == "no case") { if (f[1] in best) print f[1] ": the closest line names no case, the CSV has " name[f[1]]; continue }
      if (!(f[1] in best)) { print f[1] ": the closest line names " f[2] " " f[3] ", the CSV has no x/limit"; continue }
      want = name[f[1]] " " sprintf("%.2fx", best[f[1]])
      if (f[2] " " f[3] " " f[4] != want) print f[1] ": closest to the limit \"" f[2] " " f[3] " " f[4] "\", the CSV'"'"'s \"" want "\""
    }
    if (n == 0) print "no line names the case closest to the limit"
  }' "$csv") || fail "a check of the CSV could not run"
[ -z "$problems" ] || while IFS= read -r line; do fail "$line"; done <<<"$problems"

# Each block's answer, over its schemes, is the CSV's own: the fastest
# correct case the smallest step of the cases the check passed (not a lower
# bound, nor the copies without MPI), the closest to its limit the smallest
# x/limit, each with its scheme, step and x/limit as printed; and the CSV's
# answer column marks those two rows and no other.
answers=$(awk 'BEGIN { run = 1 }
               /^# run [0-9]+ of / { run = $3 }
               /^# answer for block / { block = $5; sub(/:$/, "", block); sub(/^# answer for block [^ ]+ /, ""); print run ":" block "|" $0 }' "$output")
problems=$(awk -F, -v answers="$answers" "$csv_awk"'
  function named(k) { return k == "" ? "none" : mode[k] " " desc[k] " " scheme[k] ", " sprintf("%.2f", step[k]) " us, x/limit " (limit[k] == "" ? "-" : sprintf("%.2f", limit[k])) }
  row() {
    key = col("run") ":" col("block"); blocks[key] = 1
    mark = col("answer")
    if (mark != "" && mark != "fastest" && mark != "closest" && mark != "fastest+closest") print key " " col("mode") " " col("description") ": answer \"" mark "\""
    if (mark ~ /fastest/) marked_fastest[key] = marked_fastest[key] " " NR
    if (mark ~ /closest/) marked_closest[key] = marked_closest[key] " " NR
    if (col("status") != "timed" || col("description") == "contiguous" || col("mode") == "copy-only") next
    mode[NR] = col("mode"); desc[NR] = col("description"); scheme[NR] = col("scheme"); step[NR] = col("step_us"); limit[NR] = col("vs_limit")
    if (!(key in fastest) || col("step_us") + 0 < step[fastest[key]] + 0) fastest[key] = NR
    if (col("vs_limit") != "" && (!(key in closest) || col("vs_limit") + 0 < limit[closest[key]] + 0)) closest[key] = NR
  }
  END {
    n = split(answers, lines, "\n")
    for (i = 1; i <= n; i++) {
      split(lines[i], f, "|"); key = f[1]; said[key] = 1
      want = "fastest correct: " (key in fastest ? named(fastest[key]) : "none, no case passed the check") \
             "; closest to its limit: " (key in closest ? named(closest[key]) : "none, no case with its lower bound timed")
      if (f[2] != want) print key ": the answer \"" f[2] "\", the CSV'"'"'s \"" want "\""
    }
    for (key in blocks) {
      if (!(key in said)) print key ": no answer line"
      if (marked_fastest[key] != (key in fastest ? " " fastest[key] : "")) print key ": the answer column marks fastest on CSV lines" marked_fastest[key] ", the smallest step is on line " fastest[key]
      if (marked_closest[key] != (key in closest ? " " closest[key] : "")) print key ": the answer column marks closest on CSV lines" marked_closest[key] ", the smallest x/limit is on line " closest[key]
    }
  }' "$csv") || fail "a check of the CSV could not run"
[ -z "$problems" ] || while IFS= read -r line; do fail "$line"; done <<<"$problems"

# The bytes of halo each block's heading states (and the CSV's halo_bytes)
# are those its ranks send, worked out here from the grid, its periodicity,
# the block and the scheme alone: directly a message to every neighbour
# (faces, edges, corners), each the interior's extent in the dimensions it
# does not cross; by phases a face per neighbour across each dimension,
# spanning the ghosts of the dimensions after it (their phases come first);
# no message beyond an edge that does not wrap. The heading gives the most
# any rank sends, the least where they differ, and the whole halo where
# that is not what is sent.
headings=$(grep '^# block [0-9x]*, ghost [0-9]*[,:]' "$output")
periodic=$(sed -n 's/^# halo_bench: grid [0-9x]*, periodic \([0-9,]*\),.*/\1/p' "$output")
problems=$(awk -F, -v headings="$headings" -v grid="$grid" -v periodic="$periodic" "$csv_awk"'
  # Cells rank r sends (r < 0: as if every edge wrapped).
  function sent(r, scheme,   d, k, total, cells, off, far, last, ok, c, q) {
    q = r
    for (d = n; d >= 1; d--) { c[d] = q % dims[d]; q = int(q / dims[d]) }
    total = 0
    for (k = 0; k < 3 ^ n; k++) {
      q = k; far = 0
      for (d = n; d >= 1; d--) { off[d] = q % 3 - 1; q = int(q / 3); if (off[d] != 0) { far++; last = d } }
      if (far == 0 || (scheme == "phases" && far > 1)) continue
      ok = 1; cells = 1
      for (d = 1; d <= n; d++) {
        if (off[d] != 0) {
          if (r >= 0 && !wrap[d] && (c[d] + off[d] < 0 || c[d] + off[d] >= dims[d])) ok = 0
          cells *= g
        } else cells *= ext[d] + (scheme == "phases" && d > last ? 2 * g : 0)
      }
      if (ok) total += cells
    }
    return 8 * total
  }
  NR == 1 { next }
  { csvbytes[col("block") " " col("scheme"), col("halo_bytes")] = 1 }
  END {
    n = split(grid, dims, "x"); split(periodic, wrap, ","); ranks = 1
    for (d = 1; d <= n; d++) ranks *= dims[d]
    m = split(headings, lines, "\n")
    if (m == 0) print "no block heading in the output"
    for (i = 1; i <= m; i++) {
      split(lines[i], f, " "); block = f[3]; sub(/,$/, "", block); g = f[5]; sub(/[,:]$/, "", g)
      scheme = lines[i] ~ /, scheme direct: / ? "direct" : "phases"
      split(block, ext, "x")
      most = -1; least = -1
      for (r = 0; r < ranks; r++) {
        b = sent(r, scheme)
        if (most < 0 || b > most) most = b
        if (least < 0 || b < least) least = b
      }
      whole = sent(-1, scheme)
      want = most " bytes of halo per rank and step" \
             (most == whole && least == whole ? "" : \
              (least < most ? " at most (" least " the least: " : " (") "none beyond a non-periodic edge; the whole halo is " whole ")") ", "
      got = substr(lines[i], index(lines[i], ": ") + 2)
      if (substr(got, 1, length(want)) != want) print block " " scheme ": the heading says \"" got "\", the ranks send \"" want "\""
      key = block " " scheme
      for (kb in csvbytes) {
        split(kb, parts, SUBSEP)
        if (parts[1] == key && parts[2] != most) print key ": the CSV says " parts[2] " bytes of halo, the ranks send at most " most
      }
    }
  }' "$csv") || fail "a check of the CSV could not run"
[ -z "$problems" ] || while IFS= read -r line; do fail "$line"; done <<<"$problems"

# Each block's line of graph against Cartesian counts, per graph mode, the
# descriptions (the lower bound apart) that have a /cart ratio in the CSV,
# and its three counts add up to it.
graphs=$(awk 'BEGIN { run = 1 }
              /^# run [0-9]+ of / { run = $3 }
              /^# block [0-9x]+, ghost / { block = $3; sub(/,$/, "", block); if ($0 ~ /, scheme direct: /) block = block "/direct" }
              /^# graph against Cartesian / {
                sub(/^[^:]*: /, ""); n = split($0, parts, "; ")
                for (i = 1; i <= n; i++) {
                  split(parts[i], f, " ")
                  print run ":" block "|" substr(f[1], 1, length(f[1]) - 1) "|" f[3] "|" f[5] + f[10] + f[12]
                }
              }' "$output")
problems=$(awk -F, -v graphs="$graphs" "$csv_awk"'
  NR > 1 && col("status") == "timed" && col("description") != "contiguous" && col("vs_cart") != "" {
    count[col("run") ":" blockKey() "|" col("mode")]++
  }
  END {
    n = split(graphs, lines, "\n")
    for (i = 1; i <= n; i++) {
      split(lines[i], f, "|"); key = f[1] "|" f[2]; seen[key] = 1
      if (f[3] != count[key] + 0) print f[1] " " f[2] ": graph against Cartesian over " f[3] " descriptions, the CSV has " count[key] + 0
      if (f[4] != f[3]) print f[1] " " f[2] ": graph against Cartesian counts " f[4] " of " f[3]
    }
    for (k in count) if (!(k in seen)) { split(k, f, "|"); print f[1] " " f[2] ": /cart in the CSV, no line of graph against Cartesian" }
  }' "$csv") || fail "a check of the CSV could not run"
[ -z "$problems" ] || while IFS= read -r line; do fail "$line"; done <<<"$problems"

# Both schemes: each cell of the table of direct against by phases is the
# CSV's vs_phases of that direct case, rounded as printed ("-" where it has
# none), within the bounds the two cases' repetitions allow; the line under
# the table counts the cases that have one.
schemes=$(awk 'BEGIN { run = 1 }
               /^# run [0-9]+ of / { run = $3 }
               /^# direct against by phases, block / { block = $7; sub(/:$/, "", block); on = 1; head = 1; next }
               on && /^# direct against by phases, of [0-9]+ cases: / { print run ":" block "/direct|total|" $7; on = 0; next }
               on && head { n = split(substr($0, 2), names, " "); head = 0; next }
               on { for (k = 1; k <= n; k++) { cell = $(k + 2); gsub(/\*/, "", cell); print run ":" block "/direct|" $2 " " names[k] "|" cell } }' "$output")
problems=$(awk -F, -v schemes="$schemes" "$csv_awk"'
  function r3(x) { return x == "" ? "-" : sprintf("%.3f", x) }
  NR == 1 { next }
  {
    block = col("run") ":" col("block"); key = col("run") ":" blockKey() " " col("mode") " " col("description")
    lo[key] = col("step_min_us"); hi[key] = col("step_max_us")
    if (col("scheme") == "direct") { vs[key] = col("vs_phases"); phases[key] = block " " col("mode") " " col("description"); if (col("vs_phases") != "") count[block "/direct"]++ }
  }
  END {
    n = split(schemes, lines, "\n")
    for (i = 1; i <= n; i++) {
      split(lines[i], f, "|")
      if (f[2] == "total") {
        seen[f[1]] = 1
        if (f[3] != count[f[1]] + 0) print f[1] ": the table counts " f[3] " cases, the CSV has " count[f[1]] + 0
        continue
      }
      key = f[1] " " f[2]
      want = key in vs ? r3(vs[key]) : "-"
      if (f[3] != want) print key ": /phases " f[3] " in the table, the CSV'"'"'s " want
      if (vs[key] == "") continue
      ref = phases[key]; low = lo[key] / hi[ref]; high = hi[key] / lo[ref]
      if (vs[key] < low * 0.999999 || vs[key] > high * 1.000001) print key ": /phases " vs[key] " is outside " low " to " high
    }
    for (b in count) if (!(b in seen)) print b ": vs_phases in the CSV, yet no table of direct against by phases"
  }' "$csv") || fail "a check of the CSV could not run"
[ -z "$problems" ] || while IFS= read -r line; do fail "$line"; done <<<"$problems"

# Over several runs: each case's smallest and largest median step are the
# CSV's over the runs, and how far it moved follows from them; each block's
# case closest to the limit is agreed when every run's smallest x/limit is
# the same case, its range theirs, else each run's is listed.
if grep -q '^# over [0-9]* runs: ' "$output"; then
  agreed=$(awk '/^# over [0-9]+ runs: / { on = 1; next }
                on && /^# block / { block = $3; sub(/[:,]$/, "", block); if ($0 ~ /, scheme direct:$/) block = block "/direct" }
                on && /^#   agreed closest to the limit: / { sub(/^#   agreed closest to the limit: /, ""); print block "|" $0 }' "$output")
  problems=$(awk -F, -v agreed="$agreed" "$csv_awk"'
    NR > 1 && col("status") == "timed" && col("description") != "contiguous" && col("vs_limit") != "" {
      key = col("run") SUBSEP blockKey()
      if (!(key in best) || col("vs_limit") < best[key]) { best[key] = col("vs_limit"); name[key] = col("mode") " " col("description") }
      if (col("run") + 0 > runs) runs = col("run") + 0
    }
    END {
      n = split(agreed, lines, "\n")
      for (i = 1; i <= n; i++) {
        split(lines[i], f, "|"); block = f[1]
        same = 1; each = ""; lo = ""; hi = ""
        for (r = 1; r <= runs; r++) {
          key = r SUBSEP block
          if (!(key in best)) { same = 0; each = each (r > 1 ? ", " : "") "none"; continue }
          if (r > 1 && name[key] != name[1 SUBSEP block]) same = 0
          each = each (r > 1 ? ", " : "") name[key] " " sprintf("%.2fx", best[key])
          if (lo == "" || best[key] < lo) lo = best[key]
          if (hi == "" || best[key] > hi) hi = best[key]
        }
        want = same ? name[1 SUBSEP block] ", " sprintf("%.2f", lo) " to " sprintf("%.2fx", hi) : "differs (" each ")"
        if (f[2] != want) print block ": agreed closest \"" f[2] "\", the CSV'"'"'s \"" want "\""
      }
      if (n == 0) print "the runs name no case closest to the limit"
    }' "$csv") || fail "a check of the CSV could not run"
  [ -z "$problems" ] || while IFS= read -r line; do fail "$line"; done <<<"$problems"
  moved=$(awk '/^# over [0-9]+ runs: / { on = 1; next }
               on && /^# block / { block = $3; sub(/[:,]$/, "", block); if ($0 ~ /, scheme direct:$/) block = block "/direct" }
               on && /^# +[a-z-]+ +[a-z-]+ [0-9.]+ to [0-9.]+ \(/ { print block, $2, $3, $4, $6, $7 }' "$output")
  [ -n "$moved" ] || fail "the output says it is over several runs but lists no case"
  problems=$(awk -F, -v moved="$moved" "$csv_awk"'
    NR == 1 { next }
    col("status") == "timed" {
      key = blockKey() " " col("mode") " " col("description")
      if (!(key in low) || col("step_us") < low[key]) low[key] = col("step_us")
      if (!(key in high) || col("step_us") > high[key]) high[key] = col("step_us")
    }
    END {
      n = split(moved, lines, "\n")
      for (i = 1; i <= n; i++) {
        split(lines[i], f, " "); key = f[1] " " f[2] " " f[3]
        want = sprintf("%.2f %.2f (%.0f%%)", low[key], high[key], (high[key] - low[key]) / low[key] * 100)
        got = f[4] " " f[5] " " f[6]
        if (!(key in low)) print "the runs list " key ", which the CSV has not timed"
        else if (got != want) print key ": the runs say " got ", the CSV " want
      }
    }' "$csv") || fail "a check of the CSV could not run"
  [ -z "$problems" ] || while IFS= read -r line; do fail "$line"; done <<<"$problems"
fi

for case in "${not_timed[@]}"; do
  mode=${case% *} description=${case#* }
  awk -F, -v m="$mode" -v d="$description" "$csv_awk"'col("mode") == m && col("description") == d && col("status") == "timed" { found = 1 } END { exit !found }' "$csv" &&
    fail "$case was timed"
  grep -Eq "^# not timed: $mode with ([a-z-]+, )*$description(,|:)" "$output" ||
    fail "no line says $case was not timed"
done

if [ -n "$limit_moved" ]; then
  limit_scheme=""
  [[ "$limit_moved" != */* ]] || { limit_scheme=${limit_moved#*/} limit_moved=${limit_moved%/*}; }
  while IFS=, read -r mode description status vs_limit scheme; do
    [ "$status" = timed ] && [ -n "$vs_limit" ] || continue
    if [ "$mode" = "$limit_moved" ] && { [ -z "$limit_scheme" ] || [ "$scheme" = "$limit_scheme" ]; }; then
      awk -v r="$vs_limit" 'BEGIN { exit !(r < 0.01) }' ||
        fail "$mode $description: x/limit $vs_limit, yet its lower bound was slowed"
    else
      awk -v r="$vs_limit" 'BEGIN { exit !(r >= 0.01) }' ||
        fail "$mode $description${scheme:+ ($scheme)}: x/limit $vs_limit moved, though only $limit_moved${limit_scheme:+ $limit_scheme}'s lower bound was slowed"
    fi
  done < <(columns mode description status vs_limit scheme)
  awk -F, -v m="$limit_moved" -v s="$limit_scheme" "$csv_awk"'col("mode") == m && (s == "" || col("scheme") == s) && col("status") == "timed" && col("vs_limit") != "" { found = 1 } END { exit !found }' "$csv" ||
    fail "no case of $limit_moved has an x/limit ratio"
fi

if [ -n "$phases_moved" ]; then
  problems=$(awk -F, -v m="$phases_moved" "$csv_awk"'
    NR > 1 && col("scheme") == "direct" && col("vs_phases") != "" {
      if (col("mode") == m) { found = 1; if (col("vs_phases") < 100) print col("mode") " " col("description") ": /phases " col("vs_phases") ", yet its direct messages were slowed" }
      else if (col("vs_phases") >= 100) print col("mode") " " col("description") ": /phases " col("vs_phases") ", though only " m "'"'"'s direct messages were slowed"
    }
    END { if (!found) print "no direct case of " m " has a /phases ratio" }' "$csv") || fail "a check of the CSV could not run"
  [ -z "$problems" ] || while IFS= read -r line; do fail "$line"; done <<<"$problems"
fi

if [ -n "$below" ]; then
  while IFS=, read -r mode description status step_max; do
    [ "$status" = timed ] || continue
    awk -v a="$step_max" -v b="$below" 'BEGIN { exit !(a < b) }' ||
      fail "$mode $description: largest step $step_max us, not below $below us"
  done < <(columns mode description status step_max_us)
fi

if [ -n "$pattern" ]; then
  least=$step
  for amount in $columns $rows $planes; do
    [ "$amount" -gt 0 ] && [ "$amount" -lt "$least" ] && least=$amount
  done
  delayed_modes=() delayed_types=()
  while IFS=, read -r mode description status step_min step_max columns_us rows_us planes_us; do
    [ "$status" = timed ] || continue
    # shellcheck disable=SC2254
    case "$mode $description" in
      $pattern)
        delayed_modes+=("$mode") delayed_types+=("$description")
        awk -v a="$step_min" -v b="$step" 'BEGIN { exit !(a >= b) }' ||
          fail "$mode $description: smallest step $step_min us, the delay is $step us"
        for phase in columns:$columns_us:$columns rows:$rows_us:$rows planes:$planes_us:$planes; do
          IFS=: read -r name value amount <<<"$phase"
          if [ -z "$value" ]; then
            [ "$amount" -eq 0 ] || fail "$mode $description: no $name phase figure, the delay there is $amount us"
          elif [ "$amount" -gt 0 ]; then
            awk -v a="$value" -v b="$amount" 'BEGIN { exit !(a >= b) }' ||
              fail "$mode $description: $name phase $value us, the delay there is $amount us"
          else
            awk -v a="$value" -v b="$least" 'BEGIN { exit !(a < b) }' ||
              fail "$mode $description: $name phase $value us, not delayed, yet above $least us"
          fi
        done ;;
      *)
        awk -v a="$step_max" -v b="$least" 'BEGIN { exit !(a < b) }' ||
          fail "$mode $description, not delayed: largest step $step_max us, above $least us" ;;
    esac
  done < <(columns mode description status step_min_us step_max_us columns_us rows_us planes_us)
  [ "${#delayed_modes[@]}" -gt 0 ] || fail "no timed case matches $pattern"
  # A delayed case is never fastest, nor tied, in a group that has cases
  # that are not delayed.
  declare -A delayed=() undelayed_in=()
  for ((k = 0; k < ${#delayed_modes[@]}; k++)); do delayed["${delayed_modes[$k]} ${delayed_types[$k]}"]=1; done
  while IFS=, read -r mode description status; do
    [ "$status" = timed ] && [ -z "${delayed["$mode $description"]:-}" ] &&
      undelayed_in["mode $mode"]=1 undelayed_in["description $description"]=1
  done < <(columns mode description status)
  for by in mode description; do
    line=$([ "$by" = mode ] && echo "fastest description per mode:" || echo "fastest mode per description:")
    while IFS= read -r group; do
      [ -n "$group" ] || continue
      name=${group%%: *}
      [ -n "${undelayed_in["$by $name"]:-}" ] || continue
      for entry in $(tr '~' ' ' <<<"${group#*: }"); do
        key=$([ "$by" = mode ] && echo "$name $entry" || echo "$entry $name")
        [ -z "${delayed["$key"]:-}" ] || fail "$line $name names the delayed $entry: ${group#*: }"
      done
    done < <(grep "^# $line" "$output" | sed "s/^# $line //" | tr ';' '\n' | sed 's/^ //')
  done
  # A delayed datatype description breaks the guidelines in its mode, against
  # the references that are not delayed (the lower bound is none).
  for ((k = 0; k < ${#delayed_modes[@]}; k++)); do
    case "${delayed_types[$k]}" in pack | manual | contiguous) continue ;; esac
    for reference in pack manual; do
      columns mode description status | grep -qx "${delayed_modes[$k]},$reference,timed" || continue
      [ -z "${delayed["${delayed_modes[$k]} $reference"]:-}" ] || continue
      grep -q "^#   ${delayed_modes[$k]} ${delayed_types[$k]} is slower than $reference: " "$output" ||
        fail "the guidelines do not list ${delayed_modes[$k]} ${delayed_types[$k]} as slower than $reference"
    done
  done
fi
if [ -n "$json" ]; then
  if ! jq -e . "$json" >/dev/null 2>&1; then
    fail "no JSON at $json, or not JSON"
  else
    [ "$(jq -r .library "$json")" = "$(sed -n 's/^# library: //p' "$csv_file")" ] ||
      fail "the JSON's library is not the CSV's"
    [ "$(jq -r .grid "$json")" = "$grid" ] || fail "the JSON's grid $(jq -r .grid "$json") is not $grid"
    # Each record as a CSV line of the header's fields, in the CSV's order.
    records=$(jq -r --arg names "$(head -n 1 "$csv")" '($names | split(",")) as $n | .records[] |
                [.[$n[]] | if . == null then "" else tostring end] | join(",")' "$json")
    problems=$(awk -F, -v records="$records" "$csv_awk"'
      row() { line[++n] = $0 }
      END {
        m = split(records, got, "\n")
        if (m != n) print "the JSON has " m " records, the CSV " n
        for (i = 1; i <= n && i <= m; i++) {
          k = split(line[i], want, ","); split(got[i], have, ",")
          for (f = 1; f <= k; f++) {
            same = want[f] == have[f]
            if (!same && want[f] ~ /^-?[0-9.e+-]+$/ && have[f] ~ /^-?[0-9.e+-]+$/) {
              d = want[f] - have[f]; if (d < 0) d = -d
              a = want[f] < 0 ? -want[f] : want[f]
              same = d <= 1e-12 * a
            }
            if (!same) { print "record " i ": the CSV has \"" line[i] "\", the JSON \"" got[i] "\""; break }
          }
        }
      }' "$csv") || fail "the check of the JSON could not run"
    [ -z "$problems" ] || while IFS= read -r line; do fail "$line"; done <<<"$problems"
  fi
fi
[ "$failures" -eq 0 ] || exit 1
echo "every figure in the table is the CSV's, every ratio within its repetitions' bounds${pattern:+, the delay of $pattern where it belongs}"
