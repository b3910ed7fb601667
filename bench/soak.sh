#!/usr/bin/env bash
# A long run of Zandrel on Xvfb with openbox, as a restless user and a busy
# desktop would treat it: random pointer moves (into the attached window and
# out), CTRL held on entry, F7 over client windows, clients coming and going,
# Unattach, the two modes and the always-on-top box clicked, and openbox
# replaced by a fresh one half-way. Zandrel's RSS and open file descriptors are
# sampled every 10 s. The run ends with a close (SIGTERM) that must put the
# last target back where it was attached.
#   bench/soak.sh MINUTES [BUILD_DIR]
#   SOAK_VALGRIND=1 bench/soak.sh 2 build-release   (under valgrind memcheck)
#   SOAK_SEED=N picks the random sequence (default: the clock).
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:?usage: bench/soak.sh MINUTES [BUILD_DIR]}
build=${2:-build-release}
zandrel=$build/zandrel
[ -x "$zandrel" ] || { echo "build $build first"; exit 1; }
seed=${SOAK_SEED:-$(date +%s)}
RANDOM=$seed

out=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-soak.XXXXXX")
display=:$((200 + $$ % 300))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >"$out/xvfb.log" 2>&1 &
cleanup() { kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
wm_check() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*' || true; }
start_openbox() {
    local before now
    before=$(wm_check)
    openbox --sm-disable "$@" >>"$out/openbox.log" 2>&1 &
    for _ in $(seq 200); do
        now=$(wm_check)
        [ -n "$now" ] && [ "$now" != "$before" ] && return 0
        sleep 0.05
    done
    echo "openbox did not start" >&2
    return 1
}
start_openbox

# --- Reading windows (xwininfo and xprop, which are exact) ----------------------------
# client ID: the client area's left, top, width, height.
client() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Border width/ { b = $3 } /Width:/ { w = $2 } /Height:/ { h = $2 }
        END { print x + b, y + b, w, h }'
}
# outer ID: the frame's left, top, width, height.
outer() {
    local x y w h l=0 r=0 t=0 b=0 ext
    read -r x y w h < <(client "$1")
    ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9-]*, [0-9-]*, [0-9-]*, [0-9-]*' || true)
    [ -n "$ext" ] && IFS=', ' read -r l r t b <<<"$ext"
    echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
dialog() {
    { xdotool search --classname '^zandrel$' 2>/dev/null || true; } | while read -r id; do
        xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q DIALOG && { echo "$id"; break; }; done || true
}
caption() { { xprop -id "$dlg" _NET_WM_NAME 2>/dev/null || true; } | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
# Clicks a control of the dialog, given in dialog units (2 pixels each).
click_control() {
    local x y w h
    read -r x y w h < <(client "$dlg")
    xdotool mousemove $((x + 2 * $1 + $3)) $((y + 2 * $2 + $4)) click 1
}
unattach() { click_control 94 123 39 16; }
move_mode() { click_control 53 95 35 10; }
hide_mode() { click_control 53 106 35 10; }
on_top_box() { click_control 19 77 104 10; }

# --- Clients ----------------------------------------------------------------------------
clients=()  # pids
titles=()
serial=0
start_client() {
    local x=$((430 + RANDOM % 400)) y=$((20 + RANDOM % 520)) title="soak-$((++serial))"
    if ((RANDOM % 2)); then
        xlogo -title "$title" -geometry "$((80 + RANDOM % 120))x$((60 + RANDOM % 120))+$x+$y" >/dev/null 2>&1 &
    else
        xclock -title "$title" -geometry "$((80 + RANDOM % 120))x$((60 + RANDOM % 120))+$x+$y" >/dev/null 2>&1 &
    fi
    clients+=($!)
    titles+=("$title")
}
window_of() { xdotool search --name "^$1\$" 2>/dev/null | head -1 || true; }
stop_client() {
    ((${#clients[@]} > 1)) || return 0
    local i=$((1 + RANDOM % (${#clients[@]} - 1)))  # the first one stays: the last target
    kill "${clients[$i]}" 2>/dev/null || true
    unset 'clients[i]' 'titles[i]'
    clients=("${clients[@]}")
    titles=("${titles[@]}")
}
# F7 over a client's title bar; the caption names it once attached (or not at all
# when the window went meanwhile).
pick() {
    local id=$1 title=$2 x y w h cx cy cw ch
    read -r x y w h < <(outer "$id")
    read -r cx cy cw ch < <(client "$id")
    xdotool mousemove $((x + w / 2)) $(((y + cy) / 2)) keydown F7
    for _ in $(seq "$pick_tries"); do [ "$(caption)" = "Zandrel -> $title" ] && break; sleep 0.02; done
    xdotool keyup F7
}

# --- Zandrel ----------------------------------------------------------------------------
pick_tries=50
if [ -n "${SOAK_VALGRIND:-}" ]; then
    pick_tries=500  # the tick takes longer under valgrind
    valgrind --tool=memcheck --error-exitcode=99 --num-callers=30 --leak-check=full \
        --suppressions=bench/valgrind.supp \
        --log-file="$out/valgrind.log" "$zandrel" >"$out/zandrel.log" 2>&1 &
else
    "$zandrel" >"$out/zandrel.log" 2>&1 &
fi
z=$!
dlg=
for _ in $(seq 600); do dlg=$(dialog); [ -n "$dlg" ] && viewable "$dlg" && break; sleep 0.05; done
[ -n "$dlg" ] || { echo "no dialog"; cat "$out/zandrel.log"; exit 1; }
# At the left, between the windows that dodge to the two left corners.
xdotool windowmove "$dlg" 0 212

start_client
for _ in $(seq 4); do start_client; done

sample() {
    local rss fds
    rss=$(awk '/VmRSS/ { print $2 }' "/proc/$z/status")
    fds=$(find "/proc/$z/fd" -mindepth 1 -maxdepth 1 | wc -l)
    echo "$(( $(date +%s) - t0 )) $rss $fds" >>"$out/samples.txt"
}
t0=$(date +%s)
end=$((t0 + minutes * 60))
restart_at=$((t0 + minutes * 30))
restarted=0
next_sample=$t0
actions=0
while (($(date +%s) < end)); do
    if ! kill -0 "$z" 2>/dev/null; then
        echo "FAIL: zandrel ended during the run"; cat "$out/zandrel.log"; exit 1
    fi
    now=$(date +%s)
    if ((now >= next_sample)); then sample; next_sample=$((next_sample + 10)); fi
    if ((!restarted && now >= restart_at)); then
        start_openbox --replace
        restarted=1
        echo "openbox replaced at $((now - t0)) s" >>"$out/events.txt"
    fi
    n=${#clients[@]}
    i=$((RANDOM % n))
    id=$(window_of "${titles[$i]}")
    case $((RANDOM % 20)) in
    0 | 1) start_client ;;
    2) stop_client ;;
    3 | 4) [ -n "$id" ] && pick "$id" "${titles[$i]}" ;;
    5) unattach ;;
    6) move_mode ;;
    7) hide_mode ;;
    8) on_top_box ;;
    9)  # CTRL held on entry, then let go inside
        if [ -n "$id" ]; then
            read -r x y w h < <(outer "$id")
            xdotool keydown ctrl mousemove $((x + w / 2)) $((y + h / 2)) sleep 0.3 keyup ctrl
        fi ;;
    10 | 11 | 12 | 13)  # into a client's middle: the attached one dodges
        if [ -n "$id" ]; then
            read -r x y w h < <(outer "$id")
            xdotool mousemove $((x + w / 2)) $((y + h / 2))
        fi ;;
    *) xdotool mousemove $((RANDOM % 1024)) $((RANDOM % 768)) ;;
    esac
    actions=$((actions + 1))
    sleep 0.$((1 + RANDOM % 4))
done
sample

# --- The close: the last target must go back -------------------------------------------
# The other clients go, so that none covers the last target; Zandrel is
# unattached first, since F7 attaches only while nothing is.
for pid in "${clients[@]:1}"; do kill "$pid" 2>/dev/null || true; done
for _ in $(seq 100); do
    [ "$({ xdotool search --name '^soak-[0-9]+$' 2>/dev/null || true; } | wc -l)" -le 1 ] && break
    sleep 0.05
done
move_mode
unattach
home_id=$(window_of "${titles[0]}")
xdotool mousemove 300 740
pick "$home_id" "${titles[0]}"
[ "$(caption)" = "Zandrel -> ${titles[0]}" ] || { echo "FAIL: could not attach ${titles[0]}"; exit 1; }
home=$(outer "$home_id")
xdotool mousemove 300 740
sleep "$([ -n "${SOAK_VALGRIND:-}" ] && echo 3 || echo 0.3)"
read -r x y w h <<<"$home"
xdotool mousemove $((x + w / 2)) $((y + h / 2))
for _ in $(seq "$pick_tries"); do [ "$(outer "$home_id")" != "$home" ] && break; sleep 0.02; done
moved=$(outer "$home_id")
kill -TERM "$z"
status=0
wait "$z" || status=$?
back=$(outer "$home_id")
for _ in $(seq "$pick_tries"); do [ "$back" = "$home" ] && break; sleep 0.02; back=$(outer "$home_id"); done

echo "seed $seed, $minutes min, $actions actions, $serial clients started, openbox replaced: $restarted"
echo "samples (s, RSS kB, fds) in $out/samples.txt:"
head -1 "$out/samples.txt"
tail -1 "$out/samples.txt"
echo "last target ${titles[0]}: attached at [$home], dodged to [$moved], after the close [$back]"
echo "exit status $status"
if [ -n "${SOAK_VALGRIND:-}" ]; then grep -E "ERROR SUMMARY|definitely lost|indirectly lost" "$out/valgrind.log" || true; fi
result=PASS
[ "$back" = "$home" ] && [ "$moved" != "$home" ] || result="FAIL: the target is not back"
[ "$status" = 0 ] || result="FAIL: exit status $status"
if xprop -id "$home_id" _ZANDREL_HOME | grep -q INTEGER; then result="FAIL: the record is left"; fi
echo "$result (logs in $out)"
[ "$result" = PASS ]
