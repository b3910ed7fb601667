#!/usr/bin/env bash
# install_test.sh BUILD VERSION APPSTREAM_ID: "cmake --install BUILD --prefix P"
# puts exactly the program, its manual page, the menu entry, the GNOME Shell
# extensions (one for GNOME 43 and 44, one for 45 and later), the KWin script,
# the icons and the AppStream metadata under P, each icon of the size its folder
# names, and the program, the manual page and the metadata all carry VERSION.
set -euo pipefail
build=$1 version=$2 id=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

expected="bin/zandrel
share/applications/zandrel.desktop
share/gnome-shell/extensions/zandrel-gnome45@zandrel.org/extension.js
share/gnome-shell/extensions/zandrel-gnome45@zandrel.org/metadata.json
share/gnome-shell/extensions/zandrel-gnome45@zandrel.org/service.js
share/gnome-shell/extensions/zandrel@zandrel.org/extension.js
share/gnome-shell/extensions/zandrel@zandrel.org/metadata.json
share/icons/hicolor/16x16/apps/zandrel.png
share/icons/hicolor/32x32/apps/zandrel.png
share/icons/hicolor/48x48/apps/zandrel.png
share/icons/hicolor/64x64/apps/zandrel.png
share/kwin/scripts/zandrel/contents/code/main.js
share/kwin/scripts/zandrel/metadata.json
share/man/man1/zandrel.1
share/metainfo/$id.metainfo.xml"
installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
status=0
if [ "$installed" != "$expected" ]; then
    echo "Installed files differ from those expected (- expected, + installed):"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$installed") || true
    status=1
fi

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*2^24+$2*2^16+$3*2^8+$4 "x" $5*2^24+$6*2^16+$7*2^8+$8 }'; }
for size in 16 32 48 64; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/zandrel.png
    [ -f "$icon" ] || continue
    got=$(png_size "$icon")
    if [ "$got" != "${size}x${size}" ]; then
        echo "$icon is $got pixels"
        status=1
    fi
done

check() {
    if ! "$@"; then
        echo "Failed: $*"
        status=1
    fi
}
check [ "$("$prefix/bin/zandrel" --version)" = "zandrel $version" ]
check grep -q "^\.TH ZANDREL 1 .* \"zandrel $version\"" "$prefix/share/man/man1/zandrel.1"
check grep -qs "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml"
# The menu entry starts the program with no arguments.
check grep -q '^Exec=zandrel$' "$prefix/share/applications/zandrel.desktop"
exit $status
