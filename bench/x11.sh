# shellcheck shell=bash disable=SC2034  # managed_pid and managed_window are for the caller
# Shared by the benchmark scripts that run clients under a window manager.

# start_managed PATTERN COMMAND...: starts COMMAND in the background and waits
# until a window whose name matches PATTERN has WM_STATE Normal, then sets
# managed_pid and managed_window. A window manager names itself on the root a
# moment before it manages windows, and a window mapped in between is left
# unmapped for good; so a client not taken within 2 s is ended and started
# again, for 20 s at most. Fails when none was taken.
start_managed() {
    local pattern=$1 deadline w i
    shift
    deadline=$(($(date +%s) + 20))
    while :; do
        "$@" >/dev/null 2>&1 &
        managed_pid=$!
        for i in $(seq 100); do
            for w in $(xdotool search --name "$pattern" 2>/dev/null); do
                if [[ $(xprop -id "$w" WM_STATE 2>/dev/null) == *"window state: Normal"* ]]; then
                    managed_window=$w
                    return 0
                fi
            done
            [ "$i" -lt 100 ] && sleep 0.02
        done
        kill "$managed_pid" 2>/dev/null || true
        wait "$managed_pid" 2>/dev/null || true
        [ "$(date +%s)" -lt "$deadline" ] || { echo "$1 was not taken by the window manager" >&2; return 1; }
    done
}
