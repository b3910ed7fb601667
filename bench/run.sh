#!/usr/bin/env bash
# Measures what Zandrel costs a user's machine while it watches, on Xvfb with
# openbox and xclock as the target: the cost of a tick against a minimal XCB
# loop (Google Benchmark, with 10 and 500 other windows), idle CPU against an
# xdotool shell loop doing the same job and with a target whose title changes
# every 10 ms, dodge latency, start-up time and memory. All figures come from
# one run; quote medians and ratios. With XFT_DPI set (192 for a HiDPI screen)
# the display's resources say that dpi, as xrdb would, and Zandrel draws its
# windows at that scale.
#   [XFT_DPI=192] bench/run.sh [BUILD_DIR]     (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
zandrel=$build/zandrel
bench=$build/bench_tick
[ -x "$zandrel" ] && [ -x "$bench" ] || { echo "build $build first (Release, with X11)"; exit 1; }

display=:$((70 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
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
xclock -geometry 120x120+600+300 >/dev/null 2>&1 &
for _ in $(seq 100); do xdotool search --name '^xclock$' >/dev/null 2>&1 && break; sleep 0.05; done
xdotool mousemove 450 600

ticks_per_s=10
clk=$(getconf CLK_TCK)
# CPU time of a process and its waited-for children, in ms (clock-tick resolution).
cpu_ms() { awk -v t="$clk" '{ print ($14 + $15 + $16 + $17) * 1000 / t }' "/proc/$1/stat"; }
# CPU time of all threads of a process, in ms, from the scheduler's nanoseconds.
run_ms() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.2f", s / 1e6 }'; }

echo "== Cost of one tick (in-process, no sleeping), Google Benchmark =="
"$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=console 2>/dev/null | grep -E "median|Benchmark"

echo
echo "== Idle CPU while watching, 10 s after a 2 s start =="
"$zandrel" xclock &
z=$!
sleep 2
start_ms=$(run_ms $z)
sleep 10
z_ms=$(awk -v a="$start_ms" -v b="$(run_ms $z)" 'BEGIN { printf "%.2f", b - a }')
rss=$(awk '/VmHWM/ { h = $2 } /RssAnon/ { a = $2 } END { print h " kB (" a " kB anonymous)" }' "/proc/$z/status")
echo "zandrel:       ${z_ms} ms CPU in 10 s ($(awk -v m="$z_ms" -v t=$ticks_per_s 'BEGIN { printf "%.0f", m * 1000 / (10 * t) }') us per tick), start ${start_ms} ms, peak RSS ${rss}"
kill -TERM $z; wait $z || true

id=$(xdotool search --name '^xclock$' | head -1)
bash -c "while :; do xdotool getmouselocation >/dev/null; xdotool getwindowgeometry $id >/dev/null; sleep 0.1; done" &
loop=$!
sleep 10
loop_ms=$(cpu_ms $loop)
kill $loop; wait $loop 2>/dev/null || true
echo "xdotool loop:  ${loop_ms} ms CPU in 10 s"
awk -v z="$z_ms" -v l="$loop_ms" 'BEGIN { if (z > 0) printf "ratio:         xdotool loop / zandrel = %.1f\n", l / z }'

echo
echo "== Idle CPU while watching a target whose title another client rewrites every 10 ms, 10 s =="
"$zandrel" xclock &
z=$!
sleep 2
bash -c "i=0; while :; do i=\$((i + 1)); xprop -id $id -f WM_NAME 8s -set WM_NAME \"xclock \$i\"; sleep 0.01; done" >/dev/null 2>&1 &
writer=$!
sleep 1
first=$(xprop -id "$id" WM_NAME | tr -dc 0-9)
start_ms=$(run_ms $z)
sleep 10
t_ms=$(awk -v a="$start_ms" -v b="$(run_ms $z)" 'BEGIN { printf "%.2f", b - a }')
last=$(xprop -id "$id" WM_NAME | tr -dc 0-9)
kill $writer; wait $writer 2>/dev/null || true
xprop -id "$id" -f WM_NAME 8s -set WM_NAME xclock
echo "zandrel:       ${t_ms} ms CPU in 10 s, $(( (last - first) / 10 )) title changes a second"
awk -v t="$t_ms" -v z="$z_ms" 'BEGIN { if (z > 0) printf "ratio:         against a quiet target = %.1f\n", t / z }'
kill -TERM $z; wait $z || true

echo
echo "== Start-up: from exec to the dialog on screen, 5 runs =="
for i in 1 2 3 4 5; do
    t0=$(date +%s%N)
    "$zandrel" &
    z=$!
    until xdotool search --onlyvisible --class zandrel >/dev/null 2>&1; do :; done
    t1=$(date +%s%N)
    echo "$(( (t1 - t0) / 1000000 )) ms"
    kill -TERM $z; wait $z || true
done | sort -n | awk '{ a[NR] = $1 } END { print "median " a[3] " ms (" a[1] " .. " a[5] ")" }'

echo
echo "== Dodge latency: from the pointer entering xclock to its frame at the corner, 5 runs =="
"$zandrel" xclock &
z=$!
sleep 0.5
for i in 1 2 3 4 5; do
    xdotool mousemove 450 600
    sleep 0.3
    eval "$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { print "x=" $4 } /Absolute upper-left Y/ { print "y=" $4 } /Width/ { print "w=" $2 } /Height/ { print "h=" $2 }')"
    before="$x,$y"
    t0=$(date +%s%N)
    xdotool mousemove $((x + w / 2)) $((y + h / 2))
    while :; do
        now=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x "," y }')
        [ "$now" != "$before" ] && break
    done
    t1=$(date +%s%N)
    echo "$(( (t1 - t0) / 1000000 )) ms"
done | sort -n | awk '{ a[NR] = $1 } END { print "median " a[3] " ms (" a[1] " .. " a[5] ")" }'
kill -TERM $z; wait $z || true
