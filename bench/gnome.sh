#!/usr/bin/env bash
# Measures what Zandrel costs while it watches on GNOME Shell under Wayland,
# beside what it costs on X11, in one run:
#   - a headless GNOME Shell (software rendering) on private buses, with the
#     extension and the tests' harness extension; a native GTK 3 window as the
#     target and 2 or 100 other native windows; `zandrel TITLE` attached to it
#     and folded, the pointer resting on the top bar;
#   - per idle 100 ms tick: Zandrel's CPU, the CPU gnome-shell (and its
#     XWayland) spends on its behalf, against the same shell with no Zandrel,
#     measured in the same rounds, and the bus messages to or from Zandrel;
#   - the same `zandrel xclock` on Xvfb with openbox, the X11 figure, in the same rounds;
#   - dodge latency, on each, over DODGES entries spread over the tick.
# Rounds take turns: each shell alone, Zandrel on it, Zandrel on X11.
#   bench/gnome.sh [BUILD_DIR]       (a Release build with the GNOME desktop)
#   ROUNDS=5 RUN_SECONDS=15 SETTLE=8 CROWDS="2 100" DODGES=100 X11_DISPLAY=:N bench/gnome.sh
# BASELINE=OTHER_BUILD: an earlier build's zandrel, with the extension it was
# built with (OTHER_BUILD/gnome-shell/zandrel@zandrel.org/extension.js and
# metadata.json.in), in a second shell of its own, measured in the same rounds.
# Writes the raw figures to $OUT (default BUILD_DIR/bench-gnome).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/x11.sh
. bench/x11.sh
# shellcheck source=bench/gnome_session.sh
. bench/gnome_session.sh
build=${1:-build-release}
bench=$build/bench_tick
[ -x "$build/zandrel" ] && [ -x "$bench" ] || { echo "build $build first (Release, with X11 and GNOME)"; exit 1; }
command -v gnome-shell >/dev/null || { echo "gnome-shell is not installed"; exit 1; }
rounds=${ROUNDS:-5}
seconds=${RUN_SECONDS:-15}
crowds=${CROWDS:-2 100}
dodges=${DODGES:-100}
# Seconds between the watcher's start and the measurement: the shell's own
# work after a start (the attach, the fold, its garbage collector) settles first.
settle=${SETTLE:-8}
x11_display=${X11_DISPLAY:-:$((170 + RANDOM % 100))}
out=${OUT:-$build/bench-gnome}
mkdir -p "$out"
rm -f "$out"/*.dat "$out"/*.log
helper=$PWD/bench/gnome_helper.py
title="bench target"
ticks=$((seconds * 10))
shells=(new)
[ -n "${BASELINE:-}" ] && shells+=(old)

dir=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-gnome-bench.XXXXXX")
cleanup() {
    kill $(jobs -p) 2>/dev/null || true
    wait 2>/dev/null || true
    [ -n "${KEEP:-}" ] || rm -rf "$dir"
}
trap cleanup EXIT

# run_in SHELL COMMAND...: COMMAND in that shell's session (its buses, HOME and
# XWayland); start_in SHELL COMMAND... &: the same in the background, as $! itself.
run_in() {
    local -a e
    mapfile -t e <"$dir/$1/env"
    shift
    env "${e[@]}" "$@"
}
start_in() {
    local -a e
    mapfile -t e <"$dir/$1/env"
    shift
    exec env "${e[@]}" "$@"
}
zandrel_of() { if [ "$1" = old ]; then realpath "$BASELINE/zandrel"; else realpath "$build/zandrel"; fi; }

# start_shell SHELL BUILD: a headless shell with BUILD's extension serving BUILD's
# zandrel, the harness's extension and the target; sets shell_pid[SHELL].
declare -A shell_pid xwayland
start_shell() {
    local tag=$1 from=$2 d=$dir/$1 ext zandrel
    zandrel=$(zandrel_of "$tag")
    mkdir -p "$d"/{run,home,config/dconf,data/gnome-shell/extensions,cache,settings}
    chmod 700 "$d/run"
    printf '%s\n' XDG_RUNTIME_DIR="$d/run" HOME="$d/home" XDG_CONFIG_HOME="$d/config" \
        XDG_DATA_HOME="$d/data" XDG_CACHE_HOME="$d/cache" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$d/session.bus" \
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$d/system.bus" \
        WAYLAND_DISPLAY="zandrel-bench-$tag-$$" XDG_SESSION_TYPE=wayland \
        XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome NO_AT_BRIDGE=1 >"$d/env"
    # No system bus answers without one of our own, and gnome-shell ends at start.
    dbus-daemon --session --nofork --address="unix:path=$d/system.bus" >/dev/null 2>&1 &
    dbus-daemon --session --nofork --address="unix:path=$d/session.bus" >/dev/null 2>&1 &
    for _ in $(seq 200); do [ -S "$d/system.bus" ] && [ -S "$d/session.bus" ] && break; sleep 0.05; done
    # GNOME 43 loads the legacy extension that the build makes.
    ext=$d/data/gnome-shell/extensions
    mkdir -p "$ext/zandrel@zandrel.org"
    cp "$from/gnome-shell/zandrel@zandrel.org/extension.js" "$ext/zandrel@zandrel.org/"
    sed "s|@ZANDREL_EXECUTABLE@|$zandrel|" "$from/gnome-shell/zandrel@zandrel.org/metadata.json.in" \
        >"$ext/zandrel@zandrel.org/metadata.json"
    cp -r tests/gnome/extension "$ext/zandrel-test@zandrel.org"
    gnome_settings "$d/config" "$d/settings" zandrel@zandrel.org zandrel-test@zandrel.org
    start_in "$tag" gnome-shell --headless --wayland --wayland-display="zandrel-bench-$tag-$$" \
        --virtual-monitor 1280x720 >"$d/shell.log" 2>&1 &
    shell_pid[$tag]=$!
    local display auth
    read -r display auth < <(run_in "$tag" "$helper" ready) || { cat "$d/shell.log"; exit 1; }
    printf '%s\n' DISPLAY="$display" XAUTHORITY="$auth" >>"$d/env"
    xwayland[$tag]=$display
    start_in "$tag" GDK_BACKEND=wayland /usr/bin/python3 tests/gnome/target.py "$title" 300 200 /dev/null &
    run_in "$tag" "$helper" place "$title" 400 250
    run_in "$tag" "$helper" pointer 640 10
}
start_shell new "$build"
[ -n "${BASELINE:-}" ] && start_shell old "$BASELINE"
# The shell starts XWayland when the first X11 client connects.
xwayland_pid() { pgrep -x Xwayland -a | awk -v d="${xwayland[$1]}" '$3 == d { print $1; exit }'; }

# The X11 figure: Xvfb with openbox and xclock, as bench/run.sh measures it.
Xvfb "$x11_display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
x11=(env -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u XDG_CURRENT_DESKTOP DISPLAY="$x11_display")
for _ in $(seq 100); do "${x11[@]}" xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
"${x11[@]}" openbox --sm-disable >/dev/null 2>&1 &
for _ in $(seq 100); do "${x11[@]}" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done
DISPLAY=$x11_display start_managed '^xclock$' xclock -geometry 120x120+600+300
"${x11[@]}" xdotool mousemove 450 600

# CPU time of all threads of a process, in us, from the scheduler's nanoseconds.
run_us() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s / 1e3 }'; }

# measure WHAT CROWD ROUND: WHAT is SHELL-idle, SHELL-zandrel or x11. Appends to
# $out/ticks.dat, per tick in us, the watcher's CPU, its shell's, its XWayland's
# and the X server's (Xvfb), and the bus messages of the watcher (counted
# from the start of the settling to the end).
measure() {
    local what=$1 count=$2 round=$3 tag=${1%-*} pid="" p0=0 p1=0 g0=0 g1=0 w0=0 w1=0 x0 x1 xw="" msgs=0
    case $what in
    *-idle) ;;
    *-zandrel)
        start_in "$tag" "$(zandrel_of "$tag")" "$title" 2>>"$out/zandrel.log" &
        pid=$!
        run_in "$tag" "$helper" folded "$title"
        ;;
    x11)
        "${x11[@]}" "$build/zandrel" xclock 2>>"$out/zandrel.log" &
        pid=$!
        ;;
    esac
    # The bus messages are counted over a window longer than the CPU's, so
    # that the counter's own coming and going on the bus (which wakes the
    # shell) falls outside the CPU's.
    local counter=""
    if [ -n "$pid" ] && [ "$tag" != x11 ]; then
        start_in "$tag" "$helper" messages "$pid" "$(awk -v s="$settle" -v r="$seconds" 'BEGIN { print s + r + 1 }')" >"$out/messages.count" &
        counter=$!
    fi
    sleep "$settle"
    [ "$tag" != x11 ] && xw=$(xwayland_pid "$tag")
    [ -n "$pid" ] && p0=$(run_us "$pid")
    [ "$tag" != x11 ] && { g0=$(run_us "${shell_pid[$tag]}"); w0=$(run_us "${xw:-0}"); }
    x0=$(run_us "$xvfb")
    sleep "$seconds"
    [ -n "$pid" ] && p1=$(run_us "$pid")
    [ "$tag" != x11 ] && { g1=$(run_us "${shell_pid[$tag]}"); w1=$(run_us "${xw:-0}"); }
    x1=$(run_us "$xvfb")
    if [ -n "$counter" ]; then
        wait "$counter"
        msgs=$(cat "$out/messages.count")
    fi
    [ -n "$pid" ] && { kill -TERM "$pid"; wait "$pid" 2>/dev/null || true; }
    echo "$count $round $what $(((p1 - p0) / ticks)) $(((g1 - g0) / ticks)) $(((w1 - w0) / ticks)) $(((x1 - x0) / ticks)) $msgs" >>"$out/ticks.dat"
}

echo "== Idle ticks, $rounds interleaved rounds of ${seconds} s: each shell alone, Zandrel on it, Zandrel on X11 =="
for extra in $crowds; do
    crowd=()
    for tag in "${shells[@]}"; do
        start_in "$tag" GDK_BACKEND=wayland "$helper" crowd "$extra" &
        crowd+=($!)
        run_in "$tag" "$helper" shown "crowd $((extra - 1))"
        run_in "$tag" "$helper" pointer 640 10
    done
    "${x11[@]}" "$bench" --crowd "$extra" &
    crowd+=($!)
    for round in $(seq "$rounds"); do
        for tag in "${shells[@]}"; do
            measure "$tag-idle" "$extra" "$round"
            measure "$tag-zandrel" "$extra" "$round"
        done
        measure x11 "$extra" "$round"
    done
    kill "${crowd[@]}"
    wait "${crowd[@]}" 2>/dev/null || true
done

# Per round: a shell's (and its XWayland's) CPU less that round's idle run of
# the same shell; per crowd the medians of the rounds and the ratios to the X11
# figure; over all rounds the medians of the ratios.
awk -v ticks="$(awk -v s="$settle" -v r="$seconds" 'BEGIN { print (s + r + 1) * 10 }')" -v shells="${shells[*]}" '
    function med(list,    n, a, i, j, t) {
        n = split(list, a, " ")
        for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    { p[$1, $2, $3] = $4; g[$1, $2, $3] = $5; w[$1, $2, $3] = $6; m[$1, $2, $3] = $8
      if (!($1 in seen)) { seen[$1] = 1; counts[++n] = $1 } if ($2 > rounds) rounds = $2 }
    END {
        ns = split(shells, tags, " ")
        printf "%-6s %8s %10s %10s %7s | %12s %12s %14s | %10s\n", "build", "windows", "zandrel", "on X11", "ratio", "shell alone", "shell extra", "XWayland extra", "messages"
        for (k = 1; k <= ns; k++) {
            s = tags[k]
            for (i = 1; i <= n; i++) {
                c = counts[i]; zl = xl = al = el = wl = ml = ""
                for (r = 1; r <= rounds; r++) {
                    zl = zl " " p[c, r, s "-zandrel"]; xl = xl " " p[c, r, "x11"]; al = al " " g[c, r, s "-idle"]
                    e = g[c, r, s "-zandrel"] - g[c, r, s "-idle"]
                    el = el " " e; wl = wl " " (w[c, r, s "-zandrel"] - w[c, r, s "-idle"]); ml = ml " " m[c, r, s "-zandrel"]
                    ratios[s] = ratios[s] " " p[c, r, s "-zandrel"] / p[c, r, "x11"]; extras[s] = extras[s] " " e
                    zall[s] = zall[s] " " p[c, r, s "-zandrel"]
                }
                printf "%-6s %8d %7d us %7d us %7.2f | %9d us %9d us %11d us | %5.2f/tick\n", s, c, med(zl), med(xl), med(zl) / med(xl), med(al), med(el), med(wl), med(ml) / ticks
            }
        }
        for (k = 1; k <= ns; k++) {
            s = tags[k]
            printf "%s: medians of the %d rounds: Zandrel on GNOME / on X11 %.2f; the shell'"'"'s extra per tick %d us\n", s, rounds * n, med(ratios[s]), med(extras[s])
        }
        if (ns > 1) printf "new / old: Zandrel %.3f, the shell'"'"'s extra %.3f (medians of all rounds)\n", med(zall["new"]) / med(zall["old"]), med(extras["new"]) / med(extras["old"])
    }' "$out/ticks.dat"
echo "(CPU per 100 ms tick; shell extra: gnome-shell with Zandrel less the same shell alone in that round)"

echo
echo "== Dodge latency: the pointer entering the target until its frame moves, $dodges entries =="
for tag in "${shells[@]}"; do
    run_in "$tag" "$helper" place "$title" 400 250
    run_in "$tag" "$helper" pointer 640 10
    start_in "$tag" "$(zandrel_of "$tag")" "$title" 2>>"$out/zandrel.log" &
    z=$!
    run_in "$tag" "$helper" folded "$title"
    sleep 1
    run_in "$tag" "$helper" latency "$title" "$dodges" >"$out/dodge-$tag.dat"
    kill -TERM $z
    wait $z || true
done
"${x11[@]}" "$build/zandrel" xclock 2>>"$out/zandrel.log" &
z=$!
sleep 1.5
"${x11[@]}" "$bench" --dodge-latency xclock "$dodges" >"$out/dodge-x11.dat"
kill -TERM $z
wait $z || true
for what in "${shells[@]}" x11; do
    sort -g "$out/dodge-$what.dat" | awk -v d="$what" '{ a[NR] = $1; s += $1 } END { printf "%-5s mean %.1f ms, median %.1f ms, max %.1f ms, min %.1f ms (%d entries)\n", d, s / NR, (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2), a[NR], a[1], NR }'
done
echo "raw figures in $out"
