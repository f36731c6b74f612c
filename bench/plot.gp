# column_bench's CSV as two panels: above, the latency of every method in
# the CSV against the column's length; below, the ratios that answer "is
# the datatype worth it": vector against the copy loop and against
# MPI_Pack, with the line where they cost the same. The first run is drawn
# (the title says of how many; the text file gives every run's range), and
# a run whose ranks shared a CPU says so in the title.
# usage: gnuplot -e "csv='results.csv'; png='results.png'; name='(Open MPI)'" bench/plot.gp
if (!exists("csv")) csv = 'column_bench.csv'
if (!exists("png")) png = 'column_bench.png'
if (!exists("name")) name = ''

set datafile separator ','
methods = system(sprintf("awk -F, '$1 == 1 && $5 !~ /[/]/ && !seen[$5]++ { printf \"%%s \", $5 }' '%s'", csv))
ratios = 'vector/manual vector/pack'
runs = system(sprintf("awk -F, '$1 + 0 > n { n = $1 + 0 } END { print n }' '%s'", csv))
shared = system(sprintf("awk -F, '$1 == 1 && $12 == 1 { s = 1 } END { print s + 0 }' '%s'", csv))
drawn = (runs > 1) ? sprintf(', run 1 of %s', runs) : ''
warning = (shared == 1) ? "\nWARNING: both ranks could only run on one CPU: these figures measure that" : ''
rows(q) = sprintf("< awk -F, '$1 == 1 && $5 == \"%s\"' '%s'", q, csv)

set terminal pngcairo size 1100,900 font ',11'
set output png
set multiplot layout 2,1 title sprintf('Moving one column of a row-major matrix of doubles %s%s%s', name, drawn, warning)
set logscale x 2
set format x '%g'
set grid
set key outside right top

set logscale y 2
set format y '%g'
set xlabel 'bytes in the column (n x n matrices, n doubles)'
set ylabel 'latency, us (half the round trip; median, bars min to max)'
plot for [m in methods] rows(m) using 4:6:7:8 with yerrorlines title m

unset logscale y
set format y '%.1f'
set ylabel 'ratio, paired repetitions (below 1: the datatype is faster)'
set yrange [0:*]
plot for [r in ratios] rows(r) using 4:6:7:8 with yerrorlines title r, \
     1 with lines dt 2 lc black title 'same cost'
unset multiplot
