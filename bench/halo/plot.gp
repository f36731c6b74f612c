# One exchange step of every timed case, one panel per block, from the first
# run in halo_bench's CSV: the step (bars, the slowest rank's, median; error
# bars min to max over the repetitions) and its column phase (points).
# usage: gnuplot -e "csv='halo.csv'; png='halo.png'; name='(Open MPI, 2x2)'" bench/halo/plot.gp
if (!exists("csv")) csv = 'halo_bench.csv'
if (!exists("png")) png = 'halo_bench.png'
if (!exists("name")) name = ''

set datafile separator ','
blocks = system(sprintf("awk -F, 'NR > 1 && $1 == 1 && !seen[$2 \"x\" $3]++ { print $2 \"x\" $3 }' '%s'", csv))
panels = words(blocks)
set terminal pngcairo size 1400,(380 * panels + 60) font ',10'
set output png
set multiplot layout panels,1 title sprintf('One halo exchange step of each case %s', name)
set logscale y 10
set format y '%g'
set ylabel 'microseconds'
set style fill solid 0.5
set boxwidth 0.8
set xtics rotate by 60 right font ',8'
set grid y
set key top left
do for [i = 1:panels] {
  block = word(blocks, i)
  rows = sprintf("< awk -F, '$1 == 1 && $2 \"x\" $3 == \"%s\" && $9 == \"timed\"' '%s'", block, csv)
  set title sprintf('block %s per rank', block)
  plot rows using 6:10:xtic(stringcolumn(7) . ' ' . stringcolumn(8)) with boxes title 'step', \
       rows using 6:10:11:12 with yerrorbars notitle lc black pt 0, \
       rows using 6:13 with points pt 7 ps 0.7 title 'column phase'
}
unset multiplot
