#!/usr/bin/env bash
# What watching costs on KDE Plasma under Wayland: a headless KWin (5.27 or 6,
# kwin_wayland --virtual --xwayland) on private buses with the KWin script
# enabled, a native GTK 3 window as the target, and `zandrel TITLE` attached
# to it and folded, the pointer resting on the other output. CPU from /proc
# over RUN_SECONDS, in interleaved rounds:
#   - KWin alone, with the script off (what the desktop costs anyway);
#   - KWin with the script on and no zandrel (the script asks every 3 s
#     whether the program's bus name has an owner);
#   - KWin with the script and zandrel watching, at each heartbeat interval
#     in HEARTBEATS (the script's own, 10000 ms, and for comparison 1000 ms).
# Per 100 ms tick of zandrel: zandrel's CPU, and KWin's less KWin alone.
# Then the start: exec of `zandrel` with no title to its dialog viewable on
# XWayland (xwininfo asked in a loop, a few ms each), STARTS times, in ms.
#   bench/kwin.sh [BUILD_DIR]          (a Release build with fake_input)
#   ROUNDS=3 RUN_SECONDS=20 HEARTBEATS="10000 1000" STARTS=9 bench/kwin.sh build-release
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
rounds=${ROUNDS:-3}
seconds=${RUN_SECONDS:-20}
heartbeats=${HEARTBEATS:-10000 1000}
starts=${STARTS:-9}
default_heartbeat=$(sed -n 's/^var HEARTBEAT_MS = \([0-9]*\);/\1/p' kwin-script/contents/code/main.js)
[ -x "$build/zandrel" ] && [ -x "$build/fake_input" ] || {
    echo "build $build first (Release, with the zandrel and fake_input targets)"
    exit 1
}
ticks=$((seconds * 10))

dir=$(mktemp -d /tmp/zandrel-kwin-bench.XXXXXX)
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill -KILL -- "-$p" 2>/dev/null || kill -KILL "$p" 2>/dev/null || true; done
    [ ! -s "$dir/tell.pid" ] || kill "$(cat "$dir/tell.pid")" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir"/{run,home,config,data/kwin/scripts,cache,bin}
chmod 700 "$dir/run"
export XDG_RUNTIME_DIR=$dir/run HOME=$dir/home XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data
export XDG_CACHE_HOME=$dir/cache DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/session.bus
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/system.bus XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE KDE_FULL_SESSION=true
export KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 NO_AT_BRIDGE=1 WAYLAND_DISPLAY=kwin-bench-$$
unset DISPLAY

# start COMMAND...: runs COMMAND in a process group of its own, remembered for the cleanup.
start() {
    setsid "$@" </dev/null >>"$dir/log" 2>&1 &
    started=$!
    pids+=("$started")
    disown "$started"
}
# cpu_ms PID: the CPU time of all the process's threads so far, in
# milliseconds (the scheduler's nanoseconds: /proc's clock ticks are too coarse).
cpu_ms() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%.3f\n", ns / 1e6 }'
}
wait_for() {  # wait_for SECONDS COMMAND...: until COMMAND succeeds
    local end=$((SECONDS + $1))
    shift
    until "$@" 2>/dev/null; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.05
    done
}

start dbus-daemon --session --nofork --address="$DBUS_SYSTEM_BUS_ADDRESS"
start dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS"
wait_for 10 test -S "$dir/session.bus"

script=$dir/data/kwin/scripts/zandrel
mkdir -p "$script/contents/code"
cp kwin-script/metadata.json "$script/"
# set_script HEARTBEAT_MS ENABLED: the script with that heartbeat, on or off, taken at once.
set_script() {
    sed "s/^var HEARTBEAT_MS = [0-9]*;/var HEARTBEAT_MS = $1;/" kwin-script/contents/code/main.js \
        >"$script/contents/code/main.js"
    # Off, and on again if wanted, so that KWin loads the script's new text.
    printf '[Plugins]\nzandrelEnabled=false\n' >"$dir/config/kwinrc"
    gdbus call -e -d org.kde.KWin -o /KWin -m org.kde.KWin.reconfigure >/dev/null
    wait_for 10 sh -c '! gdbus call -e -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.isScriptLoaded zandrel | grep -q true'
    if [ "$2" = true ]; then
        printf '[Plugins]\nzandrelEnabled=true\n' >"$dir/config/kwinrc"
        gdbus call -e -d org.kde.KWin -o /KWin -m org.kde.KWin.reconfigure >/dev/null
        wait_for 10 sh -c 'gdbus call -e -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.isScriptLoaded zandrel | grep -q true'
    fi
}
cp /usr/bin/kwin_wayland "$dir/bin/kwin_wayland"
# The copy runs where the installed binary, with its file capability, may not.
kwin_major=$("$dir/bin/kwin_wayland" --version 2>/dev/null | awk '{ split($2, v, "."); print v[1] }')
export KDE_SESSION_VERSION=${kwin_major:-5}
# It then waits in a session of its own, out of KWin's group: its pid is kept for the cleanup.
printf '#!/bin/sh\necho $$ >%s/tell.pid\necho "$DISPLAY" > %s/display.tmp && mv %s/display.tmp %s/display\nexec sleep 1000000\n' \
    "$dir" "$dir" "$dir" "$dir" >"$dir/bin/tell"
chmod +x "$dir/bin/tell"
start "$dir/bin/kwin_wayland" --virtual --xwayland --socket "$WAYLAND_DISPLAY" --width 1280 --height 720 \
    --output-count 2 --no-lockscreen --no-kactivities "$dir/bin/tell"
kwin=$started
wait_for 30 test -s "$dir/display"
set_script "$default_heartbeat" false
DISPLAY=$(cat "$dir/display")
export DISPLAY

start env GDK_BACKEND=wayland /usr/bin/python3 tests/gnome/target.py "Bench target" 400 300 /dev/null
sleep 3  # the target up and drawn
# The pointer on the second output, away from every window.
(echo "move 2500 700"; sleep 0.3; echo "move 2510 700") | "$build/fake_input" >/dev/null

# measure: KWin's and (if running) zandrel's CPU over the run, in ms.
measure() {
    local zpid=${1:-} k0 k1 z0=0 z1=0
    k0=$(cpu_ms "$kwin")
    [ -n "$zpid" ] && z0=$(cpu_ms "$zpid")
    sleep "$seconds"
    k1=$(cpu_ms "$kwin")
    [ -n "$zpid" ] && z1=$(cpu_ms "$zpid")
    echo "$(awk -v a="$k0" -v b="$k1" 'BEGIN { print b - a }') $(awk -v a="$z0" -v b="$z1" 'BEGIN { print b - a }')"
}

results=$dir/results
: >"$results"
for round in $(seq "$rounds"); do
    set_script "$default_heartbeat" false
    sleep 1
    echo "alone $(measure)" >>"$results"
    set_script "$default_heartbeat" true
    sleep 1
    echo "script $(measure)" >>"$results"
    for hb in $heartbeats; do
        set_script "$hb" true
        start "$build/zandrel" "Bench target"
        zpid=$started
        wait_for 10 sh -c "xwininfo -root -tree | grep -q 'Zandrel -> Bench target'"
        sleep 1
        echo "watch$hb $(measure "$zpid")" >>"$results"
        kill -TERM "$zpid"
        wait_for 10 sh -c "! kill -0 $zpid"
    done
    echo "round $round of $rounds done" >&2
done

# The start, with the script as it ships and no zandrel running before.
set_script "$default_heartbeat" true
sleep 1
for run in $(seq "$starts"); do
    t0=$(date +%s%N)
    start "$build/zandrel"
    zpid=$started
    until xwininfo -name Zandrel 2>/dev/null | grep -q IsViewable; do :; done
    t1=$(date +%s%N)
    echo "start $(((t1 - t0) / 1000000))" >>"$results"
    kill -TERM "$zpid"
    wait_for 10 sh -c "! kill -0 $zpid"
done

# Medians over the rounds, per 100 ms tick, in microseconds.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
per_tick() { awk -v t="$ticks" '{ printf "%.0f\n", $1 * 1000 / t }'; }
alone=$(awk '$1 == "alone" { print $2 }' "$results" | median | per_tick)
script_only=$(awk '$1 == "script" { print $2 }' "$results" | median | per_tick)
echo "KWin $(dpkg-query -W -f='${Version}' kwin-wayland 2>/dev/null), $rounds rounds of $seconds s, medians, per 100 ms tick:"
echo
echo "| What | zandrel | KWin | KWin less KWin alone |"
echo "|---|---|---|---|"
echo "| KWin alone (script off) | | $alone us | |"
echo "| KWin with the script, no zandrel | | $script_only us | $((script_only - alone)) us |"
for hb in $heartbeats; do
    k=$(awk -v w="watch$hb" '$1 == w { print $2 }' "$results" | median | per_tick)
    z=$(awk -v w="watch$hb" '$1 == w { print $3 }' "$results" | median | per_tick)
    echo "| zandrel watching, script heartbeat $hb ms | $z us | $k us | $((k - alone)) us |"
done
echo
echo "Start, exec to the dialog viewable, $starts runs: median $(awk '$1 == "start" { print $2 }' "$results" | median) ms," \
    "from $(awk '$1 == "start" { print $2 }' "$results" | sort -n | head -1) to $(awk '$1 == "start" { print $2 }' "$results" | sort -n | tail -1) ms"
