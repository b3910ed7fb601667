#!/usr/bin/env bash
# Measures what Zandrel costs a user's machine while it watches, on Xvfb with
# openbox and xclock as the target, against two other ways of doing the same
# watching: a minimal XCB loop (one pipelined round trip every 100 ms: pointer,
# keymap, the target's frame geometry and extents) and an xdotool shell loop.
# All figures come from one run, in interleaved rounds; quote medians and ratios.
#   - process CPU and X server CPU per idle tick, for 2 to 302 client windows;
#   - X requests per idle tick, recorded by the server (RECORD);
#   - dodge latency, from the pointer entering the target to its frame moving;
#   - start-up (exec to the dialog on screen) and peak memory;
#   - the in-process cost of one tick (Google Benchmark).
# Writes the raw figures to $OUT (default build-release/bench) and the two plots
# of docs/performance.md to docs/.
#   [XFT_DPI=192] bench/run.sh [BUILD_DIR]     (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
# With XFT_DPI set (192 for a HiDPI screen) the display's resources say that dpi,
# as xrdb would, and Zandrel draws its windows at that scale.
#   ROUNDS=5 RUN_SECONDS=5 CLIENTS="1 51 101 201 301" DODGES=100 bench/run.sh
# BASELINE=other-build/zandrel: an earlier build's start-up and memory, measured
# in the same rounds for comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/x11.sh
. bench/x11.sh
build=${1:-build-release}
zandrel=$build/zandrel
bench=$build/bench_tick
[ -x "$zandrel" ] && [ -x "$bench" ] || { echo "build $build first (Release, with X11)"; exit 1; }
rounds=${ROUNDS:-5}
seconds=${RUN_SECONDS:-5}
crowds=${CLIENTS:-1 51 101 201 301}  # windows besides xclock
dodges=${DODGES:-100}
baseline=${BASELINE:-}
out=${OUT:-$build/bench}
mkdir -p "$out"

# The plots of docs/performance.md, from the figures in $out.
draw_plots() {
    gnuplot <<EOF
set terminal pngcairo size 1000,460 font "DejaVu Sans,10"
set output "docs/performance_cpu_per_tick.png"
set multiplot layout 1,2 title "CPU per idle tick while watching one window: Xvfb, openbox, medians of $rounds rounds"
set xlabel "client windows on the desktop"
set grid ytics
set key top left
set title "the watching process (log scale)"
set ylabel "microseconds per tick"
set logscale y
set yrange [1:*]
plot "$out/plot_cpu.dat" using 1:4 with linespoints lw 2 pt 7 title "xdotool shell loop", \\
     "$out/plot_cpu.dat" using 1:3 with linespoints lw 2 pt 5 title "minimal XCB loop", \\
     "$out/plot_cpu.dat" using 1:2 with linespoints lw 2 pt 9 title "Zandrel"
set title "the X server on its behalf (the xdotool loop's is off this scale)"
set key center right
unset logscale y
set yrange [0:*]
plot "$out/plot_cpu.dat" using 1:6 with linespoints lw 2 pt 5 lc 2 title "minimal XCB loop", \\
     "$out/plot_cpu.dat" using 1:5 with linespoints lw 2 pt 9 lc 3 title "Zandrel"
unset multiplot

set terminal pngcairo size 800,420 font "DejaVu Sans,10"
set output "docs/performance_dodge_latency.png"
set title "Dodge latency: the pointer warped into the target, until its frame moves ($dodges runs)"
set xlabel "milliseconds (10 ms bins)"
set ylabel "runs"
set boxwidth 9
set style fill solid 0.6
set xrange [0:120]
set yrange [0:*]
set xtics 10
set key off
set arrow from 100, graph 0 to 100, graph 1 nohead dt 2
set label "one tick" at 101, graph 0.95
plot "$out/dodge.dat" using (floor(\$1 / 10) * 10 + 5):(1) smooth frequency with boxes lc 3
EOF
}
# PLOT_ONLY=1: draw the plots again from the figures of the last run.
if [ -n "${PLOT_ONLY:-}" ]; then
    draw_plots
    exit 0
fi

rm -f "$out"/*.dat
display=:$((70 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
openbox --sm-disable >/dev/null 2>&1 &
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done
if [ -n "${XFT_DPI:-}" ]; then
    xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$XFT_DPI")"
fi
start_managed '^xclock$' xclock -geometry 120x120+600+300
id=$managed_window
xdotool mousemove 450 600

ticks=$((seconds * 10))
clk=$(getconf CLK_TCK)
# CPU time of all threads of a process, in us, from the scheduler's nanoseconds.
run_us() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s / 1e3 }'; }
# CPU time of a process and its waited-for children, in us (clock-tick resolution).
tree_us() { awk -v t="$clk" '{ printf "%.0f", ($14 + $15 + $16 + $17) * 1e6 / t }' "/proc/$1/stat"; }
# The median of the numbers on stdin.
median() { sort -g | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# measure NAME COUNT ROUND: starts NAME's watcher, lets it settle, then appends
# to $out/ticks.dat its process CPU and the X server's CPU per tick, in us.
measure() {
    local name=$1 count=$2 round=$3 pid="" iterations=$ticks cpu_of=run_us
    case $name in
    idle) ;;
    zandrel) "$zandrel" xclock & pid=$! ;;
    xcb-loop) "$bench" --xcb-loop xclock & pid=$! ;;
    xdotool)
        : >"$out/xdotool.count"
        bash -c "while :; do xdotool getmouselocation >/dev/null; xdotool getwindowgeometry $id >/dev/null; printf . >>'$out/xdotool.count'; sleep 0.1; done" &
        pid=$!
        cpu_of=tree_us
        ;;
    esac
    sleep 1.5
    local p0=0 s0 p1=0 s1 n0=0
    [ -n "$pid" ] && p0=$($cpu_of "$pid")
    [ "$name" = xdotool ] && n0=$(stat -c %s "$out/xdotool.count")
    s0=$(run_us $xvfb)
    sleep "$seconds"
    [ -n "$pid" ] && p1=$($cpu_of "$pid")
    s1=$(run_us $xvfb)
    [ "$name" = xdotool ] && iterations=$(($(stat -c %s "$out/xdotool.count") - n0))
    [ -n "$pid" ] && { kill -TERM "$pid"; wait "$pid" 2>/dev/null || true; }
    echo "$count $round $name $(((p1 - p0) / iterations)) $(((s1 - s0) / iterations))" >>"$out/ticks.dat"
}

echo "== Idle ticks: process CPU and X server CPU per tick, $rounds interleaved rounds of ${seconds} s =="
for extra in $crowds; do
    "$bench" --crowd "$extra" &
    crowd=$!
    count=$((extra + 1))
    for _ in $(seq 100); do
        [ "$(xprop -root _NET_CLIENT_LIST | tr ',' '\n' | grep -c 0x)" -ge "$count" ] && break
        sleep 0.1
    done
    for round in $(seq "$rounds"); do
        for name in idle zandrel xcb-loop xdotool; do measure "$name" "$count" "$round"; done
    done
    # The requests of a watching zandrel, recorded by the server.
    "$zandrel" xclock &
    z=$!
    sleep 1.5
    dialog=$(xdotool search --classname zandrel | head -1)
    echo "$count $("$bench" --count-requests "$dialog" "$seconds")" >>"$out/requests.dat"
    kill -TERM $z; wait $z || true
    kill $crowd; wait $crowd 2>/dev/null || true
done

# Per round: each watcher's process CPU, and the X server's CPU less what it
# spent in that round's idle run; per client count the medians of the rounds
# and their ratios; over all rounds and counts the medians of the ratios.
awk -v plot="$out/plot_cpu.dat" '
    function med(list,    n, a, i, j, t) {
        n = split(list, a, " ")
        for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    function srv(c, r, who,    v) { v = server[c, r, who] - server[c, r, "idle"]; return v < 0 ? 0 : v }
    { proc[$1, $2, $3] = $4; server[$1, $2, $3] = $5; if (!($1 in seen)) { seen[$1] = 1; counts[++n] = $1 } if ($2 > rounds) rounds = $2 }
    END {
        split("zandrel xcb-loop xdotool", name, " ")
        printf "%8s %10s %10s %10s %7s | %12s %12s %12s %7s\n", "clients", "zandrel", "xcb-loop", "xdotool", "z/loop", "srv zandrel", "srv xcb-loop", "srv xdotool", "z/loop"
        for (i = 1; i <= n; i++) {
            c = counts[i]
            for (k = 1; k <= 3; k++) { pl[k] = ""; sl[k] = "" }
            for (r = 1; r <= rounds; r++) {
                for (k = 1; k <= 3; k++) { pl[k] = pl[k] " " proc[c, r, name[k]]; sl[k] = sl[k] " " srv(c, r, name[k]) }
                pr = pr " " proc[c, r, "zandrel"] / proc[c, r, "xcb-loop"]
                if (srv(c, r, "xcb-loop") > 0) sr = sr " " srv(c, r, "zandrel") / srv(c, r, "xcb-loop")
            }
            for (k = 1; k <= 3; k++) { mp[k] = med(pl[k]); ms[k] = med(sl[k]) }
            printf "%8d %7d us %7d us %7d us %7.2f | %9d us %9d us %9d us %7.2f\n", c, mp[1], mp[2], mp[3], mp[1] / mp[2], ms[1], ms[2], ms[3], (ms[2] > 0 ? ms[1] / ms[2] : 0)
            print c, mp[1], mp[2], mp[3], ms[1], ms[2], ms[3] > plot
        }
        printf "medians of the %d rounds: process CPU zandrel / minimal loop %.2f; X server CPU on its behalf zandrel / minimal loop %.2f\n", rounds * n, med(pr), med(sr)
    }' "$out/ticks.dat"
echo "(the watcher's own CPU per tick; srv: the X server's CPU per tick less the idle server's)"
echo
echo "== X requests of a watching zandrel, recorded by the server for ${seconds} s ($ticks ticks) =="
awk -v t="$ticks" '{ printf "%d client windows: %d requests, %.2f per tick\n", $1, $2, $2 / t }' "$out/requests.dat"

# startup BINARY: ms from exec to its dialog on screen.
startup() {
    local t0 t1 z
    t0=$(date +%s%N)
    "$1" &
    z=$!
    until xdotool search --onlyvisible --class zandrel >/dev/null 2>&1; do :; done
    t1=$(date +%s%N)
    kill -TERM $z; wait $z || true
    echo $(((t1 - t0) / 1000000))
}
# peak BINARY: peak and anonymous resident memory (kB) once it watches xclock.
peak() {
    local z
    "$1" xclock &
    z=$!
    sleep 2
    awk '/VmHWM/ { h = $2 } /RssAnon/ { a = $2 } END { print h, a }' "/proc/$z/status"
    kill -TERM $z; wait $z || true
}
echo
echo "== Start-up (exec to the dialog on screen) and peak memory (watching), 9 interleaved runs =="
for _ in $(seq 9); do
    echo "new $(startup "$zandrel") $(peak "$zandrel")"
    if [ -n "$baseline" ]; then echo "baseline $(startup "$baseline") $(peak "$baseline")"; fi
done >"$out/startup.dat"
for who in new baseline; do
    grep -q "^$who " "$out/startup.dat" || continue
    printf "%-9s start-up median %s ms (%s .. %s), peak RSS median %s kB (%s kB anonymous)\n" "$who" \
        "$(awk -v w=$who '$1 == w { print $2 }' "$out/startup.dat" | median)" \
        "$(awk -v w=$who '$1 == w { print $2 }' "$out/startup.dat" | sort -n | head -1)" \
        "$(awk -v w=$who '$1 == w { print $2 }' "$out/startup.dat" | sort -n | tail -1)" \
        "$(awk -v w=$who '$1 == w { print $3 }' "$out/startup.dat" | median)" \
        "$(awk -v w=$who '$1 == w { print $4 }' "$out/startup.dat" | median)"
done

echo
echo "== Dodge latency: from the pointer warped into xclock to its frame moving, $dodges runs =="
xdotool mousemove 450 600
"$zandrel" xclock &
z=$!
sleep 1.5
"$bench" --dodge-latency xclock "$dodges" >"$out/dodge.dat"
kill -TERM $z; wait $z || true
sort -g "$out/dodge.dat" | awk '{ a[NR] = $1; s += $1 } END { printf "mean %.1f ms, median %.1f ms, max %.1f ms, min %.1f ms (%d runs)\n", s / NR, (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2), a[NR], a[1], NR }'

echo
echo "== Cost of one tick in this process (no sleeping), Google Benchmark, medians of 5 =="
"$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=console 2>/dev/null | grep -E "median|Benchmark"

draw_plots
echo
echo "plots: docs/performance_cpu_per_tick.png docs/performance_dodge_latency.png; raw figures in $out"
