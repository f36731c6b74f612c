# column_bench's CSV as two panels: above, the latency of every method in
# the CSV against the column's length; below, the ratios that answer "is
# the datatype worth it": vector against the copy loop and against
# MPI_Pack, with the line where they cost the same. The first run is drawn
# (the title says of how many; the text file gives every run's range), and
# a run whose ranks shared a CPU says so in the title.
# usage: gnuplot -e "csv='results.csv'; png='results.png'; name='(Open MPI)'" bench/column/plot.gp
if (!exists("csv")) csv = 'column_bench.csv'
if (!exists("png")) png = 'column_bench.png'
if (!exists("name")) name = ''

if (!exists("common")) common = 'bench/common'

set datafile separator ','
# Every CSV column read by its header's name (csv.awk); rows(q): run 1's
# rows of one quantity, the header first, for gnuplot's columnheaders.
csv(program) = sprintf("awk -F, -f '%s/csv.awk' -f /dev/fd/3 '%s' 3<<'EOF'\n%s\nEOF", common, csv, program)
methods = system(csv('col("run") == 1 && col("quantity") !~ /[/]/ && !seen[col("quantity")]++ { printf "%s ", col("quantity") }'))
ratios = 'vector/manual vector/pack'
runs = system(csv('col("run") + 0 > n { n = col("run") + 0 } END { print n }'))
shared = system(csv('col("run") == 1 && col("shared_core") == 1 { s = 1 } END { print s + 0 }'))
drawn = (runs > 1) ? sprintf(', run 1 of %s', runs) : ''
warning = (shared == 1) ? "\nWARNING: both ranks could only run on one CPU: these figures measure that" : ''
rows(q) = '< '.csv(sprintf('row() && !header++ { print csvHeader } col("run") == 1 && col("quantity") == "%s"', q))

set terminal pngcairo size 1100,900 font ',11'
set output png
set multiplot layout 2,1 title sprintf('Moving one column of a row-major matrix of doubles %s%s%s', name, drawn, warning)
set logscale x 2
set format x '%g'
set datafile columnheaders
set grid
set key outside right top

set logscale y 2
set format y '%g'
set xlabel 'bytes in the column (n x n matrices, n doubles)'
set ylabel 'latency, us (half the round trip; median, bars min to max)'
plot for [m in methods] rows(m) using "bytes":"median":"min":"max" with yerrorlines title m

unset logscale y
set format y '%.1f'
set ylabel 'ratio, paired repetitions (below 1: the datatype is faster)'
set yrange [0:*]
plot for [r in ratios] rows(r) using "bytes":"median":"min":"max" with yerrorlines title r, \
     1 with lines dt 2 lc black title 'same cost'
unset multiplot
