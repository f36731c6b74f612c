# halo_bench's CSV as how far each way stands from the limit, from its first
# run: a panel per mode that has a lower bound, in each a line per
# description of its x/limit (the step over the same messages from and
# into contiguous buffers; 1 is the limit) against the halo bytes one rank
# moves per step, one point per block; by the direct scheme dashed, by
# phases solid (the key says so when both ran). Every description keeps its
# colour and point type in every panel, so that lines on top of each other
# stay told apart, and every panel has the same y range, so that panels
# compare at a glance. A case not timed (wrong, or left out) has no point;
# the title says which modes, or modes of one scheme, have no line, and why
# (plot_left_out.awk).
# usage: gnuplot -e "csv='halo.csv'; png='halo-limit.png'; name='(Open MPI, 3-D)'" bench/halo/limit.gp
if (!exists("csv")) csv = 'halo_bench.csv'
if (!exists("png")) png = 'halo_bench-limit.png'
if (!exists("name")) name = ''
if (!exists("dir")) dir = 'bench/halo'

# Run 1's timed cases that have an x/limit: column 5 the halo bytes, 7 the
# mode, 8 the description, 18 x/limit, 24 the scheme.
timed = "$1 == 1 && $9 == \"timed\" && $18 != \"\" && $7 != \"copy-only\""
# (gnuplot's sprintf mangles a %% among long arguments: awk's print, not printf.)
modes = system(sprintf("awk -F, -v ORS=' ' '%s && !seen[$7]++ { print $7 }' '%s'", timed, csv))
# One mode's lines, each "description:scheme:place", the place the
# description's among all of them, so a description keeps its colour and
# point type.
lines(m) = system(sprintf("awk -F, -v ORS=' ' '%s { if (!($8 in place)) place[$8] = ++n; if ($7 == \"%s\" && !seen[$8 \":\" $24]++) print $8 \":\" $24 \":\" place[$8] }' '%s'", \
                          timed, m, csv))
field(text, k) = k == 1 ? text[1:strstrt(text, ':') - 1] : field(text[strstrt(text, ':') + 1:], k - 1)
points(m, line) = sprintf("< awk -F, '%s && $7 == \"%s\" && $8 == \"%s\" && $24 == \"%s\" { print $5, $18 }' '%s' | sort -n", \
                          timed, m, field(line, 1), field(line, 2), csv)
# Point types as distinct as gnuplot's set has them, filled and open, by place.
types = "7 6 5 4 9 8 13 12 11 10 3 2 1"
typeOf(place) = int(word(types, (place - 1) % words(types) + 1))
schemes = system(sprintf("awk -F, -v ORS=' ' '%s && !seen[$24]++ { print $24 }' '%s'", timed, csv))
both = words(schemes) > 1
leftOut = system(sprintf("awk -F, -f '%s/plot_left_out.awk' '%s'", dir, csv))
panels = words(modes)
columns = panels < 3 ? panels : 3
rows = (panels + columns - 1) / columns
set terminal pngcairo size (420 * columns),(320 * rows + 120) font ',9'
set output png
runs = system(sprintf("awk -F, '$1 + 0 > n { n = $1 + 0 } END { print n }' '%s'", csv))
set multiplot layout rows,columns title sprintf("Each way against the limit (x/limit: step over the same messages from contiguous buffers) %s%s%s%s", \
    name, runs > 1 ? sprintf(', run 1 of %s', runs) : '', both ? "\nsolid: by phases, dashed: direct" : '', leftOut eq '' ? '' : "\nno line: ".leftOut)
set logscale x 2
# One block alone: a range around its one size, not an empty one.
sizes = system(sprintf("awk -F, -v ORS=' ' '%s && !seen[$5]++ { print $5 }' '%s'", timed, csv))
if (words(sizes) == 1) { size = word(sizes, 1) + 0; set xrange [size / 2.0 : size * 2.0] }
set format x '%.0b %BB'
set xtics 4
set xlabel 'halo bytes per rank and step'
set ylabel 'x/limit'
# One y range for every panel, from below the limit (or the lowest point)
# to above the highest point; a log scale when the points span more than 10x.
low = real(system(sprintf("awk -F, '%s && (n++ == 0 || $18 + 0 < m) { m = $18 + 0 } END { print m }' '%s'", timed, csv)))
high = real(system(sprintf("awk -F, '%s && $18 + 0 > m { m = $18 + 0 } END { print m }' '%s'", timed, csv)))
low = low < 1 ? low : 1
if (high / low > 10) { set logscale y; set yrange [low / 1.2 : high * 1.2] } else { set yrange [low - 0.1 * (high - low + 0.5) : high + 0.1 * (high - low + 0.5)] }
set key top left font ',8'
set grid ytics
do for [i = 1:panels] {
  mode = word(modes, i)
  ls = lines(mode)
  set title mode
  plot for [k = 1:words(ls)] points(mode, word(ls, k)) using 1:2 with linespoints \
         lc int(field(word(ls, k), 3)) dt 1+(field(word(ls, k), 2) eq 'direct') \
         pt typeOf(int(field(word(ls, k), 3))) ps 0.8 \
         title (field(word(ls, k), 2) eq 'direct' && strstrt(ls, field(word(ls, k), 1).':phases') > 0 ? '' : field(word(ls, k), 1)), \
       for [s = 1:(both ? 2 : 0)] keyentry with lines lc 'black' dt s title (s == 1 ? 'by phases' : 'direct')
}
unset multiplot
