# errors-by-angle.png from errors-by-angle.csv, as tools/pictures runs it:
#   gnuplot -e "csv='errors-by-angle.csv'; png='errors-by-angle.png'; driver='llvmpipe'" errors_by_angle.gnuplot
# Each filter's mean error against the tilt at two distances and against
# the turn, a row of panels a reference.
set terminal pngcairo size 1500,860 font "DejaVu Sans,11" noenhanced
set output png
set datafile separator comma
set datafile columnheaders

filters = "nearest bilinear trilinear anisotropic"
colours = "#c0392b #2e86c1 #27ae60 #8e44ad"
sweeps = "tilt-near tilt-far turn"
references = "box lanczos"

# The errors run from about 2 to 70: on a scale of ratios the smooth
# filters' differences show beside nearest's.
set grid
set key bottom left horizontal maxrows 1 samplen 2
set xrange [0:74]
set xtics 10
set logscale y
set yrange [1:100]
set ytics (1, 2, 3, 5, 10, 20, 30, 50, 100)
set multiplot layout 2,3 title sprintf("texfilter on %s: mean difference per channel (0-255) from each reference", driver)
do for [r = 1:2] {
    reference = word(references, r)
    do for [s = 1:3] {
        sweep = word(sweeps, s)
        if (s == 3) {
            set xlabel "turn (degrees), at tilt 60 and distance -5.5"
            angle = "turn"
        } else {
            set xlabel sprintf("tilt (degrees), at distance %s", s == 1 ? "-5.5" : "-15")
            angle = "tilt"
        }
        set ylabel (r == 1 ? "against the box" : "against Lanczos")
        plot for [f = 1:4] csv using (strcol("sweep") eq sweep ? column(angle) : NaN):(column(word(filters, f)."_".reference)) \
            with linespoints pointtype 7 pointsize 0.6 linewidth 2 linecolor rgb word(colours, f) title word(filters, f)
    }
}
unset multiplot
