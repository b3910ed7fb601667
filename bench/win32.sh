#!/usr/bin/env bash
# What zandrel.exe costs under wine, on Xvfb with openbox and the suite's Win32
# target, against the cheapest Win32 loop that does the same watching
# (bench/win32_loop.cpp: pointer, F7, CTRL and the target's rectangle every
# 100 ms). In interleaved rounds, one run; quote medians and ratios:
#   - CPU per idle tick of the process and of wineserver on its behalf (the
#     wineserver's CPU less its CPU with the target alone), from the kernel's
#     per-thread run times in nanoseconds;
#   - start-up, from starting wine to the dialog on screen, wine already up;
#   - the size of zandrel.exe.
#   bench/win32.sh [WIN_BUILD_DIR]      (default build-win)
#   ROUNDS=5 RUN_SECONDS=5 STARTS=9 bench/win32.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/x11.sh
. bench/x11.sh
build=${1:-build-win}
for exe in zandrel win32_loop win32_target; do
    [ -f "$build/$exe.exe" ] || { echo "build $build first (cmake/mingw-w64.cmake)"; exit 1; }
done
rounds=${ROUNDS:-5}
seconds=${RUN_SECONDS:-5}
starts=${STARTS:-9}

work=$(mktemp -d)
n=230
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
export DISPLAY=:$n
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winebus.sys=d;winemenubuilder.exe=d"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
pids=()
cleanup() {
    wineserver -k 2>/dev/null || true
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
until xdpyinfo >/dev/null 2>&1; do sleep 0.05; done
openbox >/dev/null 2>&1 &
pids+=($!)
echo "Making a wine prefix in $WINEPREFIX ..." >&2
wine wineboot -i >/dev/null 2>&1
wineserver -w
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
wineserver -k
wineserver -w

start_managed "^Bench Target$" wine "$build/win32_target.exe" "Bench Target" 330 200 200 150
pids+=("$managed_pid")
xdotool mousemove 1000 10

# Nanoseconds on the CPU of every thread of a process.
run_ns() {
    local t sum=0 ns
    for t in /proc/"$1"/task/*/schedstat; do
        read -r ns _ <"$t" 2>/dev/null || continue
        sum=$((sum + ns))
    done
    echo "$sum"
}
# The wineserver of this prefix: the one started with its WINEPREFIX.
prefix_server() {
    local p
    wineserver -p 60 2>/dev/null || true
    for p in /proc/[0-9]*; do
        case $(cat "$p/comm" 2>/dev/null) in wineserver*) ;; *) continue ;; esac
        # A process may end while it is looked at.
        if { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
            basename "$p"
            return
        fi
    done
}
server=$(prefix_server)
[ -n "$server" ] || { echo "no wineserver found for $WINEPREFIX" >&2; exit 1; }

# measure KIND: one round; prints process and wineserver nanoseconds per tick.
measure() {
    local kind=$1 pid=0 p0 p1 s0 s1 ticks
    case $kind in
    zandrel)
        wine "$build/zandrel.exe" "Bench Target" >/dev/null 2>&1 &
        pid=$!
        # Attached and folded: the icon window shows minimised.
        for _ in $(seq 500); do
            [[ $(xdotool search --name "^Zandrel -> Bench Target$" 2>/dev/null | wc -l) -ge 2 ]] && break
            sleep 0.02
        done
        ;;
    loop)
        wine "$build/win32_loop.exe" "Bench Target" >/dev/null 2>&1 &
        pid=$!
        ;;
    esac
    sleep 1  # past the start-up's own work
    ticks=$((seconds * 10))
    s0=$(run_ns "$server")
    if [ "$pid" -ne 0 ]; then p0=$(run_ns "$pid"); fi
    sleep "$seconds"
    s1=$(run_ns "$server")
    if [ "$pid" -ne 0 ]; then
        p1=$(run_ns "$pid")
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    else
        p0=0 p1=0
    fi
    echo "$(((p1 - p0) / ticks)) $(((s1 - s0) / ticks))"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

declare -a z_proc z_srv l_proc l_srv idle_srv
for r in $(seq "$rounds"); do
    read -r _ s < <(measure idle)
    idle_srv+=("$s")
    read -r p s < <(measure zandrel)
    z_proc+=("$p")
    z_srv+=("$s")
    read -r p s < <(measure loop)
    l_proc+=("$p")
    l_srv+=("$s")
    echo "round $r: zandrel ${z_proc[-1]} ns + server ${z_srv[-1]} ns, loop ${l_proc[-1]} ns + server ${l_srv[-1]} ns, server idle ${idle_srv[-1]} ns" >&2
done

# Start-up: wine to the dialog on screen, wineserver already running.
declare -a start_ms
for i in $(seq "$starts"); do
    t0=$(date +%s%N)
    wine "$build/zandrel.exe" >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --name "^Zandrel$" >/dev/null 2>&1; do sleep 0.005; done
    t1=$(date +%s%N)
    start_ms+=($(((t1 - t0) / 1000000)))
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    until ! xdotool search --name "^Zandrel$" >/dev/null 2>&1; do sleep 0.02; done
done

us() { awk -v ns="$1" 'BEGIN {printf "%.0f us", ns / 1000}'; }
zp=$(printf '%s\n' "${z_proc[@]}" | median)
lp=$(printf '%s\n' "${l_proc[@]}" | median)
idle=$(printf '%s\n' "${idle_srv[@]}" | median)
zs=$(($(printf '%s\n' "${z_srv[@]}" | median) - idle))
ls_=$(($(printf '%s\n' "${l_srv[@]}" | median) - idle))
echo
echo "| What | zandrel.exe | Minimal Win32 loop | Ratio |"
echo "|---|---|---|---|"
echo "| Process CPU per idle tick | $(us "$zp") | $(us "$lp") | $(awk -v a="$zp" -v b="$lp" 'BEGIN {printf "%.2f", a / b}') |"
echo "| wineserver CPU per tick on its behalf | $(us "$zs") | $(us "$ls_") | $(awk -v a="$zs" -v b="$ls_" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}') |"
echo "| Start-up, wine to the dialog on screen (warm wineserver), median of $starts | $(printf '%s\n' "${start_ms[@]}" | median) ms ($(printf '%s\n' "${start_ms[@]}" | sort -n | head -1) to $(printf '%s\n' "${start_ms[@]}" | sort -n | tail -1)) | | |"
echo "| Size of zandrel.exe | $(stat -c %s "$build/zandrel.exe") bytes | | |"
