#!/usr/bin/env bash
# What a window that moves itself back after every move costs Zandrel, on Xvfb
# with openbox: the target dodges, moves itself back under the resting
# pointer, and dodges again. Over 10 s: the dodges per second (one tick moves
# it, the next sees it back: 5 a second at a 100 ms tick) and Zandrel's CPU.
#   bench/odd.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/x11.sh
. bench/x11.sh
build=${1:-build-release}
zandrel=$build/zandrel
odd=${ODD_CLIENT:-$build/odd_client}
[ -x "$zandrel" ] && [ -x "$odd" ] || { echo "build $build first (zandrel and odd_client)"; exit 1; }
out=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-odd.XXXXXX")
display=:$((520 + $$ % 300))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
cleanup() { kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
openbox --sm-disable >/dev/null 2>&1 &
for _ in $(seq 200); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done
start_managed '^Homebody$' sh -c 'exec "$1" homebody Homebody 500 300 120 90 >"$2"' sh "$odd" "$out/homebody.out"
xdotool mousemove 900 20
"$zandrel" Homebody >"$out/zandrel.log" 2>&1 &
z=$!
sleep 1
# CPU time of all threads of a process, in ms, from the scheduler's nanoseconds.
run_ms() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.2f", s / 1e6 }'; }
backs() { tail -1 "$out/homebody.out" | awk '{ print $4 + 0 }'; }
xdotool mousemove 560 345
sleep 1
b0=$(backs); c0=$(run_ms $z)
sleep 10
b1=$(backs); c1=$(run_ms $z)
awk -v b="$((b1 - b0))" -v c0="$c0" -v c1="$c1" 'BEGIN {
    printf "dodges per second: %.1f\nzandrel CPU: %.1f ms in 10 s (%.0f us per dodge)\n", b / 10, c1 - c0, b ? (c1 - c0) * 1000 / b : 0 }'
kill -TERM $z; wait $z || true
