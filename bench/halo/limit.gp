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

# What is drawn, read from the CSV by its header's names (plot_limit.awk).
select(what, vars) = sprintf("awk -F, -v what=%s %s -f '%s/../common/csv.awk' -f '%s/plot_limit.awk' '%s'", what, vars, dir, dir, csv)
limit(what) = select(what, '')
modes = system(limit('modes'))
# One mode's lines, each "description:scheme:place" (plot_limit.awk).
lines(m) = system(select('lines', sprintf('-v mode=%s', m)))
field(text, k) = k == 1 ? text[1:strstrt(text, ':') - 1] : field(text[strstrt(text, ':') + 1:], k - 1)
points(m, line) = '< '.select('points', sprintf('-v mode=%s -v line=%s', m, line))
# Point types as distinct as gnuplot's set has them, filled and open, by place.
types = "7 6 5 4 9 8 13 12 11 10 3 2 1"
typeOf(place) = int(word(types, (place - 1) % words(types) + 1))
schemes = system(limit('schemes'))
both = words(schemes) > 1
leftOut = system(sprintf("awk -F, -f '%s/../common/csv.awk' -f '%s/plot_left_out.awk' '%s'", dir, dir, csv))
panels = words(modes)
# No mode with a lower bound timed (only the one-sided modes, say): one
# empty panel that says so, not a layout of no panels.
if (panels == 0) {
  set terminal pngcairo size 480,300 font ',9'
  set output png
  why = leftOut eq '' ? '' : "\nno line: ".leftOut
  set title sprintf("Each way against the limit %s\nno mode with a lower bound was timed%s", name, why)
  unset border; unset tics; unset key
  plot [0:1] [0:1] 2 notitle
  exit
}
columns = panels < 3 ? panels : 3
rows = (panels + columns - 1) / columns
set terminal pngcairo size (420 * columns),(320 * rows + 120) font ',9'
set output png
runs = system(limit('runs'))
set multiplot layout rows,columns title sprintf("Each way against the limit (x/limit: step over the same messages from contiguous buffers) %s%s%s%s", \
    name, runs > 1 ? sprintf(', run 1 of %s', runs) : '', both ? "\nsolid: by phases, dashed: direct" : '', leftOut eq '' ? '' : "\nno line: ".leftOut)
set logscale x 2
# One block alone: a range around its one size, not an empty one.
sizes = system(limit('sizes'))
if (words(sizes) == 1) { size = word(sizes, 1) + 0; set xrange [size / 2.0 : size * 2.0] }
set format x '%.0b %BB'
set xtics 4
set xlabel 'halo bytes per rank and step'
set ylabel 'x/limit'
# One y range for every panel, from below the limit (or the lowest point)
# to above the highest point; a log scale when the points span more than 10x.
low = real(system(limit('low')))
high = real(system(limit('high')))
low = low < 1 ? low : 1
if (high / low > 10) { set logscale y; set yrange [low / 1.2 : high * 1.2] } else { set yrange [low - 0.1 * (high - low + 0.5) : high + 0.1 * (high - low + 0.5)] }
set key top left font ',8'
set grid ytics
set datafile columnheaders
do for [i = 1:panels] {
  mode = word(modes, i)
  ls = lines(mode)
  set title mode
  plot for [k = 1:words(ls)] points(mode, word(ls, k)) using "halo_bytes":"x_limit" with linespoints \
         lc int(field(word(ls, k), 3)) dt 1+(field(word(ls, k), 2) eq 'direct') \
         pt typeOf(int(field(word(ls, k), 3))) ps 0.8 \
         title (field(word(ls, k), 2) eq 'direct' && strstrt(ls, field(word(ls, k), 1).':phases') > 0 ? '' : field(word(ls, k), 1)), \
       for [s = 1:(both ? 2 : 0)] keyentry with lines lc 'black' dt s title (s == 1 ? 'by phases' : 'direct')
}
unset multiplot
