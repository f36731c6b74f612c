#!/usr/bin/env bash
# Reads a6_halo_exchange's JSON report (--report) as a script would, with jq,
# and holds it to what the same run printed: the library line, the grid and
# block and scheme of the header, one entry per case with the verdict its harness line
# gave (and, for a wrong case, that line's first wrong cell), the left-out
# cases (a mode this library lacks among them, never failed), the failed
# count of the summary, the verdict line; and the table's
# cell of every case agrees with the entry. Field by field too: the schema,
# what the header says of each rule on this grid, a wrong case's cell (rank,
# place and direction, local and global cell, expected and actual values and
# what each names) and the rule its blocks fit, the reason a case could not
# run (and the library's words) or was left out; and the verdict quotes the
# first case that could not run. What MPI_Topo_test said of a misnamed
# graph: the finding's line and field alike, each case it names could not
# run for it, and its run on the graph made without topology said as that
# case's line after it says. With --wrong MODE DESCRIPTION
# that case must be among the wrong ones (where the library misnamed the
# graph, wrong on the graph made without topology).
# usage: check_report.sh REPORT KIND OUTDIR [--wrong MODE DESCRIPTION]
#   KIND and OUTDIR say where the launcher put rank 0's output (per_rank.sh).
set -u
source "$(dirname "$0")/../../tools/per_rank.sh"
report=$1 output=$(per_rank_file "$2" "$3" 0 stdout)
shift 3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ -f "$output" ] || { echo "FAIL: no output at $output"; exit 1; }
jq -e . "$report" >/dev/null || { echo "FAIL: $report is not JSON"; exit 1; }
field() { jq -r "$1" "$report"; }

[ "$(field .program)" = a6_halo_exchange ] || fail "program is $(field .program)"
[ "# MPI library: $(field .library)" = "$(grep '^# MPI library: ' "$output")" ] ||
  fail "library '$(field .library)' is not the header's"
version=$(field .version)
[ -n "$version" ] && [[ "$(field .library)" == *"$version"* ]] || fail "version '$version' is not in the library line"
header=$(grep '^# a6_halo_exchange: grid ' "$output")
shape=$(field '"grid \(.grid | map(tostring) | join("x")), periodic \(.periodic | map(if . then 1 else 0 end) | join(",")), block \(.block | map(tostring) | join("x")), ghost \(.ghost)"')
[[ "$header" == "# a6_halo_exchange: $shape,"* ]] || fail "'$shape' is not the header's '$header'"
scheme=$(sed -n 's/^# a6_halo_exchange: .*, scheme \([a-z]*\), .*/\1/p' <<<"$header")
[ "$(field .scheme)" = "${scheme:-phases}" ] || fail "scheme '$(field .scheme)' is not the header's '${scheme:-phases}'"
[ "$(field .ranks)" = "$(field 'reduce .grid[] as $d (1; . * $d)')" ] || fail "$(field .ranks) ranks on a $(field '.grid | join("x")') grid"
[ "$(field .schema)" = 2 ] || fail "schema $(field .schema), not 2"
[ "$(field .complete)" = true ] && [ "$(field .running)" = null ] || fail "a whole run's report says it is not complete"
[ "$(grep '^# rule [a-z-]* on [a-z]*: [a-z]* on this grid$' "$output" | sort)" = \
  "$(field '.rules_on_this_grid[] | "# rule \(.rule) on \(.topology): \(if .wrong then "wrong" else "right" end) on this grid"' | sort)" ] ||
  fail "the rules on this grid are not the header's"

# Every case the program named, in its order, against the report's entry:
# the entries read once, "mode description" to verdict and first wrong cell.
# A wrong case's fields said again as the line says them: the cell, then
# "; blocks placed ..." up to the rule's own words, and its last part.
declare -A verdicts=() cells=() fields=() rules=() misplaced=() whys=() errors=()
while IFS=$'\t' read -r mode description verdict cell said rule lost why error; do
  verdicts["$mode $description"]=$verdict cells["$mode $description"]=$cell fields["$mode $description"]=$said
  rules["$mode $description"]=$rule misplaced["$mode $description"]=$lost
  whys["$mode $description"]=$why errors["$mode $description"]=$error
done < <(jq -r '
  def coords: "(" + (map(if . > 0 then "+" + tostring else tostring end) | join(", ")) + ")";
  def plain: "(" + (map(tostring) | join(", ")) + ")";
  def direction_of:  # what the place says, as offsets
    if test("^ghost towards ") then null
    elif . == "interior" or . == "guard margin" then null
    else [(if test("^north") then -1 elif test("^south") then 1 else 0 end),
          (if test("west") then -1 elif test("east") then 1 else 0 end)] end;
  .cases[] | [.mode, .description, .verdict, (.first_wrong_cell // "null"),
    (if .wrong_cell == null then "null" else .wrong_cell |
       if (.place | test("^ghost towards ")) and .place != "ghost towards " + (.direction | coords) then "direction \(.direction) is not the place \(.place)"
       elif (.place | test("^ghost towards ") | not) and (.place | direction_of) != .direction then "direction \(.direction) is not the place \(.place)"
       else "iteration \(.iteration): rank \(.rank), \(.place), local \(.local | plain), global \(.global | plain): expected \(.expected.value) (\(.expected.names)), actual \(.actual.value) (\(.actual.names))" end end),
    (if .rule == null then "null" elif .rule.placed == "by rule" then
       "; blocks placed by rule" + (if (.rule.rules | length) > 1 then "s " else " " end) + (.rule.rules | join(", ")) + " on " + .topology + " ("
     else "; blocks placed " + .rule.placed end),
    (.rule.misplaced // "null"), (.why // "null"), (.library_error // "null")] | @tsv' "$report")
verdict_of() { echo "${verdicts["$1 $2"]:-}"; }
# The summary table read once, "mode description" to its cell: the rows
# that follow the last line of description names.
declare -A table=()
while IFS=$'\t' read -r mode description cell; do
  table["$mode $description"]=$cell
done < <(awk '
  /^#           *[a-z]/ { n = split(substr($0, 2), names, " "); rows = 1; delete cells; next }
  rows && /^# [a-z0-9-]+  / {
    line = $0; gsub(/no run/, "no-run", line); split(line, f, " ")
    for (k = 1; k <= n; ++k) cells[f[2] "\t" names[k]] = f[2 + k]
    next
  }
  { rows = 0 }
  END { for (c in cells) print c "\t" cells[c] }' "$output")
named=0
while IFS= read -r line; do
  case "$line" in
    'Test successful! Expected value == actual value (="'*': exact")')
      c=${line#*(=\"} c=${c%%: exact*} want=exact ;;
    'Error in test: expected value "'*)
      c=${line#Error in test: expected value \"} c=${c%%: exact*}
      detail=${line#*but actual value was \"$c: } detail=${detail%\"}
      case "$detail" in 'could not run: '*) want="could not run" ;; *) want=wrong ;; esac ;;
    '# '*': left out, see --list') c=${line#\# } c=${c%%: left out*} want="left out" ;;
    '# '*': not in this library') c=${line#\# } c=${c%%: not in this library} want="left out" ;;
    *) continue ;;
  esac
  named=$((named + 1))
  mode=${c%% *} description=${c#* }
  got=${verdicts["$mode $description"]:-}
  [ "$got" = "$want" ] || fail "$c: the report says '$got', the run '$want'"
  if [ "$want" = wrong ]; then
    [ "${cells["$mode $description"]:-}" = "$detail" ] || fail "$c: the report's first wrong cell is not the run's"
    said=${fields["$mode $description"]:-} rule=${rules["$mode $description"]:-}
    [ "$said" = "${detail%%; blocks placed *}" ] || fail "$c: the report's wrong cell says '$said', the run '${detail%%; blocks placed *}'"
    [[ "$detail" == *"$rule"* ]] || fail "$c: the report's rule, '$rule', is not the run's"
    lost=${misplaced["$mode $description"]:-}
    [ "$lost" = null ] || [[ "$detail" == *"): $lost" || "$detail" == *"rule: $lost" ]] || fail "$c: the report's misplaced block, '$lost', is not the run's"
  elif [ "$want" = "could not run" ]; then
    why=${whys["$mode $description"]:-} error=${errors["$mode $description"]:-}
    [ "$why" = "${detail#could not run: }" ] || fail "$c: the report's reason, '$why', is not the run's, '${detail#could not run: }'"
    [ "$error" = null ] || [ "$error" = "$why" ] || fail "$c: the library's words, '$error', are not the reason, '$why'"
  elif [ "$want" = "left out" ]; then
    why=${whys["$mode $description"]:-}
    [ "$why" = "${line#\# $c: }" ] || fail "$c: the report says it was left out because '$why', the run '${line#\# $c: }'"
  fi
  # The table's cell for the case.
  cell=${table["$mode $description"]:-}
  case "$want" in exact) w=exact ;; wrong) w=WRONG ;; "could not run") w=no-run ;; *) w=- ;; esac
  [ "$cell" = "$w" ] || fail "$c: the table's cell is '$cell', not '$w'"
done <"$output"
[ "$named" -eq "$(field '.cases | length')" ] || fail "the run named $named cases, the report has $(field '.cases | length')"
grep -qx "Failed tests: $(field .failed)" "$output" || fail "the report's $(field .failed) failed cases are not the summary's"
[ "# verdict: $(field .verdict)" = "$(grep '^# verdict: ' "$output")" ] || fail "the verdict is not the run's"
# What could not run is said with the first such case's reason.
first_why=$(field '[.cases[] | select(.verdict == "could not run")][0].why // empty')
if [ -n "$first_why" ]; then
  [[ "$(field .verdict)" == *"could not run on this library: "*" ($first_why); grid "* ||
    "$(field .verdict)" == *"could not run on this library: "*" ($first_why); the same graph made from a communicator without topology: "* ]] ||
    fail "the verdict does not quote the first case that could not run ($first_why)"
fi

# MPI_Topo_test's finding: its line and field, the cases it counts, each of
# them could not run for it, and the case's run without topology as its
# line says.
finding=$(sed -n 's/^# topology: //p' "$output")
[ "$(field '.topology_finding // empty')" = "$finding" ] ||
  fail "the report's topology finding, '$(field '.topology_finding')', is not the run's, '$finding'"
misnamed=$(field '[.cases[] | select(.topo_test != null)] | length')
if [ -n "$finding" ]; then
  [[ "$finding" == *", in $misnamed case"* ]] || fail "the finding does not count the report's $misnamed cases of a misnamed graph: $finding"
else
  [ "$misnamed" -eq 0 ] || fail "$misnamed cases name what MPI_Topo_test said, but the run has no finding"
fi
while IFS=$'\t' read -r mode description verdict why says beside; do
  [ "$verdict" = "could not run" ] && [ "$why" = "the graph made from the Cartesian communicator: MPI_Topo_test says $says" ] ||
    fail "$mode $description: MPI_Topo_test says $says, but the case is '$verdict' ($why)"
  line=$(grep -F "# $mode $description, on the same graph made from a communicator without topology: " "$output")
  [ "${line#*without topology: }" = "$beside" ] ||
    fail "$mode $description: the report says '$beside' without topology, the run '${line#*without topology: }'"
done < <(jq -r '.cases[] | select(.topo_test != null) | [.mode, .description, .verdict, (.why // "null"), .topo_test,
    (.without_topology | if . == null then "null" elif .verdict == "exact" then "exact"
     elif .verdict == "could not run" then "could not run: " + .detail else .detail end)] | @tsv' "$report")

if [ "${1:-}" = --wrong ]; then
  # On a graph the library misnamed, the case could not run, and the same
  # case on the graph made without topology is the one that must be wrong.
  beside=$(jq -r --arg m "$2" --arg d "$3" \
    '.cases[] | select(.mode == $m and .description == $d) | .without_topology.verdict // empty' "$report")
  [ "$(verdict_of "$2" "$3")" = wrong ] || [ "$beside" = wrong ] || fail "$2 $3 is not reported wrong"
fi
[ "$failures" -eq 0 ] || exit 1
echo "the report of $named cases on $(field .library) agrees with the run: $(field .verdict)"
