#!/usr/bin/env bash
# One desktop's figures for bench/desktops.sh: starts the desktop on its own
# buses, display and folders, with a target window, and measures Zandrel on it:
#   - start-up: exec to the dialog on screen, with no title; exec to attached
#     (the dialog's caption names the target), with the target's title;
#   - the idle tick: Zandrel's CPU per 100 ms tick while it watches, folded,
#     the pointer resting away from the target; and the compositor's (or X
#     server's, or wineserver's) CPU then, less its CPU in a run without
#     Zandrel in the same round;
#   - memory, once it has watched for a while: PSS and USS from
#     /proc/PID/smaps_rollup, and the peak RSS;
#   - dodge latency: from the pointer entering the target, at moments spread
#     over the tick, to its frame moving.
#   bench/desktop.sh KIND BUILD_DIR OUT_FILE
# KIND is x11 (Xvfb with openbox and xclock), gnome (a headless GNOME Shell,
# native GTK 3 target), kwin (a headless KWin, native GTK 3 target) or wine
# (zandrel.exe under wine on Xvfb with openbox, the suite's Win32 target; BUILD_DIR
# is the Windows build, HOST_BUILD the native one, for its bench_tick).
# Writes one line per figure to OUT_FILE (see the end of this file); a desktop
# that cannot run here writes "skip REASON" and exits 0.
#   ROUNDS=3 RUN_SECONDS=5 SETTLE=3 STARTS=5 DODGES=30 START_GAP=1.5
set -euo pipefail
cd "$(dirname "$0")/.."
kind=$1
build=$(realpath "$2")
out=$3
rounds=${ROUNDS:-3}
seconds=${RUN_SECONDS:-5}
settle=${SETTLE:-3}
starts=${STARTS:-5}
dodges=${DODGES:-30}
gap=${START_GAP:-1.5}
ticks=$((seconds * 10))
: >"$out"
emit() { echo "$*" >>"$out"; }
skip() {
    emit "skip $*"
    echo "  skipped: $*" >&2
    exit 0
}
note() { echo "  $kind: $*" >&2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-desktop-bench.XXXXXX")
pids=()
cleanup() {
    local p
    if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
    for p in "${pids[@]}"; do kill -KILL -- "-$p" 2>/dev/null || kill -KILL "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    for g in "${groups[@]}"; do
        while read -r p; do echo "$p" >"$cg_root/cgroup.procs"; done <"$g/cgroup.procs" 2>/dev/null || true
        rmdir "$g" 2>/dev/null || true
    done
    [ ! -s "$dir/tell.pid" ] || kill "$(cat "$dir/tell.pid")" 2>/dev/null || true
    [ -n "${KEEP:-}" ] || rm -rf "$dir"
}
trap cleanup EXIT
# start COMMAND...: COMMAND in a process group of its own, ended at the cleanup; sets started.
start() {
    setsid "$@" </dev/null >>"$dir/log" 2>&1 &
    started=$!
    pids+=("$started")
}
# wait_for SECONDS COMMAND...: until COMMAND succeeds; fails after SECONDS.
wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.02
    done
}
# CPU time, in us. Where this process may make control groups (as root), each
# watched process and its threads, those it starts later and those that end in
# between included, is counted in a group of its own (cgroup v2's cpu.stat, or
# v1's cpuacct); else the run times of the threads alive at the moment of asking.
cg_root=
for c in /sys/fs/cgroup/unified /sys/fs/cgroup /sys/fs/cgroup/cpuacct; do
    if [ -w "$c" ] && { [ -f "$c/cgroup.controllers" ] || [ -f "$c/cpuacct.usage" ]; }; then
        cg_root=$c
        break
    fi
done
groups=()
# group NAME PID...: the processes counted under NAME from now on.
group() {
    local name=$1 g p
    shift
    [ -n "$cg_root" ] || return 0
    g=$cg_root/zandrel-bench-$$-$name
    [ -d "$g" ] || { mkdir "$g" && groups+=("$g"); }
    for p in "$@"; do echo "$p" >"$g/cgroup.procs"; done
}
# cpu_us NAME PID...: the CPU of group NAME so far, or of the PIDs' threads alive now.
cpu_us() {
    local g=$cg_root/zandrel-bench-$$-$1 p
    shift
    if [ -n "$cg_root" ]; then
        if [ -f "$g/cpu.stat" ]; then awk '$1 == "usage_usec" { print $2 }' "$g/cpu.stat"
        else awk '{ printf "%.0f\n", $1 / 1e3 }' "$g/cpuacct.usage"; fi
        return
    fi
    for p in "$@"; do cat /proc/"$p"/task/*/schedstat 2>/dev/null || true; done |
        awk '{ s += $1 } END { printf "%.0f", s / 1e3 }'
}
# A session of our own: runtime folder, HOME, XDG folders and two buses.
private_session() {
    mkdir -p "$dir"/{run,home,config,data,cache}
    chmod 700 "$dir/run"
    export XDG_RUNTIME_DIR=$dir/run HOME=$dir/home XDG_CONFIG_HOME=$dir/config
    export XDG_DATA_HOME=$dir/data XDG_CACHE_HOME=$dir/cache NO_AT_BRIDGE=1
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/session.bus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/system.bus
    start dbus-daemon --session --nofork --address="$DBUS_SYSTEM_BUS_ADDRESS"
    start dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS"
    wait_for 10 test -S "$dir/session.bus" -a -S "$dir/system.bus"
}
# A free X display number from BASE on.
free_display() {
    local n=$1
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    echo ":$n"
}
# Xvfb with openbox on a display of our own.
xvfb_openbox() {
    export DISPLAY
    DISPLAY=$(free_display $((300 + RANDOM % 200)))
    start Xvfb "$DISPLAY" -screen 0 1280x720x24 -nolisten tcp -noreset
    server_pids=("$started")
    wait_for 10 xdpyinfo || skip "Xvfb did not start"
    start openbox --sm-disable
    wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window' || skip "openbox did not start"
}

# native_target COMPOSITOR_PID X Y: on a Wayland compositor whose hands and eyes
# are "${helper[@]}", a native GTK 3 window as the target, placed, and the
# pointer's resting place at X,Y; the compositor and its XWayland are the
# desktop's processes.
native_target() {
    local compositor=$1 xwayland
    rest_at=("$2" "$3")
    title="bench target"
    start env GDK_BACKEND=wayland /usr/bin/python3 tests/gnome/target.py "$title" 400 300 /dev/null
    "${helper[@]}" place "$title" 400 250 || skip "the target did not show on $label"
    # XWayland starts with the compositor; its process is the one on our display.
    xwayland=$(pgrep -x Xwayland -a | awk -v d="$DISPLAY" '{ for (i = 3; i <= NF; i++) if ($i == d) { print $1; exit } }')
    server_pids=("$compositor" ${xwayland:+"$xwayland"})
    zandrel=("$build/zandrel")
    bus_helper=1
    rest() { "${helper[@]}" pointer "${rest_at[@]}"; }
    dodge() {
        "${helper[@]}" place "$title" 400 250
        rest
        "${helper[@]}" latency "$title" "$1"
    }
}

# --- The desktops: each sets title, zandrel (the command), server_pids (the
# compositor's processes), and the functions rest (pointer away from the target)
# and dodge N (one latency in ms a line).
[ -x "$build/zandrel" ] || [ -f "$build/zandrel.exe" ] || skip "no zandrel in $build: build it first"
case $kind in
x11)
    . bench/x11.sh
    [ -x "$build/bench_tick" ] || skip "no bench_tick in $build (Debian's libbenchmark-dev)"
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
    xvfb_openbox
    start_managed '^xclock$' xclock -geometry 200x200+400+250
    pids+=("$managed_pid")
    title=xclock
    zandrel=("$build/zandrel")
    label="X11 (openbox $(openbox --version | awk 'NR == 1 { print $2 }'))"
    rest() { xdotool mousemove 1200 650; }
    dodge() { "$build/bench_tick" --dodge-latency "$title" "$1"; }
    ;;
wine)
    . bench/x11.sh
    host=$(realpath "${HOST_BUILD:-build-release}")
    tools=$host
    [ -f "$build/zandrel.exe" ] && [ -f "$build/win32_target.exe" ] || skip "no Windows build in $build"
    [ -x "$host/bench_tick" ] || skip "no bench_tick in $host"
    command -v wine >/dev/null || skip "wine is not installed"
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
    xvfb_openbox
    export WINEPREFIX=$dir/prefix WINEARCH=win64 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree=;mshtml=;winebus.sys=d;winemenubuilder.exe=d"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/no-bus
    note "making a wine prefix"
    wine wineboot -i >/dev/null 2>&1
    wineserver -w
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -k
    wineserver -w
    title="Bench Target"
    start_managed "^$title\$" wine "$build/win32_target.exe" "$title" 400 250 200 150
    pids+=("$managed_pid")
    server_pids=()
    for p in /proc/[0-9]*; do
        case $(cat "$p/comm" 2>/dev/null) in wineserver*) ;; *) continue ;; esac
        if { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
            server_pids=("${p#/proc/}")
        fi
    done
    [ ${#server_pids[@]} -gt 0 ] || skip "no wineserver found for the prefix"
    zandrel=(wine "$build/zandrel.exe")
    label="wine $(wine --version | sed "s/^wine-//; s/ .*//") (zandrel.exe)"
    # Under wine every question about the pointer, a key or a window goes to
    # wineserver: the floor is the cheapest Win32 watcher (bench/win32_loop.cpp),
    # and for the start the suite's Win32 target, a program with one window.
    if [ -f "$build/win32_loop.exe" ]; then
        floor=(wine "$build/win32_loop.exe")
        floor_start=(wine "$build/win32_target.exe" "Floor Target" 600 50 200 150)
        floor_look=(caption "Floor Target")
        floor_label="the cheapest Win32 watcher (win32_loop.exe); start-up: a Win32 program with one window"
        stop_floor() {
            kill -TERM "$1" 2>/dev/null || true
            wait "$1" 2>/dev/null || true
            wait_for 10 sh -c '! xdotool search --name "^Floor Target$"' || true
        }
    fi
    rest() { xdotool mousemove 1200 650; }
    # wine learns the pointer from the X server: the same warp and the same watch of the frame.
    dodge() { "$host/bench_tick" --dodge-latency "$title" "$1"; }
    ;;
gnome)
    command -v gnome-shell >/dev/null || skip "gnome-shell is not installed"
    version=$(gnome-shell --version | awk '{ print $3 }')
    major=${version%%.*}
    label="GNOME $version"
    private_session
    export WAYLAND_DISPLAY=zandrel-bench-$$ XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome
    unset DISPLAY
    ext=$XDG_DATA_HOME/gnome-shell/extensions
    real=$(realpath "$build/zandrel")
    # Both forms of the extension, as the package installs them: the Shell runs
    # the one made for it.
    for uuid in zandrel@zandrel.org zandrel-gnome45@zandrel.org; do
        mkdir -p "$ext/$uuid"
        sed "s|@ZANDREL_EXECUTABLE@|$real|" "$build/gnome-shell/$uuid/metadata.json.in" >"$ext/$uuid/metadata.json"
    done
    cp "$build/gnome-shell/zandrel@zandrel.org/extension.js" "$ext/zandrel@zandrel.org/"
    cp gnome-shell/extension.js gnome-shell/service.js "$ext/zandrel-gnome45@zandrel.org/"
    # The tests' harness (hands and eyes in the Shell): the module as it is for
    # GNOME 45 and later, the legacy script the build makes of it for 43 and 44.
    if [ "$major" -ge 45 ]; then
        harness=zandrel-test45@zandrel.org
        mkdir -p "$ext/$harness"
        cp tests/gnome/extension/extension.js tests/gnome/extension/harness.js "$ext/$harness/"
        meta=tests/gnome/extension/metadata.json
    else
        harness=zandrel-test@zandrel.org
        mkdir -p "$ext/$harness"
        cp "$build/tests/gnome/$harness/extension.js" "$ext/$harness/"
        meta=tests/gnome/extension/legacy/metadata.json
    fi
    sed "s|\"shell-version\": \[.*\]|\"shell-version\": [\"$major\"]|" "$meta" >"$ext/$harness/metadata.json"
    . bench/gnome_session.sh
    gnome_settings "$XDG_CONFIG_HOME" "$dir/settings" zandrel@zandrel.org zandrel-gnome45@zandrel.org "$harness"
    start gnome-shell --headless --wayland --wayland-display="$WAYLAND_DISPLAY" --virtual-monitor 1280x720
    shell=$started
    helper=(/usr/bin/python3 "$PWD/bench/gnome_helper.py")
    read -r display auth < <("${helper[@]}" harness 60) || skip "the harness did not answer in GNOME Shell $version"
    export DISPLAY=$display XAUTHORITY=$auth
    "${helper[@]}" served 20 || skip "the extension does not serve org.zandrel.Desktop on GNOME Shell $version (not made for it yet?)"
    native_target "$shell" 640 10
    ;;
kwin)
    [ -x /usr/bin/kwin_wayland ] || skip "kwin_wayland is not installed"
    [ -x "$build/fake_input" ] || skip "no fake_input in $build"
    # The installed binary may carry a file capability that a sandbox refuses to exec.
    mkdir -p "$dir/bin"
    cp /usr/bin/kwin_wayland "$dir/bin/kwin_wayland"
    version=$("$dir/bin/kwin_wayland" --version 2>/dev/null | awk '{ print $2 }')
    major=${version%%.*}
    label="KWin $version"
    private_session
    export WAYLAND_DISPLAY=kwin-bench-$$ XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE
    export KDE_FULL_SESSION=true KDE_SESSION_VERSION=$major KWIN_WAYLAND_NO_PERMISSION_CHECKS=1
    unset DISPLAY
    script=$XDG_DATA_HOME/kwin/scripts/zandrel
    mkdir -p "$script"
    cp -r kwin-script/metadata.json kwin-script/contents "$script/"
    printf '[Plugins]\nzandrelEnabled=true\n' >"$XDG_CONFIG_HOME/kwinrc"
    # KWin starts this once XWayland is up and hands it DISPLAY and XAUTHORITY.
    # It then waits in a session of its own, out of KWin's group: its pid is kept for the cleanup.
    printf '#!/bin/sh\necho $$ >%s/tell.pid\nprintf "%%s %%s\\n" "$DISPLAY" "$XAUTHORITY" >%s/display.tmp && mv %s/display.tmp %s/display\nexec sleep 1000000\n' \
        "$dir" "$dir" "$dir" "$dir" >"$dir/bin/tell"
    chmod +x "$dir/bin/tell"
    extra=()
    [ "$major" -lt 6 ] && extra=(--no-kactivities)
    start "$dir/bin/kwin_wayland" --virtual --xwayland --socket "$WAYLAND_DISPLAY" --width 1280 --height 720 \
        --no-lockscreen "${extra[@]}" "$dir/bin/tell"
    kwin=$started
    wait_for 30 test -s "$dir/display" || skip "KWin $version did not start: $(tail -3 "$dir/log")"
    read -r display auth <"$dir/display"
    export DISPLAY=$display
    [ -n "$auth" ] && export XAUTHORITY=$auth
    helper=(/usr/bin/python3 "$PWD/bench/kwin_helper.py" "$build/fake_input")
    wait_for 10 sh -c 'gdbus call -e -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.isScriptLoaded zandrel | grep -q true' ||
        skip "the script did not load in KWin $version"
    native_target "$kwin" 1200 650
    ;;
*)
    echo "unknown desktop $kind" >&2
    exit 2
    ;;
esac
emit "label $label"
group server "${server_pids[@]}"
[ -n "$cg_root" ] || note "no control group can be made here: CPU of the threads alive at both ends of a run"
waiter=${tools:-$build}/bench_wait
[ -x "$waiter" ] || skip "no bench_wait in ${tools:-$build}"
rest

attached() { xdotool search --name "^Zandrel -> $title\$" >/dev/null 2>&1; }
no_zandrel() { ! xdotool search --class zandrel >/dev/null 2>&1; }
# stop PID: SIGTERM, as a session's end sends it, and its windows gone.
stop() {
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    wait_for 10 no_zandrel || true
}

# timed_start LOOK... -- COMMAND...: starts COMMAND in the background (as z)
# and sets ms to the ms from exec until bench_wait LOOK saw its window, or to
# nothing after 10 s without. bench_wait looks every millisecond.
timed_start() {
    local look=() t0 t1
    while [ "$1" != -- ]; do look+=("$1"); shift; done
    shift
    ms=
    t0=$(date +%s%N)
    "$@" >>"$dir/zandrel.log" 2>&1 &
    z=$!
    pids+=("$z")
    t1=$("$waiter" "${look[@]}" 10 2>>"$dir/wait.log") || return 0
    ms=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
}
# The desktop's own processes' CPU per tick over a run.
alone_us() {
    local s0 s1
    s0=$(cpu_us server "${server_pids[@]}")
    sleep "$seconds"
    s1=$(cpu_us server "${server_pids[@]}")
    echo $(((s1 - s0) / ticks))
}
# watched_us PID: its CPU per tick and the desktop's over a run, then its
# memory: proportional and unique set sizes, and the peak resident size.
watched_us() {
    local p0 p1 s0 s1
    p0=$(cpu_us "watcher-$1" "$1")
    s0=$(cpu_us server "${server_pids[@]}")
    sleep "$seconds"
    p1=$(cpu_us "watcher-$1" "$1")
    s1=$(cpu_us server "${server_pids[@]}")
    echo "$(((p1 - p0) / ticks)) $(((s1 - s0) / ticks))" \
        "$(awk '/^Pss:/ { p = $2 } /^Private_(Clean|Dirty):/ { u += $2 } END { print p, u }' "/proc/$1/smaps_rollup")" \
        "$(awk '/^VmHWM:/ { print $2 }' "/proc/$1/status")"
}

# Start-up, in turns: with no title, to the dialog on screen; with the title,
# to attached. The desktop rests between two starts, START_GAP seconds and a
# random part of one more: KWin's script lets a program that has just gone keep
# its place for a while, and a start at once after the last one's exit waits
# for that; and a start that waits for something periodic (a heartbeat of 1 s)
# comes at a moment of its period spread over the runs, not at the same one.
pause() { sleep "$(awk -v g="$gap" -v r="$RANDOM" 'BEGIN { print g + (r % 1000) / 1000 }')"; }
note "start-up, $starts runs of each"
wait_for 10 no_zandrel
# The first start on a fresh desktop, on its own: some desktops are slower to
# show the first X11 window of a session, and one may not show it at all.
timed_start shown zandrel -- "${zandrel[@]}"
if [ -n "$ms" ]; then
    emit "first_start $ms"
else
    emit "first_start none"
    note "the first dialog did not show within 10 s"
fi
stop $z
for _ in $(seq "$starts"); do
    for what in dialog attached; do
        pause
        if [ $what = dialog ]; then
            timed_start shown zandrel -- "${zandrel[@]}"
        else
            timed_start caption "Zandrel -> $title" -- "${zandrel[@]}" "$title"
        fi
        stop $z
        [ -n "$ms" ] || skip "Zandrel's $what did not show on $label: $(cat "$dir/zandrel.log" "$dir/wait.log" | tail -n 3)"
        emit "start_$what $ms"
    done
done

# watcher COMMAND...: COMMAND in the background (as z), its CPU counted from now on.
watcher() {
    "$@" >>"$dir/zandrel.log" 2>&1 &
    z=$!
    pids+=("$z")
    group "watcher-$z" "$z"
}

# Idle ticks, in rounds: the desktop alone, then Zandrel watching.
note "idle ticks, $rounds rounds of $seconds s"
for round in $(seq "$rounds"); do
    sleep "$settle"
    alone=$(alone_us)
    watcher "${zandrel[@]}" "$title"
    wait_for 20 attached || skip "Zandrel did not attach on $label"
    # On a desktop it talks to over the session bus, the messages to or from
    # it, counted over the settling and the run (the counter's own coming and
    # going on the bus falls outside the run).
    counter=
    if [ -n "${bus_helper:-}" ]; then
        /usr/bin/python3 bench/gnome_helper.py messages "$z" $((settle + seconds + 1)) >"$dir/messages" 2>>"$dir/log" &
        counter=$!
    fi
    sleep "$settle"
    read -r tick server pss uss peak < <(watched_us $z)
    emit "tick $round $tick $server $alone"
    emit "mem $pss $uss $peak"
    if [ -n "$counter" ]; then
        wait "$counter" && emit "messages $(cat "$dir/messages") $((settle + seconds + 1))"
    fi
    stop $z
done

# What the cheapest program that does the same watching costs on this desktop,
# where there is one to run: its start to its window, its idle tick, its memory.
if [ -n "${floor:-}" ]; then
    note "the floor: $floor_label"
    for _ in $(seq "$starts"); do
        pause
        timed_start "${floor_look[@]}" -- "${floor_start[@]}"
        stop_floor $z
        [ -n "$ms" ] && emit "floor_start $ms"
    done
    sleep "$settle"
    alone=$(alone_us)
    watcher "${floor[@]}" "$title"
    sleep "$settle"
    read -r tick server pss uss peak < <(watched_us $z)
    emit "floor_tick $tick $server $alone"
    emit "floor_mem $pss $uss $peak"
    stop_floor $z
    emit "floor_label $floor_label"
fi

note "dodge latency, $dodges entries"
"${zandrel[@]}" "$title" >>"$dir/zandrel.log" 2>&1 &
z=$!
pids+=("$z")
wait_for 20 attached || skip "Zandrel did not attach on $label"
sleep 1
if dodge "$dodges" >"$dir/dodge.dat"; then
    sed 's/^/dodge /' "$dir/dodge.dat" >>"$out"
else
    emit "nododge $(tail -1 "$dir/dodge.dat" 2>/dev/null) $(tail -1 "$dir/log")"
fi
stop $z
# The lines written:
#   label TEXT                              the desktop and its version
#   start_dialog MS, start_attached MS      one per run
#   tick ROUND ZANDREL_US SERVER_US ALONE_US per 100 ms tick: Zandrel, the
#                                           desktop's processes with it, and without
#   mem PSS_KB USS_KB PEAK_RSS_KB           one per round
#   messages N SECONDS                      bus messages to or from Zandrel in a round
#   first_start MS|none                     the first start on the fresh desktop
#   floor_label, floor_start, floor_tick, floor_mem: the same of the cheapest
#                                           watcher, where there is one
#   dodge MS                                one per entry
#   skip REASON / nododge REASON
