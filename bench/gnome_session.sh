# shellcheck shell=bash
# Shared by the benchmark scripts that start a headless GNOME Shell.

# gnome_settings CONFIG_HOME KEYFILE_DIR UUID...: the Shell's settings before
# it starts, as a dconf database in CONFIG_HOME: those extensions enabled, no
# welcome dialog, and no hot corner or animation (the pointer at 0,0 would
# open the Overview).
gnome_settings() {
    local config=$1 keyfiles=$2 list
    shift 2
    list=$(printf "'%s', " "$@")
    mkdir -p "$keyfiles" "$config/dconf"
    cat >"$keyfiles/00-bench" <<EOF
[org/gnome/shell]
enabled-extensions=[${list%, }]
disable-user-extensions=false
welcome-dialog-last-shown-version='999'
[org/gnome/desktop/interface]
enable-hot-corners=false
enable-animations=false
EOF
    dconf compile "$config/dconf/user" "$keyfiles"
}
