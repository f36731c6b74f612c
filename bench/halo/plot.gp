# halo_bench's CSV as one heat map per block (and scheme: 8x8x8/direct is
# the block by the direct scheme), from its first run: a row per
# mode, a column per description, each cell's colour and number its step
# over the fastest correct case of that block in any scheme, so that the
# panels of one block share one scale (1.00 is the block's fastest, in
# whichever panel it stands; the darker, the slower; the title names it and
# the panel's own best); a case the check found wrong is a grey cell marked
# WRONG, one that was not run (the library lacks it, or the pair is left
# out) a grey cell marked not-run. A run whose ranks shared CPUs says so in
# the title.
# usage: gnuplot -e "csv='halo.csv'; png='halo.png'; name='(Open MPI, 2x2)'" bench/halo/plot.gp
if (!exists("csv")) csv = 'halo_bench.csv'
if (!exists("png")) png = 'halo_bench.png'
if (!exists("name")) name = ''
if (!exists("dir")) dir = 'bench/halo'

# Every CSV column read by its header's name (bench/common/csv.awk).
cells(block, what) = sprintf("awk -F, -v block=%s -v what=%s -f '%s/../common/csv.awk' -f '%s/plot_cells.awk' '%s'", block, what, dir, dir, csv)
blocks = system(cells('', 'blocks'))
runs = system(cells('', 'runs'))
warning = system(sprintf("sed -n 's/^# warning: //p' '%s'", csv))
drawn = (runs > 1) ? sprintf(', run 1 of %s', runs) : ''
panels = words(blocks)
set terminal pngcairo size 1000,(400 * panels + 80) font ',10'
set output png
set multiplot layout panels,1 title sprintf("One halo exchange step, each case against its block's fastest correct case, by either scheme %s%s%s", \
    name, drawn, warning eq '' ? '' : "\nWARNING: ".warning)
set palette defined (1 '#fff7bc', 1.5 '#fe9929', 3 '#993404')
set cbrange [1:3]
set cblabel 'step / fastest (3 and above: darkest)'
set xtics rotate by 30 right
set yrange [] reverse
unset key
set datafile columnheaders
do for [i = 1:panels] {
  block = word(blocks, i)
  eval sprintf('set xtics %s', system(cells(block, 'xtics')))
  eval sprintf('set ytics %s', system(cells(block, 'ytics')))
  set title sprintf('block %s per rank; %s', block, system(cells(block, 'fastest')))
  data = '< '.cells(block, 'cells')
  plot data using "x":"y":(column("x") - 0.5):(column("x") + 0.5):(column("y") - 0.5):(column("y") + 0.5):(column("ratio") > 0 ? column("ratio") : 1/0) \
         with boxxyerror fs solid 1 border lc '#ffffff' fc palette, \
       data using "x":(column("ratio") > 0 ? 1/0 : column("y")):(column("x") - 0.5):(column("x") + 0.5):(column("y") - 0.5):(column("y") + 0.5) \
         with boxxyerror fs solid 1 border lc '#ffffff' fc '#bdbdbd', \
       data using "x":"y":(stringcolumn("label")) with labels font ',9'
}
unset multiplot
