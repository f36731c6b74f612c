# halo_bench's CSV as how far each way stands from the limit, from its first
# run: a panel per mode that has a lower bound, in each a line per
# description of its x/limit (the step over the same messages from and
# into contiguous buffers; 1 is the limit) against the halo bytes one rank
# moves per step, one point per block; by the direct scheme dashed, by
# phases solid. A case not timed (wrong, or left out) has no point.
# usage: gnuplot -e "csv='halo.csv'; png='halo-limit.png'; name='(Open MPI, 3-D)'" bench/halo/limit.gp
if (!exists("csv")) csv = 'halo_bench.csv'
if (!exists("png")) png = 'halo_bench-limit.png'
if (!exists("name")) name = ''

# Run 1's timed cases that have an x/limit: column 5 the halo bytes, 7 the
# mode, 8 the description, 18 x/limit, 24 the scheme.
timed = "$1 == 1 && $9 == \"timed\" && $18 != \"\""
# (gnuplot's sprintf mangles a %% among long arguments: awk's print, not printf.)
modes = system(sprintf("awk -F, -v ORS=' ' '%s && !seen[$7]++ { print $7 }' '%s'", timed, csv))
# One mode's lines, each "description:scheme:colour", the colour the
# description's place among all of them, so a description keeps its colour.
lines(m) = system(sprintf("awk -F, -v ORS=' ' '%s { if (!($8 in colour)) colour[$8] = ++n; if ($7 == \"%s\" && !seen[$8 \":\" $24]++) print $8 \":\" $24 \":\" colour[$8] }' '%s'", \
                          timed, m, csv))
field(text, k) = k == 1 ? text[1:strstrt(text, ':') - 1] : field(text[strstrt(text, ':') + 1:], k - 1)
points(m, line) = sprintf("< awk -F, '%s && $7 == \"%s\" && $8 == \"%s\" && $24 == \"%s\" { print $5, $18 }' '%s' | sort -n", \
                          timed, m, field(line, 1), field(line, 2), csv)
panels = words(modes)
columns = panels < 3 ? panels : 3
rows = (panels + columns - 1) / columns
set terminal pngcairo size (420 * columns),(320 * rows + 80) font ',9'
set output png
set multiplot layout rows,columns title sprintf("Each way against the limit (x/limit: step over the same messages from contiguous buffers) %s\nsolid: by phases, dashed: direct", name)
set logscale x 2
# One block alone: a range around its one size, not an empty one.
sizes = system(sprintf("awk -F, -v ORS=' ' '%s && !seen[$5]++ { print $5 }' '%s'", timed, csv))
if (words(sizes) == 1) { size = word(sizes, 1) + 0; set xrange [size / 2.0 : size * 2.0] }
set format x '%.0b %BB'
set xtics 4
set xlabel 'halo bytes per rank and step'
set ylabel 'x/limit'
set yrange [0.5:*]
set key top left font ',8'
set grid ytics
do for [i = 1:panels] {
  mode = word(modes, i)
  ls = lines(mode)
  set title mode
  plot for [k = 1:words(ls)] points(mode, word(ls, k)) using 1:2 with linespoints \
         lc int(field(word(ls, k), 3)) dt 1+(field(word(ls, k), 2) eq 'direct') pt 7 ps 0.5 \
         title (field(word(ls, k), 2) eq 'direct' && strstrt(ls, field(word(ls, k), 1).':phases') > 0 ? '' : field(word(ls, k), 1))
}
unset multiplot
