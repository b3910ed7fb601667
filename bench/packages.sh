#!/usr/bin/env bash
# bench/packages.sh [ROUNDS]: the packages' sizes, and how long the MSI takes under wine
# to install, to install again, and to be removed (msiexec /qn, until wineserver has
# written the registry back), median of ROUNDS (5) rounds, each in a fresh copy of the
# wine tests' pristine prefix.
#
# Reads the packages from build-package/ (scripts/package_test.sh; the RPM that the spec
# built is in release/rpm/RPMS/) and build-win/
# (cmake --build build-win --target package), or $PACKAGE_BUILD_DIR and $WIN_BUILD_DIR,
# and the prefix that the wine tests make in build-test/wine-pristine (or $PRISTINE).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
package_build=${PACKAGE_BUILD_DIR:-$repo/build-package}
win_build=$(realpath -m "${WIN_BUILD_DIR:-$repo/build-win}")
pristine=${PRISTINE:-$repo/build-test/wine-pristine}

size() { printf "%'d bytes" "$(stat -c %s "$1")"; }
echo "| Package | Size |"
echo "|---|---|"
for f in "$package_build"/zandrel_*.deb "$package_build"/release/rpm/RPMS/*/zandrel-*.rpm \
    "$win_build"/zandrel-*-windows-x64.zip "$win_build"/zandrel-*-x64.msi "$win_build"/zandrel.exe; do
    [ -f "$f" ] && echo "| $(basename "$f") | $(size "$f") |"
done
deb=("$package_build"/zandrel_*.deb)
[ -f "${deb[0]}" ] && echo "| (the .deb installed) | $(dpkg-deb -f "${deb[0]}" Installed-Size) KiB |"
rpm=("$package_build"/release/rpm/RPMS/*/zandrel-*.rpm)
[ -f "${rpm[0]}" ] && echo "| (the RPM installed) | $(printf "%'d" "$(rpm -qp --qf '%{SIZE}' "${rpm[0]}")") bytes |"

msi=("$win_build"/zandrel-*-x64.msi)
if [ ! -f "${msi[0]}" ] || [ ! -f "$pristine/.zandrel-ready" ]; then
    echo "No MSI in $win_build or no pristine prefix in $pristine: no timings." >&2
    exit 0
fi
tmp=$(mktemp -d)
export WINEPREFIX=$tmp/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winebus.sys=d;winemenubuilder.exe=d"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/no-bus
trap 'wineserver -k 2>/dev/null || true; rm -rf "$tmp"' EXIT
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# timed ACTION: milliseconds of msiexec ACTION on the MSI, and of wineserver -w after it.
timed() {
    local t
    t=$(now_ms)
    wine msiexec "$1" "$(winepath -w "${msi[0]}" 2>/dev/null)" /qn 2>/dev/null
    wineserver -w
    echo $(($(now_ms) - t))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for f in install again remove; do : >"$tmp/$f"; done
for _ in $(seq "$rounds"); do
    rm -rf "$WINEPREFIX"
    cp -a "$pristine" "$WINEPREFIX"
    # wine's own first start in the prefix, as the tests let it happen first.
    wine msiexec /x '{00000000-0000-0000-0000-000000000000}' /qn 2>/dev/null || true
    wineserver -w
    timed /i >>"$tmp/install"
    timed /i >>"$tmp/again"
    timed /x >>"$tmp/remove"
    wineserver -k 2>/dev/null || true
    wineserver -w
done
echo
echo "$(basename "${msi[0]}") under wine, median of $rounds (ms):"
echo "| msiexec /i | /i again | /x |"
echo "|---|---|---|"
echo "| $(median <"$tmp/install") | $(median <"$tmp/again") | $(median <"$tmp/remove") |"
