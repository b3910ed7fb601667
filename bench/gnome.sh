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
#   - dodge latency, on both, over DODGES entries spread over the tick.
# Rounds take turns: the shell alone, Zandrel on GNOME, Zandrel on X11.
#   bench/gnome.sh [BUILD_DIR]       (a Release build with the GNOME desktop)
#   ROUNDS=3 RUN_SECONDS=10 CROWDS="2 100" DODGES=40 X11_DISPLAY=:N bench/gnome.sh
# Writes the raw figures to $OUT (default BUILD_DIR/bench-gnome).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/x11.sh
. bench/x11.sh
build=${1:-build-release}
zandrel=$(realpath "$build/zandrel")
bench=$build/bench_tick
[ -x "$zandrel" ] && [ -x "$bench" ] || { echo "build $build first (Release, with X11 and GNOME)"; exit 1; }
command -v gnome-shell >/dev/null || { echo "gnome-shell is not installed"; exit 1; }
rounds=${ROUNDS:-3}
seconds=${RUN_SECONDS:-10}
crowds=${CROWDS:-2 100}
dodges=${DODGES:-40}
x11_display=${X11_DISPLAY:-:$((170 + RANDOM % 100))}
out=${OUT:-$build/bench-gnome}
mkdir -p "$out"
rm -f "$out"/*.dat
helper=bench/gnome_helper.py
title="bench target"
ticks=$((seconds * 10))

dir=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-gnome-bench.XXXXXX")
cleanup() {
    kill $(jobs -p) 2>/dev/null || true
    wait 2>/dev/null || true
    [ -n "${KEEP:-}" ] || rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir"/{run,home,config/dconf,data/gnome-shell/extensions,cache,settings}
chmod 700 "$dir/run"
session=(XDG_RUNTIME_DIR="$dir/run" HOME="$dir/home" XDG_CONFIG_HOME="$dir/config"
    XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/session.bus"
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/system.bus"
    WAYLAND_DISPLAY="zandrel-bench-$$" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
    XDG_SESSION_DESKTOP=gnome NO_AT_BRIDGE=1)
# in_session COMMAND...: COMMAND in the shell's session (its buses, HOME and
# XWayland); x11 COMMAND...: on the Xvfb display. Each is an array, so that a
# command started in the background is $! itself.
in_session=(env "${session[@]}")

# No system bus answers without one of our own, and gnome-shell ends at start.
dbus-daemon --session --nofork --address="unix:path=$dir/system.bus" >/dev/null 2>&1 &
dbus-daemon --session --nofork --address="unix:path=$dir/session.bus" >/dev/null 2>&1 &
for _ in $(seq 200); do [ -S "$dir/system.bus" ] && [ -S "$dir/session.bus" ] && break; sleep 0.05; done
ext=$dir/data/gnome-shell/extensions
mkdir -p "$ext/zandrel@zandrel.org"
# GNOME 43 loads the legacy extension that the build makes.
cp "$build/gnome-shell/zandrel@zandrel.org/extension.js" "$ext/zandrel@zandrel.org/"
sed "s|@ZANDREL_EXECUTABLE@|$zandrel|" "$build/gnome-shell/zandrel@zandrel.org/metadata.json.in" \
    >"$ext/zandrel@zandrel.org/metadata.json"
cp -r tests/gnome/extension "$ext/zandrel-test@zandrel.org"
cat >"$dir/settings/00-bench" <<EOF
[org/gnome/shell]
enabled-extensions=['zandrel@zandrel.org', 'zandrel-test@zandrel.org']
disable-user-extensions=false
welcome-dialog-last-shown-version='999'
[org/gnome/desktop/interface]
enable-hot-corners=false
enable-animations=false
EOF
dconf compile "$dir/config/dconf/user" "$dir/settings"
"${in_session[@]}" gnome-shell --headless --wayland --wayland-display="zandrel-bench-$$" \
    --virtual-monitor 1280x720 >"$dir/shell.log" 2>&1 &
shell=$!
read -r xwayland xauthority < <("${in_session[@]}" "$helper" ready) || { cat "$dir/shell.log"; exit 1; }
session+=(DISPLAY="$xwayland" XAUTHORITY="$xauthority")
in_session=(env "${session[@]}")
# The shell starts XWayland when the first X11 client connects.
xwayland_pid() { pgrep -x Xwayland -a | awk -v d="$xwayland" '$3 == d { print $1; exit }'; }
"${in_session[@]}" GDK_BACKEND=wayland /usr/bin/python3 tests/gnome/target.py "$title" 300 200 /dev/null &
"${in_session[@]}" "$helper" place "$title" 400 250
"${in_session[@]}" "$helper" pointer 640 10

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

# measure NAME CROWD ROUND: appends to $out/ticks.dat, per tick in us, the
# watcher's CPU, gnome-shell's, XWayland's and the X server's (Xvfb), and
# the bus messages of the watcher over the whole measurement.
measure() {
    local name=$1 count=$2 round=$3 pid="" p0=0 p1=0 g0 g1 w0 w1 x0 x1 xw msgs=0
    case $name in
    idle) ;;
    gnome)
        "${in_session[@]}" "$zandrel" "$title" 2>>"$out/zandrel.log" &
        pid=$!
        "${in_session[@]}" "$helper" folded "$title"
        ;;
    x11)
        "${x11[@]}" "$zandrel" xclock 2>>"$out/zandrel.log" &
        pid=$!
        ;;
    esac
    sleep 1.5
    [ -n "$pid" ] && p0=$(run_us "$pid")
    xw=$(xwayland_pid)
    g0=$(run_us "$shell") w0=$(run_us "${xw:-0}") x0=$(run_us "$xvfb")
    if [ "$name" = gnome ]; then
        msgs=$("${in_session[@]}" "$helper" messages "$pid" "$seconds")
    else
        sleep "$seconds"
    fi
    [ -n "$pid" ] && p1=$(run_us "$pid")
    g1=$(run_us "$shell") w1=$(run_us "${xw:-0}") x1=$(run_us "$xvfb")
    [ -n "$pid" ] && { kill -TERM "$pid"; wait "$pid" 2>/dev/null || true; }
    echo "$count $round $name $(((p1 - p0) / ticks)) $(((g1 - g0) / ticks)) $(((w1 - w0) / ticks)) $(((x1 - x0) / ticks)) $msgs" >>"$out/ticks.dat"
}

echo "== Idle ticks, $rounds interleaved rounds of ${seconds} s: the shell alone, Zandrel on GNOME, Zandrel on X11 =="
for extra in $crowds; do
    "${in_session[@]}" GDK_BACKEND=wayland "$helper" crowd "$extra" &
    crowd=$!
    "${in_session[@]}" "$helper" shown "crowd $((extra - 1))"
    "${x11[@]}" "$bench" --crowd "$extra" &
    x11crowd=$!
    "${in_session[@]}" "$helper" pointer 640 10
    for round in $(seq "$rounds"); do
        for name in idle gnome x11; do measure "$name" "$extra" "$round"; done
    done
    kill "$crowd" "$x11crowd"
    wait "$crowd" "$x11crowd" 2>/dev/null || true
done

# Per round: the shell's (and XWayland's) CPU less that round's idle run; per
# crowd the medians of the rounds and the ratios to the X11 figure; over all
# rounds the medians of the ratios.
awk -v ticks="$ticks" '
    function med(list,    n, a, i, j, t) {
        n = split(list, a, " ")
        for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    { p[$1, $2, $3] = $4; g[$1, $2, $3] = $5; w[$1, $2, $3] = $6; m[$1, $2, $3] = $8
      if (!($1 in seen)) { seen[$1] = 1; counts[++n] = $1 } if ($2 > rounds) rounds = $2 }
    END {
        printf "%8s %10s %10s %7s | %12s %14s %14s | %10s\n", "windows", "zandrel", "on X11", "ratio", "shell alone", "shell extra", "XWayland extra", "messages"
        for (i = 1; i <= n; i++) {
            c = counts[i]; zl = xl = al = el = wl = ml = ""
            for (r = 1; r <= rounds; r++) {
                zl = zl " " p[c, r, "gnome"]; xl = xl " " p[c, r, "x11"]; al = al " " g[c, r, "idle"]
                el = el " " (g[c, r, "gnome"] - g[c, r, "idle"]); wl = wl " " (w[c, r, "gnome"] - w[c, r, "idle"])
                ml = ml " " m[c, r, "gnome"]
                ratios = ratios " " p[c, r, "gnome"] / p[c, r, "x11"]; extras = extras " " (g[c, r, "gnome"] - g[c, r, "idle"])
            }
            printf "%8d %7d us %7d us %7.2f | %9d us %11d us %11d us | %5.2f/tick\n", c, med(zl), med(xl), med(zl) / med(xl), med(al), med(el), med(wl), med(ml) / ticks
        }
        printf "medians of the %d rounds: Zandrel on GNOME / on X11 %.2f; the shell'"'"'s extra per tick %d us\n", rounds * n, med(ratios), med(extras)
    }' "$out/ticks.dat"
echo "(CPU per 100 ms tick; shell extra: gnome-shell with Zandrel less the same shell alone in that round)"

echo
echo "== Dodge latency: the pointer entering the target until its frame moves, $dodges entries =="
"${in_session[@]}" "$helper" place "$title" 400 250
"${in_session[@]}" "$helper" pointer 640 10
"${in_session[@]}" "$zandrel" "$title" 2>>"$out/zandrel.log" &
z=$!
"${in_session[@]}" "$helper" folded "$title"
sleep 1
"${in_session[@]}" "$helper" latency "$title" "$dodges" >"$out/dodge-gnome.dat"
kill -TERM $z; wait $z || true
"${x11[@]}" "$zandrel" xclock 2>>"$out/zandrel.log" &
z=$!
sleep 1.5
"${x11[@]}" "$bench" --dodge-latency xclock "$dodges" >"$out/dodge-x11.dat"
kill -TERM $z; wait $z || true
for desk in gnome x11; do
    sort -g "$out/dodge-$desk.dat" | awk -v d=$desk '{ a[NR] = $1; s += $1 } END { printf "%-5s mean %.1f ms, median %.1f ms, max %.1f ms, min %.1f ms (%d entries)\n", d, s / NR, (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2), a[NR], a[1], NR }'
done
echo "raw figures in $out"
