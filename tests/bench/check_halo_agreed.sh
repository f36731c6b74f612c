#!/usr/bin/env bash
# Holds halo_bench's agreement over runs of the direct scheme against by
# phases ("#   agreed direct against by phases, of N cases: F faster in
# every repetition of every run, S slower, X neither") to each run's own
# tally of that block ("# direct against by phases, of N cases: ...") and to
# the CSV: N is the direct cases with a /phases ratio in every run; a case
# agreed faster (slower) is faster (slower) in every run, so F (S) is at
# most the smallest of the runs' own counts; and where the CSV's step
# ranges alone decide a case's side in every repetition of a run (the
# direct case's largest step below the same block's by-phases case's
# smallest, or its smallest above the largest), the agreement counts at
# least the cases decided faster (slower) in every run, and, as neither,
# those decided faster in one run and slower in another.
# usage: check_halo_agreed.sh CSV KIND OUTDIR
set -u
source "$(dirname "$0")/../../tools/per_rank.sh"
csv=$1 output=$(per_rank_file "$2" "$3" 0 stdout)
source "$(dirname "$0")/csv_preamble.sh"
[ -f "$output" ] || { echo "FAIL: no output at $output"; exit 1; }
[ -f "$csv" ] || { echo "FAIL: no CSV at $csv"; exit 1; }
grep -q '^# over [0-9]* runs: ' "$output" || { echo "FAIL: $output has no agreement over runs"; exit 1; }

# "own|RUN|BLOCK|N F S X" per run's tally, "agreed|BLOCK|N F S X" per agreement.
tallies=$(awk '
  function counts(line) {
    sub(/.*, of /, "", line)
    split(line, w, /[ ,:]+/)  # N cases F faster in every ... S slower X neither
    return w[1] " " w[3] " " w[8 + (line ~ /of every run/ ? 3 : 0)] " " w[10 + (line ~ /of every run/ ? 3 : 0)]
  }
  BEGIN { run = 1 }
  /^# run [0-9]+ of / { run = $3 }
  /^# over [0-9]+ runs: / { over = 1 }
  !over && /^# direct against by phases, block / { block = $7; sub(/:$/, "", block) }
  !over && /^# direct against by phases, of [0-9]+ cases: / { print "own|" run "|" block "|" counts($0) }
  over && /^# block / { block = $3; sub(/[:,]$/, "", block) }
  over && /^#   agreed direct against by phases, / { print "agreed|" block "|" counts($0) }' "$output")

problems=$(awk -F, -v tallies="$tallies" "$csv_awk"'
  col("status") == "timed" {
    block = col("block"); c = col("mode") " " col("description"); run = col("run"); scheme = col("scheme")
    if (run + 0 > runs) runs = run + 0
    lo[run, block, scheme, c] = col("step_min_us"); hi[run, block, scheme, c] = col("step_max_us")
    if (scheme == "direct") { cases[block, c] = 1; if (col("vs_phases") != "") ratio[run, block, c] = 1 }
  }
  END {
    n = split(tallies, lines, "\n")
    for (i = 1; i <= n; i++) {
      split(lines[i], f, "|")
      if (f[1] == "own") { own[f[2], f[3]] = f[4]; continue }
      block = f[2]; split(f[3], a, " "); seen[block] = 1
      want = 0; pf = 0; ps = 0; pn = 0
      for (key in cases) {
        split(key, k, SUBSEP); if (k[1] != block) continue
        c = k[2]; every = 1; fast = 0; slow = 0
        for (r = 1; r <= runs; r++) {
          if (!((r, block, c) in ratio)) { every = 0; break }
          if (hi[r, block, "direct", c] < lo[r, block, "phases", c]) fast++
          else if (lo[r, block, "direct", c] > hi[r, block, "phases", c]) slow++
        }
        if (!every) continue
        want++
        if (fast == runs) pf++
        else if (slow == runs) ps++
        else if (fast > 0 && slow > 0) pn++
      }
      if (a[1] != want) print block ": agreed over " a[1] " cases, the CSV has " want " with a /phases ratio in every run"
      if (a[2] < pf) print block ": agreed " a[2] " faster, yet the CSV shows " pf " faster in every repetition of every run"
      if (a[3] < ps) print block ": agreed " a[3] " slower, yet the CSV shows " ps " slower in every repetition of every run"
      if (a[4] < pn) print block ": agreed " a[4] " neither, yet the CSV shows " pn " faster in one run and slower in another"
      for (r = 1; r <= runs; r++) {
        if (!((r, block) in own)) { print block ": run " r " has no tally of direct against by phases"; continue }
        split(own[r, block], o, " ")
        if (a[2] > o[2]) print block ": agreed " a[2] " faster, run " r "'"'"'s own tally " o[2]
        if (a[3] > o[3]) print block ": agreed " a[3] " slower, run " r "'"'"'s own tally " o[3]
      }
    }
    for (key in cases) { split(key, k, SUBSEP); if (!(k[1] in seen)) { seen[k[1]] = 1; print k[1] ": no agreement of direct against by phases" } }
  }' "$csv") || problems="the check of the CSV could not run"
if [ -n "$problems" ]; then
  while IFS= read -r line; do echo "FAIL: $line"; done <<<"$problems"
  exit 1
fi
echo "the agreement of direct against by phases holds to each run's tally and the CSV ($(grep -c '^agreed|' <<<"$tallies") blocks)"
