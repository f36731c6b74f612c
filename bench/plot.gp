# Latency against the column's length, one line per method, from the first
# run in column_bench's CSV.
# usage: gnuplot -e "csv='results.csv'; png='results.png'; name='Open MPI'" bench/plot.gp
if (!exists("csv")) csv = 'column_bench.csv'
if (!exists("png")) png = 'column_bench.png'
if (!exists("name")) name = ''

set datafile separator ','
set terminal pngcairo size 960,640 font ',11'
set output png
set title sprintf('Moving one column of a row-major matrix of doubles %s', name)
set logscale xy 2
set format x '%g'
set format y '%g'
set xlabel 'rows, the column is that many doubles (n x n matrices)'
set ylabel 'latency, microseconds (half the round trip, median; bars: min to max)'
set key top left
set grid

# One method's rows at a time, so that each method's points join up.
methods = 'vector-per-call vector pack manual contiguous'
rows(m) = sprintf("< awk -F, '$1 == 1 && $5 == \"%s\"' '%s'", m, csv)
plot for [m in methods] rows(m) using 2:6:7:8 with yerrorlines title m
