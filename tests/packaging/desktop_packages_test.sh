#!/usr/bin/env bash
# desktop_packages_test.sh gnome ZIP_DIR
# desktop_packages_test.sh kwin KWINSCRIPT ZANDREL
#
# The desktops' own packages, installed as their users install them, on a
# headless compositor of this machine (or of a root of scripts/root.sh), on
# private buses and in folders of the test's own.
#
# gnome: of the zips in ZIP_DIR (`gnome-extensions pack`), the one made for the
# running GNOME Shell (the legacy one before 45, the ES module from 45) installs
# with `gnome-extensions install --force` into the user's folder; the Shell lists
# it, and once enabled with `gnome-extensions enable` it runs: it owns its bus
# name and refuses a caller that is not the installed zandrel program. With no
# zandrel installed it says nothing in the Shell's log. Disabled, it gives the
# name up; enabled again, it takes it back; uninstalled, its folder is gone.
#
# kwin: KWINSCRIPT installs with kpackagetool6 (Plasma 6) or kpackagetool5
# (Plasma 5) --type KWin/Script --install, and upgrades with --upgrade; enabled
# in kwinrc, KWin loads it, and ZANDREL started in that session works through it:
# it owns its bus name and says nothing of a missing script; --remove takes the
# script away.
set -euo pipefail
kind=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/checks.sh
. "$repo/scripts/checks.sh"

# No name of ours in the session's names, so that a log naming Zandrel is the extension's word.
dir=$(mktemp -d /tmp/desktop-pkg.XXXXXX)
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill -TERM -- "-$p" 2>/dev/null || kill -TERM "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    [ ! -s "$dir/tell.pid" ] || kill "$(cat "$dir/tell.pid")" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir"/{run,home,config,data,cache,bin}
chmod 700 "$dir/run"
export XDG_RUNTIME_DIR=$dir/run HOME=$dir/home XDG_CONFIG_HOME=$dir/config \
    XDG_DATA_HOME=$dir/data XDG_CACHE_HOME=$dir/cache XDG_DATA_DIRS=/usr/share \
    DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/session.bus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/system.bus \
    XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=desktop-pkg-$$ NO_AT_BRIDGE=1
unset DISPLAY

# start NAME COMMAND...: runs COMMAND in a process group of its own, its output in
# $dir/NAME.log.
start() {
    local name=$1
    shift
    setsid "$@" >"$dir/$name.log" 2>&1 &
    pids+=($!)
}
# within SECONDS COMMAND...: true once COMMAND is, checked every tenth of a second.
within() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}
has_owner() {
    [ "$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null)" = "(true,)" ]
}
no_owner() { ! has_owner "$1"; }
# fail WHAT LOG: the check failed; shows the log.
fail() {
    echo "FAILED: $1"
    [ -z "${2:-}" ] || sed 's/^/    /' "$2"
    exit 1
}

start system-bus dbus-daemon --session --nofork --address="$DBUS_SYSTEM_BUS_ADDRESS"
start session-bus dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS"
within 10 test -S "$dir/session.bus" -a -S "$dir/system.bus" || fail "the private buses did not start"

gnome() {
    local zips=$1 major uuid zip ext
    major=$(gnome-shell --version | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')
    if [ "$major" -lt 45 ]; then uuid='zandrel@zandrel.org'; else uuid='zandrel-gnome45@zandrel.org'; fi
    zip=$zips/$uuid.shell-extension.zip
    ext=$XDG_DATA_HOME/gnome-shell/extensions/$uuid
    echo "GNOME Shell $major: $(basename "$zip")"
    local versions
    versions=$(python3 -c 'import json, sys, zipfile
print(" ".join(json.loads(zipfile.ZipFile(sys.argv[1]).read("metadata.json"))["shell-version"]))' "$zip")
    [[ " $versions " == *" $major "* ]] || fail "$(basename "$zip") is made for GNOME $versions, not $major"
    # No welcome dialog, no hot corner, user extensions allowed; none enabled yet.
    mkdir -p "$dir/settings" "$XDG_CONFIG_HOME/dconf"
    printf '%s\n' "[org/gnome/shell]" "disable-user-extensions=false" \
        "welcome-dialog-last-shown-version='999'" "[org/gnome/desktop/interface]" \
        "enable-hot-corners=false" "enable-animations=false" >"$dir/settings/test"
    dconf compile "$XDG_CONFIG_HOME/dconf/user" "$dir/settings"

    # Installed before the Shell starts: a Wayland Shell sees a new extension at login.
    gnome-extensions install --force "$zip" >"$dir/install.log" 2>&1 || fail "gnome-extensions install" "$dir/install.log"
    check "gnome-extensions install --force put $uuid in the user's folder" \
        test -f "$ext/metadata.json" -a -f "$ext/extension.js"
    export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome
    start shell gnome-shell --headless --wayland --wayland-display="$WAYLAND_DISPLAY" \
        --virtual-monitor 1280x720
    within 60 has_owner org.gnome.Shell || fail "gnome-shell did not come up" "$dir/shell.log"
    listed() { gnome-extensions list 2>/dev/null | grep -qx "$uuid"; }
    check "the Shell lists $uuid" within 20 listed
    gnome-extensions enable "$uuid"
    state() { gnome-extensions info "$uuid" | sed -n 's/^ *State: //p'; }
    running() { case $(state) in ENABLED | ACTIVE) has_owner org.zandrel.Desktop ;; *) return 1 ;; esac; }
    within 20 running || fail "$uuid did not run once enabled (state $(state))" "$dir/shell.log"
    echo "ok: enabled, $uuid is $(state) and owns org.zandrel.Desktop"
    local answer
    answer=$(gdbus call --session --dest org.zandrel.Desktop --object-path /org/zandrel/Desktop \
        --method org.zandrel.Desktop1.Hello 2>&1 || true)
    check "it answers a stranger on the bus with a refusal" grep -q 'only the zandrel program' <<<"$answer"
    check "with no zandrel installed it says nothing in the Shell's log" \
        test -z "$(grep -i -E 'zandrel|JS ERROR|JS WARNING' "$dir/shell.log" || true)"
    gnome-extensions disable "$uuid"
    check "disabled, it gives up org.zandrel.Desktop" within 20 no_owner org.zandrel.Desktop
    gnome-extensions enable "$uuid"
    check "enabled again, it runs again" within 20 running
    gnome-extensions uninstall "$uuid"
    check "gnome-extensions uninstall removes its folder" within 20 test ! -e "$ext"
    grep -i -E 'zandrel|JS ERROR|JS WARNING' "$dir/shell.log" | sed 's/^/    shell: /' || true
}

kwin() {
    local package=$1 zandrel=$2 tool plasma script=$XDG_DATA_HOME/kwin/scripts/zandrel
    if command -v kpackagetool6 >/dev/null; then tool=kpackagetool6 plasma=6; else tool=kpackagetool5 plasma=5; fi
    # The installed kwin_wayland may carry a file capability that a sandbox will not
    # exec: a plain copy runs.
    cp "$(command -v kwin_wayland)" "$dir/bin/kwin_wayland"
    echo "$("$dir/bin/kwin_wayland" --version 2>/dev/null), $tool: $(basename "$package")"
    $tool --type KWin/Script --install "$package" >"$dir/install.log" 2>&1 || fail "$tool --install" "$dir/install.log"
    check "$tool --install put the script in the user's folder" \
        test -f "$script/metadata.json" -a -f "$script/contents/code/main.js"
    $tool --type KWin/Script --upgrade "$package" >"$dir/upgrade.log" 2>&1 || fail "$tool --upgrade" "$dir/upgrade.log"
    check "$tool --upgrade leaves it installed" test -f "$script/contents/code/main.js"
    check "$tool --list names it" grep -qx zandrel <($tool --type KWin/Script --list 2>/dev/null | sed 's/^ *//')

    # Enabled as System Settings enables it; KWin starts a program of ours once
    # XWayland is up, which tells the display.
    printf '[Plugins]\nzandrelEnabled=true\n' >"$XDG_CONFIG_HOME/kwinrc"
    # It then waits for good: KWin starts it in a session of its own, so its pid is
    # kept for the clean-up, which nothing else would end.
    printf '#!/bin/sh\necho $$ >%s/tell.pid\necho "$DISPLAY" >%s/display.tmp && mv %s/display.tmp %s/display\nexec sleep 1000000\n' \
        "$dir" "$dir" "$dir" "$dir" >"$dir/bin/tell-display"
    chmod +x "$dir/bin/tell-display"
    export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE KDE_FULL_SESSION=true \
        KDE_SESSION_VERSION=$plasma KWIN_WAYLAND_NO_PERMISSION_CHECKS=1
    start kwin "$dir/bin/kwin_wayland" --virtual --xwayland --socket "$WAYLAND_DISPLAY" --width 1280 \
        --height 720 --no-lockscreen "$dir/bin/tell-display"
    within 60 test -f "$dir/display" || fail "kwin_wayland did not come up" "$dir/kwin.log"
    loaded() {
        [ "$(gdbus call --session --dest org.kde.KWin --object-path /Scripting \
            --method org.kde.kwin.Scripting.isScriptLoaded zandrel 2>/dev/null)" = "(true,)" ]
    }
    within 20 loaded || fail "KWin did not load the installed script" "$dir/kwin.log"
    echo "ok: KWin loaded the installed script"

    # Zandrel's dialog is on screen once the desktop is chosen: through the
    # script, or after one line on stderr over X11 alone.
    DISPLAY=$(cat "$dir/display") start zandrel "$zandrel"
    dialog() { DISPLAY=$(cat "$dir/display") xdotool search --name '^Zandrel$' >/dev/null 2>&1; }
    within 20 dialog || fail "zandrel's dialog did not come" "$dir/zandrel.log"
    through_script() { has_owner org.zandrel.KWin && [ ! -s "$dir/zandrel.log" ]; }
    check "zandrel works through the installed script (it owns org.zandrel.KWin, and says nothing)" \
        through_script
    [ ! -s "$dir/zandrel.log" ] || sed 's/^/    zandrel: /' "$dir/zandrel.log"

    $tool --type KWin/Script --remove zandrel >"$dir/remove.log" 2>&1 || fail "$tool --remove" "$dir/remove.log"
    check "$tool --remove takes the script away" test ! -e "$script"
}

case $kind in
gnome) gnome "$2" ;;
kwin) kwin "$2" "$3" ;;
*) echo "usage: $0 gnome ZIP_DIR | kwin KWINSCRIPT ZANDREL" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ]
