# The plot of bench/desktops.sh: each desktop's figures beside X11's, with the
# goals as dashed lines. gnuplot -e "dat='PLOT_DAT'; png='OUT.png'" desktops.gp
load dat.'.gp'
set terminal pngcairo size 1400,1050 font "DejaVu Sans,10"
set output png
set multiplot layout 2,2 title "Zandrel on each desktop, one run of bench/desktops.sh (medians; dashed: the goals against X11)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.7 border -1
set boxwidth 0.9
set grid ytics
set key below horizontal
set bmargin 7
set xtics scale 0 font ",9"

set title "Start-up"
set ylabel "ms (log scale)"
set logscale y
set yrange [1:*]
plot dat using 2:xtic(1) title "exec to the dialog on screen, no title" lc rgb "#4e79a7", \
     "" using 3 title "exec to attached, with a title" lc rgb "#f28e2b", \
     2 * x11_dialog with lines dt 2 lc rgb "#4e79a7" title "2x X11 (no title)", \
     2 * x11_attached with lines dt 2 lc rgb "#f28e2b" title "2x X11 (attached)"
unset logscale y

set title "Dodge latency, entries spread over the 100 ms tick"
set ylabel "ms"
set yrange [0:130]
plot dat using 4:xtic(1) title "mean" lc rgb "#59a14f", \
     "" using 5 title "max" lc rgb "#b6d7a8", \
     x11_dodge + 5 with lines dt 2 lc rgb "#59a14f" title "X11's mean + 5 ms"

set title "CPU per idle 100 ms tick while watching"
set ylabel "us"
set yrange [0:*]
plot dat using 6:xtic(1) title "Zandrel" lc rgb "#e15759", \
     "" using 7 title "the compositor's extra (X server, wineserver)" lc rgb "#76b7b2", \
     1.5 * x11_tick with lines dt 2 lc rgb "#e15759" title "1.5x X11 (Zandrel)", \
     30 with lines dt 2 lc rgb "#76b7b2" title "30 us (extra)"

set title "Memory while watching"
set ylabel "MB"
set yrange [0:*]
plot dat using 8:xtic(1) title "USS (Zandrel's own)" lc rgb "#af7aa1", \
     "" using 9 title "PSS" lc rgb "#d4b9da", \
     1.2 * x11_uss with lines dt 2 lc rgb "#af7aa1" title "1.2x X11 (USS)"
unset multiplot
