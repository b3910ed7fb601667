#!/usr/bin/env bash
# Makes the Windows packages in the Windows build tree, build-win/ (or $WIN_BUILD_DIR),
# with `cmake --build build-win --target package`, configuring the tree first with the
# toolchain file when it is not there yet, and checks what they hold:
# - the zip: zandrel.exe, README.txt and LICENSE.txt, with Windows line ends, in a
#   folder of its own name;
# - the MSI's tables (msiinfo, msidump): per-machine, into Program Files\Zandrel, one
#   Start-menu shortcut to the program with its icon, the icon and the publisher for the
#   uninstall entry, the fixed UpgradeCode, the project's version, and nothing else: no
#   registry value, no service, no custom action.
# What the MSI does when installed is tested under wine by tests/win32/msi_test.cpp.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${WIN_BUILD_DIR:-$repo/build-win}")
# shellcheck source=scripts/packages.sh
. "$repo/scripts/packages.sh"
zandrel_install_missing "${zandrel_win32_packages[@]}" "${zandrel_windows_package_packages[@]}"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
t_start=$(now_ms)
seconds_since() { local ms=$(($(now_ms) - $1)); echo "$((ms / 1000)).$((ms % 1000 / 100)) s"; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# ---- Make the packages ----------------------------------------------------------------
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log" >&2; exit 1; }
fi
rm -f "$build"/zandrel-*-windows-x64.zip "$build"/zandrel-*-x64.msi
if ! cmake --build "$build" -j "$(nproc)" --target package >"$tmp/build.log" 2>&1; then
    cat "$tmp/build.log" >&2
    echo "The Windows packages' build failed." >&2
    exit 1
fi
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
zip=$build/zandrel-$version-windows-x64.zip
msi=$build/zandrel-$version-x64.msi
for f in "$zip" "$msi"; do
    [ -f "$f" ] || { echo "The package target made no $(basename "$f") in $build." >&2; exit 1; }
done
echo "Built $(basename "$zip") ($(stat -c %s "$zip") bytes) and $(basename "$msi")" \
    "($(stat -c %s "$msi") bytes) in $(seconds_since "$t_start")"

# shellcheck source=scripts/checks.sh
. "$repo/scripts/checks.sh"

# ---- The zip --------------------------------------------------------------------------
top=zandrel-$version-windows-x64
same "the zip holds zandrel.exe, README.txt and LICENSE.txt in $top/" \
    "$(printf '%s\n' "$top/LICENSE.txt" "$top/README.txt" "$top/zandrel.exe")" \
    "$(unzip -Z1 "$zip" | LC_ALL=C sort)"
unzip -q "$zip" -d "$tmp/zip"
portable=$tmp/zip/$top
crlf_of() { sed 's/$/\r/' "$1"; }
check "README.txt is the README with Windows line ends" cmp -s <(crlf_of "$repo/README.md") "$portable/README.txt"
check "LICENSE.txt is the licence with Windows line ends" cmp -s <(crlf_of "$repo/LICENSE") "$portable/LICENSE.txt"
check "the zip's zandrel.exe is the build's, the one the tests under wine run" \
    cmp -s "$portable/zandrel.exe" "$build/zandrel.exe"
check "the zip's zandrel.exe is a Windows GUI program for x86-64" \
    grep -q 'PE32+ executable (GUI) x86-64' <<<"$(file -b "$portable/zandrel.exe")"

# ---- The MSI's tables ---------------------------------------------------------------------
mkdir "$tmp/msi"
# msidump writes the binary columns into the folder it runs in.
(cd "$tmp/msi" && msidump -t -s -d . "$msi" >/dev/null 2>&1)
# rows TABLE: the table's rows, tab-separated (an .idt file has three lines of header).
rows() { tail -n +4 "$tmp/msi/$1.idt" | tr -d '\r\0'; }
property() { rows Property | awk -F'\t' -v p="$1" '$1 == p { print $2 }'; }
msi_version=$(printf '%s.0.0' "$version" | cut -d. -f1-3)
upgrade_code=$(sed -n 's/.*UpgradeCode="\([-0-9A-F]*\)".*/{\1}/p' "$repo/packaging/windows/zandrel.wxs")
same "the MSI's properties: the product, its version, publisher, UpgradeCode, per-machine, icon" \
    "$(printf '%s\n' "ProductName=Zandrel" "ProductVersion=$msi_version" \
        "Manufacturer=The Zandrel authors" "UpgradeCode=$upgrade_code" "ALLUSERS=1" \
        "ARPPRODUCTICON=zandrel.ico")" \
    "$(for p in ProductName ProductVersion Manufacturer UpgradeCode ALLUSERS ARPPRODUCTICON; do
        echo "$p=$(property $p)"; done)"
check "the ProductCode is a GUID of its own" \
    grep -q -E '^\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}$' <<<"$(property ProductCode)"
check "the summary says x64 and English, a compressed package" \
    [ "$(rows _SummaryInformation | awk -F'\t' '$1 == 7 || $1 == 15 { printf "%s;", $2 }')" = "x64;1033;2;" ]
same "the program folder is Program Files\\Zandrel (64-bit)" \
    "INSTALLDIR ProgramFiles64Folder Zandrel" \
    "$(rows Directory | awk -F'\t' '$1 == "INSTALLDIR" { print $1, $2, $3 }')"
same "the files: zandrel.exe, README.txt, LICENSE.txt, of the zip's sizes, in 64-bit components there" \
    "$(for f in LICENSE.txt README.txt zandrel.exe; do echo "$f $(stat -c %s "$portable/$f") INSTALLDIR 256"; done)" \
    "$(join -t $'\t' -1 2 -2 1 <(rows File | awk -F'\t' '{ print $3 "\t" $2 "\t" $4 }' | sort -t $'\t' -k2,2) \
        <(rows Component | awk -F'\t' '{ print $1 "\t" $3 "\t" $4 }' | sort) |
        awk -F'\t' '{ print $2, $3, $4, $5 }' | LC_ALL=C sort)"
same "one shortcut: Zandrel in the Start menu, to zandrel.exe, with the program's icon" \
    "ProgramMenuFolder Zandrel [#zandrel.exe] zandrel.ico INSTALLDIR" \
    "$(rows Shortcut | awk -F'\t' '{ print $2, $3, $5, $9, $12 }')"
check "the icon is the program's icon file" cmp -s "$tmp/msi/_Streams/Icon.zandrel.ico" \
    "$(sed -n 's/^set(CPACK_ZANDREL_ICON_FILE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
same "the upgrade table finds older packages of the UpgradeCode to replace, and newer ones to refuse" \
    "$(printf '%s\n' "$upgrade_code $msi_version  2 WIX_DOWNGRADE_DETECTED" \
        "$upgrade_code  $msi_version 1 WIX_UPGRADE_DETECTED")" \
    "$(rows Upgrade | awk -F'\t' '{ print $1, $2, $3, $5, $7 }' | LC_ALL=C sort -t ' ' -k5)"
check "older packages are removed in the install sequence, before the files are installed" \
    awk -F'\t' '{ seq[$1] = $3 } END { exit !(seq["RemoveExistingProducts"] && seq["InstallFiles"] &&
        seq["RemoveExistingProducts"] < seq["InstallFiles"]) }' <(rows InstallExecuteSequence)
check "a newer package installed already stops the install" \
    [ "$(rows LaunchCondition | cut -f1)" = "NOT WIX_DOWNGRADE_DETECTED" ]
# Every table that would change the system beyond the files, the shortcut and the entry
# Windows Installer keeps itself is empty: registry values, services, custom actions, ...
with_rows=$(cd "$tmp/msi" && for t in *.idt; do
    [ -z "$(rows "${t%.idt}")" ] || echo "${t%.idt}"; done | LC_ALL=C sort | tr '\n' ' ')
expected_tables=(AdminExecuteSequence AdminUISequence AdvtExecuteSequence Component Directory
    Feature FeatureComponents File Icon InstallExecuteSequence InstallUISequence LaunchCondition
    Media MsiFileHash Property Shortcut Upgrade _SummaryInformation)
same "only the tables of files, folders, the shortcut, the icon, properties and sequences have rows" \
    "${expected_tables[*]} " "$with_rows"

echo "The Windows package checks took $(seconds_since "$t_start")."
[ $failures -eq 0 ]
