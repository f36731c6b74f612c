# Latency against matrix order, one line per method, from column_bench's CSV.
# usage: gnuplot -e "csv='results.csv'; png='results.png'; name='Open MPI'" bench/plot.gp
if (!exists("csv")) csv = 'column_bench.csv'
if (!exists("png")) png = 'column_bench.png'
if (!exists("name")) name = ''

set datafile separator ','
set terminal pngcairo size 960,640 font ',11'
set output png
set title sprintf('Moving one column of an n x n matrix of doubles %s', name)
set logscale xy 2
set format x '%g'
set format y '%g'
set xlabel 'matrix order n (the column is n doubles)'
set ylabel 'latency, microseconds (half the round trip, median; bars: min to max)'
set key top left
set grid

# One method's rows at a time, so that each method's points join up.
methods = 'vector-per-call vector pack manual contiguous'
rows(m) = sprintf("< grep '^%s,' '%s'", m, csv)
plot for [m in methods] rows(m) using 2:4:5:6 with yerrorlines title m
