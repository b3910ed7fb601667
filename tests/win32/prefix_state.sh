#!/usr/bin/env bash
# prefix_state.sh PREFIX: what a wine prefix holds, one sorted line each: "file PATH MD5"
# for each file of drive_c (a shortcut's without the times it records), "dir PATH" for each folder (wine's temporary folders
# aside), and "key NAME" for each registry key that system.reg or user.reg lists (without
# wine's time stamps). Windows Installer's own folder and the empty keys that hold its
# records are left out: the first install makes them, and they stay (empty) when the
# last product goes, as on Windows. So are the two keys that wine's debugger writes when
# it starts for a wine program that crashed (its own, and its console's): they are no
# package's.
set -euo pipefail
prefix=$(cd "$1" && pwd)
cd "$prefix/drive_c"
{
    find . \( -path './users/*/Temp' -o -path ./windows/temp \) -prune -o -type d -printf 'dir %p\n'
    find . \( -path './users/*/Temp' -o -path ./windows/temp \) -prune -o -type f ! -name '*.lnk' \
        -exec md5sum {} + | sed 's/^\\\?\([0-9a-f]*\)  \(.*\)$/file \2 \1/'
    # A shortcut records the times of its target and of the folders on the way to it,
    # which wine writes anew when it makes the shortcut again: its sum is that of its
    # size and its texts (the target, the folder, the description, the icon).
    find . \( -path './users/*/Temp' -o -path ./windows/temp \) -prune -o -type f -name '*.lnk' \
        -print0 | while IFS= read -r -d '' lnk; do
        echo "file $lnk $({ stat -c %s "$lnk"; strings -a -e l "$lnk"; } | md5sum | cut -d' ' -f1)"
    done
    sed -n 's/^\[\(.*\)\] [0-9]*$/key \1/p' "$prefix/system.reg" "$prefix/user.reg"
} | grep -v -x -F \
    -e 'dir ./windows/Installer' \
    -e 'key Console' -e 'key Software\\Wine\\WineDbg' \
    -e 'key Software\\Classes\\Installer\\Features' \
    -e 'key Software\\Classes\\Installer\\Products' \
    -e 'key Software\\Classes\\Installer\\UpgradeCodes' \
    -e 'key Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UpgradeCodes' \
    -e 'key Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Components' \
    -e 'key Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products' |
    LC_ALL=C sort
