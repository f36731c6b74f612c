#!/usr/bin/env bash
# Checks column_bench's figures as a user reads them: its CSV and the table
# rank 0 printed, for one run.
#   - the CSV has one row per method and per ratio for each shape, with a
#     positive median between its min and max, and the payload of the shape;
#   - every figure and ratio of the table is the CSV's, in the same column,
#     with the same noise mark;
#   - each ratio's smallest and largest lie within what its two methods'
#     smallest and largest allow (it is paired by repetition, so its median
#     need not be the ratio of their medians);
#   - with --delayed METHOD US (rank 0's clock moved on by US microseconds at
#     each of METHOD's sends): METHOD's figure is about US / 2 above the
#     others' (on a loaded machine a round trip itself can take milliseconds),
#     no other carries the delay, every ratio over METHOD is below 1, every
#     ratio of METHOD above, and the verdict never names it;
#   - the datatype guidelines block lists, per shape and reference, exactly
#     the datatype methods slower than it in every repetition; where the CSV
#     has that ratio (vector against pack and manual), with its median; with
#     --delayed, a delayed datatype method is listed against every reference
#     and a delayed reference has no method listed against it;
#   - the verdict names ways to move a column only, never the contiguous
#     lower bound;
#   - with --noisy METHOD: METHOD and every ratio of it are marked noisy;
#   - the header warns that both ranks can only run on one CPU, and every
#     CSV row marks it, exactly when --shared-core is given;
#   - with --methods LIST (the run's --methods): only those methods and the
#     ratios of two of them have CSV rows; every other column shows "-", and
#     the verdict names only those.
# Only the first run's rows are checked.
# usage: check_figures.sh CSV KIND OUTDIR SHAPE... [--delayed METHOD US] [--noisy METHOD]
#                         [--shared-core] [--methods M,M,...]
# KIND and OUTDIR say where the launcher put rank 0's output (per_rank.sh).
set -u
source "$(dirname "$0")/output.sh"
bench_output "$1" "$2" "$3"
shift 3
shapes=() delayed="" delay=0 noisy="" shared=0 chosen=""
while [ $# -gt 0 ]; do
  case "$1" in
    --delayed) delayed=$2 delay=$3; shift 3 ;;
    --noisy) noisy=$2; shift 2 ;;
    --shared-core) shared=1; shift ;;
    --methods) chosen=" ${2//,/ } "; shift 2 ;;
    *) shapes+=("$1"); shift ;;
  esac
done
# The table has a column for every quantity; the CSV rows, and the checks
# below, only the timed ones.
columns=("${methods[@]}" "${ratios[@]}")
if [ -n "$chosen" ]; then
  timed() { [[ "$chosen" == *" $1 "* ]]; }
  kept=()
  for m in "${methods[@]}"; do timed "$m" && kept+=("$m"); done
  methods=("${kept[@]}")
  kept=()
  for q in "${ratios[@]}"; do
    read -r num den <<<"$(ratio_methods "$q")"
    timed "$num" && timed "$den" && kept+=("$q")
  done
  ratios=("${kept[@]}")
  kept=()
  for m in "${candidates[@]}"; do timed "$m" && kept+=("$m"); done
  candidates=("${kept[@]}")
  kept=()
  for m in "${references[@]}"; do timed "$m" && timed vector && kept+=("$m"); done
  references=("${kept[@]}")
fi
header="run,rows,cols,bytes,quantity,median,min,max,noisy,iterations,repetitions,shared_core,block"
quantities=${#columns[@]}

[ "$(head -n1 "$csv")" = "$header" ] || fail "CSV header is '$(head -n1 "$csv")'"
rows=$(awk -F, "$csv_awk"'col("run") == 1' "$csv" | wc -l)
[ "$rows" -eq $((${#shapes[@]} * (${#methods[@]} + ${#ratios[@]}))) ] || fail "$rows CSV rows for ${#shapes[@]} shape(s)"
marked=$(awk -F, "$csv_awk"'row() && col("shared_core") != 0' "$csv" | wc -l)
warned=$(grep -c '^# WARNING: ranks 0 and 1 can only run on CPU [0-9]* of one machine' "$table")
[ "$(grep -c '^# warning: ranks 0 and 1 can only run on CPU' "$csv_file")" -eq "$shared" ] ||
  fail "the CSV's warning lines do not say whether the ranks shared a CPU ($shared)"
if [ "$shared" -eq 1 ]; then
  [ "$warned" -eq 1 ] || fail "the header does not warn that both ranks share one core"
  [ "$marked" -eq $(($(wc -l <"$csv") - 1)) ] || fail "only $marked CSV rows mark the shared core"
else
  [ "$warned" -eq 0 ] || fail "the header warns of a shared core: $(grep '^# WARNING' "$table")"
  [ "$marked" -eq 0 ] || fail "$marked CSV rows mark a shared core"
fi
# One run: no run headings, no summary over runs.
if [ "$(awk -F, "$csv_awk"'col("run") + 0 > max { max = col("run") + 0 } END { print max + 0 }' "$csv")" -eq 1 ]; then
  ! grep -q '^# run [0-9]* of \|^# reproducibility' "$table" ||
    fail "a single run prints what only several runs have: $(grep -m1 '^# run [0-9]* of \|^# reproducibility' "$table")"
fi
# The first run's block: its heading and the lines that list violations.
guidelines=$(awk '/^# datatype guidelines/ { if (seen++) exit; on = 1; print; next }
                  on && /^# +[0-9]+x[0-9]+  slower than / { print; next } { on = 0 }' "$table")
[ -n "$guidelines" ] || fail "no datatype guidelines block"

# listed SHAPE REFERENCE: the datatype methods the block lists as slower than
# REFERENCE at SHAPE, "name ratio" a line.
listed() {
  awk -v s="$1" -v r="$2" '$1 == "#" && $2 == s && $3 == "slower" && $5 == r ":" {
    sub(/^.*: /, ""); n = split($0, items, ", ");
    for (k = 1; k <= n; k++) { split(items[k], w, " "); sub(/x$/, "", w[2]); print w[1], w[2] } }' \
    <<<"$guidelines"
}

value() {  # value SHAPE QUANTITY COLUMN: a column of run 1's CSV row (median, noisy...)
  awk -F, -v s="$1" -v q="$2" -v f="$3" "$csv_awk"'
    col("run") == 1 && col("block") == s && col("quantity") == q { print col(f) }' "$csv"
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

for shape in "${shapes[@]}"; do
  row=$(awk -v s="$shape" '$1 == s' "$table")
  [ -n "$row" ] || { fail "no table row for $shape"; continue; }
  read -r -a fields <<<"$row"
  rows_of=${shape%x*}
  [ "${fields[1]}" = "$((8 * rows_of))" ] || fail "$shape: the table says ${fields[1]} bytes"
  column=2
  for quantity in "${columns[@]}"; do
    line=$(awk -F, -v s="$shape" -v q="$quantity" -v n="$rows_of" "$csv_awk"'
      col("run") == 1 && col("block") == s && col("quantity") == q {
        sane = col("bytes") == 8 * n && col("median") > 0 && col("min") <= col("median") &&
               col("median") <= col("max") && (col("noisy") == 0 || col("noisy") == 1)
        print (sane ? "" : "implausible ") $0
      }' "$csv")
    if [[ " ${methods[*]} ${ratios[*]} " != *" $quantity "* ]]; then
      [ -z "$line" ] || fail "$shape: $quantity was not timed, yet has a CSV row"
      [ "${fields[$column]}" = "-" ] || fail "$shape: $quantity was not timed, yet the table shows ${fields[$column]}"
      column=$((column + 1))
      continue
    fi
    if [ "$(grep -c . <<<"$line")" -ne 1 ]; then
      fail "$shape: expected one CSV row for $quantity"
      column=$((column + 1))
      continue
    fi
    [[ "$line" != implausible* ]] || fail "$shape: $line in the CSV"
    shown=${fields[$column]}
    mark=""
    [ "${shown%\*}" != "$shown" ] && mark="*"
    shown=${shown%\*}
    median=$(value "$shape" "$quantity" median)
    # The table rounds: 3 decimals for latencies (1 from 100 us), 2 for ratios.
    awk -v a="$shown" -v b="$median" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 0.051 || d <= 0.0005 * b) }' ||
      fail "$shape: the table shows $shown for $quantity, the CSV $median"
    noise=$(value "$shape" "$quantity" noisy)
    if [ "$mark" = "*" ] && [ "$noise" != 1 ]; then
      fail "$shape: $quantity is marked in the table, not in the CSV"
    elif [ "$mark" = "" ] && [ "$noise" = 1 ]; then
      fail "$shape: $quantity is noisy in the CSV, not marked in the table"
    fi
    column=$((column + 1))
  done
  verdict="${fields[*]:$((2 + quantities))}"
  for name in $verdict; do
    [ "$name" = "~" ] || [[ " ${candidates[*]} " == *" $name "* ]] ||
      fail "$shape: the verdict '$verdict' names $name, no way to move a column"
  done

  for quantity in "${ratios[@]}"; do
    read -r num den <<<"$(ratio_methods "$quantity")"
    reported=$(value "$shape" "$quantity" median)
    # Each repetition's ratio lies between the numerator's smallest over the
    # denominator's largest and the other way round, so the ratio's own
    # smallest and largest do too (the CSV keeps six digits).
    low=$(awk -v a="$(value "$shape" "$num" min)" -v b="$(value "$shape" "$den" max)" 'BEGIN { print a / b }')
    high=$(awk -v a="$(value "$shape" "$num" max)" -v b="$(value "$shape" "$den" min)" 'BEGIN { print a / b }')
    awk -v lo="$(value "$shape" "$quantity" min)" -v hi="$(value "$shape" "$quantity" max)" \
        -v low="$low" -v high="$high" 'BEGIN { exit !(lo >= low * 0.9999 && hi <= high * 1.0001) }' ||
      fail "$shape: $quantity ranges $(value "$shape" "$quantity" min)-$(value "$shape" "$quantity" max), its figures allow $low-$high"
    if [ "$den" = "$delayed" ]; then
      above 1 "$reported" || fail "$shape: $quantity is $reported, over a delayed $den"
    elif [ "$num" = "$delayed" ]; then
      above "$reported" 1 || fail "$shape: $quantity is $reported, of a delayed $num"
    fi
    if [ -n "$noisy" ] && { [ "$num" = "$noisy" ] || [ "$den" = "$noisy" ]; }; then
      [ "$(value "$shape" "$quantity" noisy)" = 1 ] || fail "$shape: $quantity is not marked noisy"
    fi
  done

  if [ -n "$delayed" ]; then
    half=$(awk -v d="$delay" 'BEGIN { print d / 2 }')
    got=$(value "$shape" "$delayed" median)
    # The shim moves the clock by exactly that, on top of the method's own
    # time, which is about the others': their middle figure stands for it.
    others=()
    for other in "${methods[@]}"; do
      [ "$other" = "$delayed" ] || others+=("$(value "$shape" "$other" median)")
    done
    base=$(printf '%s\n' "${others[@]}" | sort -g |
           awk '{ v[NR] = $1 } END { print (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2 }')
    extra=$(awk -v g="$got" -v b="$base" 'BEGIN { print g - b }')
    # A halved or doubled delay is far outside.
    { above "$extra" "$(awk -v h="$half" 'BEGIN { print 0.75 * h }')" &&
      above "$(awk -v h="$half" 'BEGIN { print 1.25 * h }')" "$extra"; } ||
      fail "$shape: $delayed takes $got us, $extra above the others' $base; half the delayed round trip is $half"
    for other in "${methods[@]}"; do
      [ "$other" = "$delayed" ] && continue
      o=$(value "$shape" "$other" median)
      above "$(awk -v b="$base" -v h="$half" 'BEGIN { print b + h / 2 }')" "$o" ||
        fail "$shape: $other takes $o us beside a delayed $delayed, the others $base"
    done
    for name in $verdict; do
      [ "$name" = "$delayed" ] && fail "$shape: the verdict '$verdict' names the delayed $delayed"
    done
  fi
  if [ -n "$noisy" ]; then
    [ "$(value "$shape" "$noisy" noisy)" = 1 ] || fail "$shape: $noisy is not marked noisy"
  fi

  for reference in "${references[@]}"; do
    list=$(listed "$shape" "$reference")
    # Vector's ratios to both references are in the CSV: listed exactly when
    # slower in every repetition, at the CSV's median.
    quantity=vector/$reference
    shown=$(awk '$1 == "vector" { print $2 }' <<<"$list")
    smallest=$(value "$shape" "$quantity" min)
    # The CSV keeps six digits: a smallest ratio that shows as 1 may be either.
    if above "$smallest" 1.00001; then
      if [ -z "$shown" ]; then
        fail "$shape: vector is slower than $reference in every repetition, not listed"
      elif ! awk -v a="$shown" -v b="$(value "$shape" "$quantity" median)" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 0.0051 || d <= 0.00001 * b) }'; then
        fail "$shape: vector listed as ${shown}x $reference, the CSV's $quantity is $(value "$shape" "$quantity" median)"
      fi
    elif above 0.99999 "$smallest" && [ -n "$shown" ]; then
      fail "$shape: vector listed as slower than $reference, though not in every repetition"
    fi
    while read -r name ratio; do
      [ -n "$name" ] || continue
      [[ " ${datatypes[*]} " == *" $name "* ]] || fail "$shape: $name, no datatype method, listed against $reference"
      # Above 1 in every repetition, so at least 1.00 as printed.
      awk -v r="$ratio" 'BEGIN { exit !(r >= 1) }' || fail "$shape: $name listed as ${ratio}x $reference"
    done <<<"$list"
    if [ -n "$delayed" ]; then
      if [ "$delayed" = "$reference" ] && [ -n "$list" ]; then
        fail "$shape: methods listed as slower than the delayed $reference: $(echo $list)"
      elif [[ " ${datatypes[*]} " == *" $delayed "* ]] && ! grep -q "^$delayed " <<<"$list"; then
        fail "$shape: the delayed $delayed is not listed as slower than $reference"
      fi
    fi
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "figures of ${shapes[*]}: table and CSV agree${delayed:+, $delayed delayed by $delay us}${noisy:+, $noisy noisy}"
