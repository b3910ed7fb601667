#!/usr/bin/env bash
# Builds Zandrel and runs it:
#   scripts/run.sh [TITLE] [/ONTOP] [/QUORRIN] [/MONITOR] [/WORKAREA]
# It installs the Debian packages that are missing, makes a Release build in
# build/ and, with $DISPLAY set, runs build/zandrel there with the arguments as
# given. Without a display it shows Zandrel at work on a virtual display of its
# own: Xvfb with openbox and an xclock, "zandrel xclock" plus the switches
# given, the pointer driven into the clock four times, and a screenshot and a
# one-line account of each dodge, all kept in a folder that it names at the end
# (zandrel-demo-YYYYmmdd-HHMMSS here, or $ZANDREL_DEMO_DIR). With
# $ZANDREL_BINARY set it builds nothing and runs that program instead.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/packages.sh
. "$repo/scripts/packages.sh"

# The demonstration runs when there is no display to run on; printing the
# usage or the version needs none (the program sees its arguments joined).
demo=1
[ -z "${DISPLAY:-}" ] || demo=0
case "$*" in --help | -h | --version) demo=0 ;; esac

# A given program needs nothing built, so none of the build's packages.
needed=()
[ -n "${ZANDREL_BINARY:-}" ] || needed+=("${zandrel_build_packages[@]}")
[ $demo -eq 0 ] || needed+=("${zandrel_demo_packages[@]}")
[ ${#needed[@]} -eq 0 ] || zandrel_install_missing "${needed[@]}"

# $ZANDREL_BINARY, when set, is the program to run, and nothing is built: the
# package test runs the installed /usr/bin/zandrel this way.
zandrel=${ZANDREL_BINARY:-$repo/build/zandrel}
if [ -z "${ZANDREL_BINARY:-}" ]; then
    # The build says nothing unless it fails, and then shows all it said.
    build_log=$(mktemp)
    configure=(cmake -S "$repo" -B "$repo/build")
    [ -f "$repo/build/CMakeCache.txt" ] || configure+=(-DCMAKE_BUILD_TYPE=Release)
    echo "Building build/zandrel ..." >&2
    if ! { "${configure[@]}" && cmake --build "$repo/build" -j "$(nproc)"; } >"$build_log" 2>&1; then
        cat "$build_log" >&2
        rm -f "$build_log"
        echo "The build failed." >&2
        exit 1
    fi
    rm -f "$build_log"
fi

[ $demo -eq 1 ] || exec "$zandrel" "$@"

# ---- The demonstration ----------------------------------------------------------

# The switches go to the demo's zandrel; the target is always its own xclock.
switches=()
hide=0
for arg in "$@"; do
    if [[ $arg == /* ]]; then
        switches+=("$arg")
        [[ ${arg^^} == */QUORRIN* ]] && hide=1
    else
        echo "No display: the demonstration attaches to its own xclock, not to \"$arg\"." >&2
    fi
done

out=${ZANDREL_DEMO_DIR:-zandrel-demo-$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
tmp=$(mktemp -d)
xvfb_pid="" openbox_pid="" xclock_pid="" zandrel_pid=""

# alive PID: the process runs (a child that has ended but is not waited for yet
# is a zombie, which kill -0 would still find).
alive() { [ -e "/proc/$1" ] && [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" != Z ]; }
gone() { ! alive "$1"; }

# Everything started here is stopped on the way out, success or failure.
# stop PID: ends a process started here, with SIGKILL if SIGTERM is not enough.
stop() {
    [ -n "$1" ] || return 0
    kill -TERM "$1" 2>/dev/null || true
    within 3 gone "$1" || kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    stop "$zandrel_pid"
    stop "$xclock_pid"
    stop "$openbox_pid"
    stop "$xvfb_pid"
    rm -rf "$tmp"
    echo "The demonstration's screenshots, account and logs are in $out"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# within SECONDS COMMAND...: runs COMMAND every 20 ms until it succeeds; fails
# when SECONDS have gone by without that.
within() {
    local deadline=$(($(now_ms) + $1 * 1000))
    shift
    until "$@"; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.02
    done
}

# measure WINDOW: sets pos ("x,y"), size ("wxh") and rect of the window's outer
# rectangle, frame included, and map_state (IsViewable, IsUnMapped, ...).
# xwininfo gives the client's inner corner and size; _NET_FRAME_EXTENTS (left,
# right, top, bottom) adds the window manager's frame around it.
measure() {
    local info ext x y w h l=0 r=0 t=0 b=0 re
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null) || return 1
    re='= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)'
    if [[ $ext =~ $re ]]; then
        l=${BASH_REMATCH[1]} r=${BASH_REMATCH[2]} t=${BASH_REMATCH[3]} b=${BASH_REMATCH[4]}
    fi
    [[ $info =~ Absolute\ upper-left\ X:\ +(-?[0-9]+) ]] && x=${BASH_REMATCH[1]}
    [[ $info =~ Absolute\ upper-left\ Y:\ +(-?[0-9]+) ]] && y=${BASH_REMATCH[1]}
    [[ $info =~ Width:\ +([0-9]+) ]] && w=${BASH_REMATCH[1]}
    [[ $info =~ Height:\ +([0-9]+) ]] && h=${BASH_REMATCH[1]}
    [[ $info =~ Map\ State:\ +([A-Za-z]+) ]] && map_state=${BASH_REMATCH[1]}
    pos=$((x - l)),$((y - t))
    size=$((w + l + r))x$((h + t + b))
    rect="$pos $size"
    ox=$((x - l)) oy=$((y - t)) ow=$((w + l + r)) oh=$((h + t + b))
}

# corner_of: the screen corner the last measured rectangle sits in, if any.
corner_of() {
    local v="" s=""
    [ "$oy" -eq 0 ] && v=top
    [ $((oy + oh)) -eq "$screen_h" ] && v=bottom
    [ "$ox" -eq 0 ] && s=left
    [ $((ox + ow)) -eq "$screen_w" ] && s=right
    if [ -n "$v" ] && [ -n "$s" ]; then echo "$v $s"; else echo "not a corner"; fi
}

note() { echo "$*" | tee -a "$out/account.txt"; }

# fail MESSAGE: ends the demonstration with MESSAGE and what is known of the
# display at that moment: which of the processes started here still run, the
# top-level windows with their names and WM_STATE, and what each program logged.
fail() {
    local name pid w
    {
        echo "$1"
        for name in xvfb openbox xclock zandrel; do
            pid=${name}_pid
            pid=${!pid}
            [ -n "$pid" ] || continue
            if alive "$pid"; then
                echo "  $name (pid $pid) runs"
            else
                local status=0
                wait "$pid" 2>/dev/null || status=$?
                echo "  $name (pid $pid) has ended, exit status $status"
            fi
        done
        if [ -n "$xvfb_pid" ] && alive "$xvfb_pid"; then
            echo "  windows on $DISPLAY with a name:"
            for w in $(xdotool search --name . 2>/dev/null); do
                echo "    $w \"$(xdotool getwindowname "$w" 2>/dev/null)\"" \
                    "$(xprop -id "$w" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: /WM_STATE /p')"
            done
        fi
        for name in xvfb openbox xclock zandrel; do
            [ -s "$out/$name.log" ] || continue
            echo "  $name.log:"
            tail -n 20 "$out/$name.log" | sed 's/^/    /'
        done
    } >&2
    exit 1
}
shot() { import -window root "$out/$1.png"; }

# Conditions waited on.
# Our Xvfb holds the display (its lock file names it) and answers.
display_up() { alive "$xvfb_pid" && [ "$(tr -d ' ' <"/tmp/.X${DISPLAY#:}-lock" 2>/dev/null)" = "$xvfb_pid" ] &&
    xdpyinfo >/dev/null 2>&1; }
display_settled() { gone "$xvfb_pid" || display_up; }
# (xprop's output is read whole before it is matched: with pipefail, a grep -q
# that ends before xprop has written all would fail the pipeline.)
wm_up() { [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *'window id'* ]]; }
# window_in_state PATTERN STATE: prints the first window whose name matches
# PATTERN and whose WM_STATE is STATE (Normal, Iconic): a client window that the
# window manager has taken, not its frame.
window_in_state() {
    local w
    for w in $(xdotool search --name "$1" 2>/dev/null); do
        if [[ $(xprop -id "$w" WM_STATE 2>/dev/null) == *"window state: $2"* ]]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}
# The xclock client window, in $clock.
find_clock() { clock=$(window_in_state '^xclock$' Normal); }
clock_framed() { measure "$clock" && [ "$map_state" = IsViewable ] &&
    [[ $(xprop -id "$clock" _NET_FRAME_EXTENTS 2>/dev/null) == *=* ]]; }
# Zandrel attached to the clock, its dialog folded into the window manager's
# icon, which is then in $icon.
folded() { icon=$(window_in_state '^Zandrel -> xclock$' Iconic); }
# The dialog shows again (the icon restored): a viewable Zandrel window.
dialog_shown() { xdotool search --onlyvisible --name '^Zandrel -> xclock$' >/dev/null 2>&1; }
moved_to_corner() { measure "$clock" && [ "$map_state" = IsViewable ] && [ "$pos" != "$1" ] &&
    [ "$(corner_of)" != "not a corner" ]; }
hidden() { measure "$clock" && [ "$map_state" != IsViewable ]; }
shown_at() { measure "$clock" && [ "$map_state" = IsViewable ] && [ "$rect" = "$1" ]; }

rm -f "$out/account.txt"
t_start=$(now_ms)

# Xvfb on a free display number; if another server takes the number first,
# this Xvfb ends at once and the next free number is tried, five at most. It
# never resets: a server resets when its last client leaves (as each probe
# here does) and drops whoever connected meanwhile, openbox or the clock.
tries=0
for n in $(seq 42 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    export DISPLAY=:$n
    Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp -noreset >"$out/xvfb.log" 2>&1 &
    xvfb_pid=$!
    within 10 display_settled || true
    display_up && break
    stop "$xvfb_pid"
    xvfb_pid=""
    tries=$((tries + 1))
    [ $tries -lt 5 ] || break
done
[ -n "$xvfb_pid" ] || fail "Could not start Xvfb."
root=$(xwininfo -root)
[[ $root =~ Width:\ +([0-9]+) ]] && screen_w=${BASH_REMATCH[1]}
[[ $root =~ Height:\ +([0-9]+) ]] && screen_h=${BASH_REMATCH[1]}

# openbox, with a home of its own so that no user configuration is read or written.
mkdir -p "$tmp/home" "$tmp/config" "$tmp/cache"
HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache \
    openbox --sm-disable >"$out/openbox.log" 2>&1 &
openbox_pid=$!
within 10 wm_up || fail "openbox did not start."
# The pointer starts at the middle of the screen, where the clock will be, so
# it is moved aside first.
neutral_x=300 neutral_y=600
xdotool mousemove $neutral_x $neutral_y

# openbox names itself on the root a moment before it manages windows, and a
# window mapped in between is left unmapped for good. So a clock that openbox
# has not taken within 2 s is ended and started again, for 20 s at most.
clock_deadline=$(($(now_ms) + 20000))
while :; do
    xclock -geometry 160x160+430+300 >>"$out/xclock.log" 2>&1 &
    xclock_pid=$!
    within 2 find_clock && break
    [ "$(now_ms)" -lt "$clock_deadline" ] || fail "xclock did not appear."
    stop "$xclock_pid"
done
within 5 clock_framed || fail "openbox did not frame xclock."
measure "$clock"
start_rect=$rect start_pos=$pos start_size=$size

"$zandrel" xclock "${switches[@]}" >"$out/zandrel.log" 2>&1 &
zandrel_pid=$!
within 10 folded || fail "zandrel did not attach to xclock and fold its dialog."
mode="move mode"
[ $hide -eq 0 ] || mode="hide mode"
note "zandrel xclock${switches[*]:+ ${switches[*]}} ($mode) on a ${screen_w}x${screen_h} screen with openbox;" \
    "xclock at $start_pos, $start_size with its frame"
shot 01-start

corners=("top left" "bottom left" "bottom right" "top right")
dodges=0
for i in 1 2 3 4; do
    measure "$clock"
    before_pos=$pos before_rect=$rect
    xdotool mousemove $((ox + ow / 2)) $((oy + oh / 2))
    t0=$(now_ms)
    if [ $hide -eq 0 ]; then
        if ! within 3 moved_to_corner "$before_pos"; then
            measure "$clock"
            note "dodge $i: xclock did not move to a corner within 3 s (it is at $pos, $map_state)"
            break
        fi
        ms=$(($(now_ms) - t0))
        corner=$(corner_of)
        shot "0$((i + 1))-dodge-$i"
        expected=${corners[i - 1]}
        if [ "$corner" != "$expected" ]; then
            note "dodge $i: xclock moved from $before_pos to $pos ($corner), not to the $expected corner"
            break
        fi
        note "dodge $i: xclock moved from $before_pos to $pos ($corner) in $ms ms"
    else
        if ! within 3 hidden; then
            note "dodge $i: xclock was not hidden within 3 s of the pointer entering it"
            break
        fi
        ms=$(($(now_ms) - t0))
        shot "0$((i + 1))-dodge-$i"
        xdotool mousemove $neutral_x $neutral_y
        t0=$(now_ms)
        if ! within 3 shown_at "$before_rect"; then
            measure "$clock"
            note "dodge $i: xclock hidden in $ms ms, but not back at $before_rect within 3 s" \
                "of the pointer leaving ($map_state at $rect)"
            break
        fi
        note "dodge $i: xclock hidden in $ms ms while the pointer was over it;" \
            "back at $before_pos in $(($(now_ms) - t0)) ms after the pointer left"
    fi
    dodges=$i
done

# The icon restored, as a task bar does it: Zandrel's dialog, attached.
if [ "$dodges" -eq 4 ]; then
    xdotool mousemove $neutral_x $neutral_y
    xdotool windowactivate "$icon" 2>/dev/null || true
    if within 3 dialog_shown; then
        sleep 0.3  # a few ticks, so that the dialog has painted its texts
        shot 06-dialog
        note "icon: restored, the dialog shows \"Zandrel -> xclock\""
    else
        note "icon: the dialog did not show again within 3 s of restoring the icon"
        dodges=0
    fi
fi

# SIGTERM ends Zandrel the way Close does: the clock goes back to where it was.
kill -TERM "$zandrel_pid"
t0=$(now_ms)
back=0
if within 5 gone "$zandrel_pid"; then
    status=0
    wait "$zandrel_pid" || status=$?
    zandrel_pid=""
    if within 3 shown_at "$start_rect"; then
        back=1
        note "end: zandrel ended on SIGTERM (exit status $status); xclock back at $start_pos," \
            "$start_size, in $(($(now_ms) - t0)) ms"
    else
        measure "$clock" || true
        note "end: zandrel ended on SIGTERM (exit status $status); xclock is at $rect ($map_state)," \
            "not back at $start_rect"
    fi
    [ "$status" -eq 0 ] || back=0
else
    note "end: zandrel did not end within 5 s of SIGTERM"
fi
shot 07-end
took=$(($(now_ms) - t_start))
echo "The demonstration took $((took / 1000)).$((took % 1000 / 100)) s."

[ "$dodges" -eq 4 ] && [ $back -eq 1 ]
