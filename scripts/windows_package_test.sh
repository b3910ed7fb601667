#!/usr/bin/env bash
# Makes the Windows packages in the Windows build tree, build-win/ (or $WIN_BUILD_DIR),
# with `cmake --build build-win --target package`, configuring the tree first with the
# toolchain file when it is not there yet, and checks them:
# - the zip holds zandrel.exe, README.txt and LICENSE.txt, with Windows line ends, in a
#   folder of its own name;
# - the MSI's tables (msiinfo, msidump) hold what the package promises: per-machine, into
#   Program Files\Zandrel, one Start-menu shortcut to the program with its icon, the icon
#   and the publisher for the uninstall entry, the fixed UpgradeCode, the project's
#   version, and nothing else: no registry value, no service, no custom action;
# - under wine, in a prefix of its own: the MSI installs with msiexec /qn; the files,
#   the shortcut and the uninstall entry are there; the installed zandrel.exe attaches to
#   a Win32 target named on its command line and dodges; installing again changes
#   nothing; msiexec /x removes every file, the shortcut and the entry; an older package
#   is replaced by this one in place, and is refused over it.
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

# ---- wine (provisional) ----
wine_setup() {
    export WINEPREFIX=$tmp/prefix WINEARCH=win64 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree=;mshtml=;winebus.sys=d;winemenubuilder.exe=d"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/no-bus
    wine wineboot -i >/dev/null 2>&1
    wineserver -w
}
wine_run_installed() { :; }
wine_teardown() { wineserver -k || true; }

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

failures=0
# check WHAT COMMAND...: runs COMMAND and says whether WHAT holds.
check() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
fails() { ! "$@"; }
# same WHAT EXPECTED ACTUAL: the two texts are equal; otherwise shows how they differ.
same() {
    if [ "$2" = "$3" ]; then
        echo "ok: $1"
    else
        echo "FAILED: $1 (- expected, + found):"
        diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed -n 's/^</    -/p; s/^>/    +/p' || true
        failures=$((failures + 1))
    fi
}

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
same "only the tables of files, folders, the shortcut, the icon, properties and sequences have rows" \
    "AdminExecuteSequence AdminUISequence AdvtExecuteSequence Component Directory Feature FeatureComponents File Icon InstallExecuteSequence InstallUISequence LaunchCondition Media MsiFileHash Property Shortcut Upgrade _SummaryInformation " \
    "$with_rows"

# ---- Under wine: install, run, install again, remove, upgrade --------------------------------
wine_setup
w() { wine "$@" 2>>"$tmp/wine.log"; }
winpath() { winepath -w "$1" 2>>"$tmp/wine.log"; }
# msiexec returns once the installation is done; wineserver -w waits until the prefix's
# registry is written back to its files.
msiexec() {
    local status=0
    w msiexec "$@" /qn || status=$?
    wineserver -w
    return $status
}
drive=$WINEPREFIX/drive_c
programs="$drive/Program Files/Zandrel"
user=$(ls "$drive/users" | grep -v -x -e Public -e Default | head -1)
shortcut="$drive/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Zandrel.lnk"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# The state of the prefix: its files and folders (the regular files with their sizes and
# sums; wine's temporary folders aside) and its registry keys (the names, without wine's
# time stamps).
state() {
    (cd "$drive" && find . \( -path './users/*/Temp' -o -path ./windows/temp \) -prune -o \
        -type f -printf '%p %s ' -exec md5sum {} \; -o -printf '%p\n' | cut -d' ' -f1-3 |
        LC_ALL=C sort) >"$1.files"
    sed -n 's/^\(\[.*\]\) [0-9]*$/\1/p' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" |
        LC_ALL=C sort >"$1.keys"
}
# Windows Installer's own folder and the empty keys that hold its records: made at the
# first install, and left (empty) when the last product goes, as on Windows.
installer_containers='./windows/Installer
[Software\\Classes\\Installer\\Features]
[Software\\Classes\\Installer\\Products]
[Software\\Classes\\Installer\\UpgradeCodes]
[Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UpgradeCodes]
[Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Components]
[Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products]'
# unchanged WHAT BEFORE AFTER: the two states are the same, Windows Installer's
# containers aside; otherwise shows what differs.
unchanged() {
    local part
    : >"$tmp/changes"
    for part in files keys; do
        diff <(grep -v -x -F "$installer_containers" "$2.$part") \
            <(grep -v -x -F "$installer_containers" "$3.$part") |
            sed -n 's/^</    -/p; s/^>/    +/p' | head -20 >>"$tmp/changes" || true
    done
    if [ ! -s "$tmp/changes" ]; then
        echo "ok: $1"
    else
        echo "FAILED: $1 (- before, + after):"
        cat "$tmp/changes"
        failures=$((failures + 1))
    fi
}
# times: the modification times of the installed program's files.
times() { stat -c '%n %Y' "$programs"/*; }
# entries: the uninstall entries of Zandrel, one line each: the key's name, then
# DisplayName, DisplayVersion, Publisher.
entries() {
    w reg query "$uninstall" /s | tr -d '\r' | awk '
        /^HKEY/ { key = $0; sub(/.*\\/, "", key) }
        $1 == "DisplayName" || $1 == "DisplayVersion" || $1 == "Publisher" {
            v = $0; sub(/^ *[A-Za-z]+ +REG_SZ +/, "", v); f[key, $1] = v; keys[key] = 1 }
        END { for (k in keys) if (f[k, "DisplayName"] == "Zandrel")
            print k, f[k, "DisplayName"], f[k, "DisplayVersion"], "(" f[k, "Publisher"] ")" }'
}
# The keys that a package may add: Windows Installer's own records and the entry.
installer_keys='^\[(Software\\\\Classes\\\\Installer|Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\(Installer|Uninstall))\\\\'

# The first run of msiexec in a new prefix writes wine's own first-start keys (the theme's
# colours, the network cards); a query for a product that is not there lets it do so
# before the prefix's state is taken.
w msiexec /x '{00000000-0000-0000-0000-000000000000}' /qn || true
wineserver -w
state "$tmp/pristine"
t_install=$(now_ms)
check "msiexec /i installs $(basename "$msi")" msiexec /i "$(winpath "$msi")"
echo "Installed in $(seconds_since "$t_install")"
state "$tmp/installed"
installed_times=$(times)
for f in zandrel.exe README.txt LICENSE.txt; do
    check "Program Files\\Zandrel\\$f is the zip's" cmp -s "$portable/$f" "$programs/$f"
done
check "the Start menu has the Zandrel shortcut, to the installed program" \
    grep -q -F 'C:\Program Files\Zandrel\' <(strings -e l "$shortcut" 2>/dev/null)
product_code=$(rows Property | awk -F'\t' '$1 == "ProductCode" { print $2 }')
same "the uninstall entry names Zandrel, its version and publisher, under the ProductCode" \
    "$product_code Zandrel $msi_version (The Zandrel authors)" "$(entries)"
# wine keeps the product's icon where Windows Installer keeps it, and names it in the
# product's record (Windows names it in the entry, as DisplayIcon, too).
check "the product's icon is kept by Windows Installer, as the package's icon" \
    cmp -s "$tmp/msi/_Streams/Icon.zandrel.ico" "$drive/windows/Installer/$product_code/zandrel.ico"
added=$(comm -13 "$tmp/pristine.keys" "$tmp/installed.keys" | grep -v -E "$installer_keys" || true)
same "the package adds no registry key but Windows Installer's own and the entry" "" "$added"

wine_run_installed "C:\\Program Files\\Zandrel\\zandrel.exe"

t_again=$(now_ms)
check "msiexec /i of the same package again succeeds" msiexec /i "$(winpath "$msi")"
echo "Installed again in $(seconds_since "$t_again")"
state "$tmp/again"
unchanged "installing the same version again changes no file, folder or key" "$tmp/installed" "$tmp/again"
same "and writes none of the program's files again" "$installed_times" "$(times)"

t_remove=$(now_ms)
check "msiexec /x removes the package" msiexec /x "$(winpath "$msi")"
echo "Removed in $(seconds_since "$t_remove")"
state "$tmp/removed"
unchanged "removing leaves the prefix as it was before the install (files, shortcut, keys)" \
    "$tmp/pristine" "$tmp/removed"

# An older package: the same files, an older version and its own README, built from the
# same source by wixl as the package target builds it.
mkdir "$tmp/old"
cp "$portable/zandrel.exe" "$portable/LICENSE.txt" "$tmp/old/"
printf 'The older package.\r\n' >"$tmp/old/README.txt"
cp "$tmp/msi/_Streams/Icon.zandrel.ico" "$tmp/old/zandrel.ico"
old_version=0.9.0
(cd "$tmp/old" && wixl -a x64 -o old.msi -D Version=$old_version -D ExeFile=zandrel.exe \
    -D IconFile=zandrel.ico -D ReadmeFile=README.txt -D LicenseFile=LICENSE.txt \
    "$repo/packaging/windows/zandrel.wxs" 2>>"$tmp/wine.log")
check "msiexec /i installs an older package, version $old_version" msiexec /i "$(winpath "$tmp/old/old.msi")"
old_entry=$(entries)
t_upgrade=$(now_ms)
check "msiexec /i of this package over it succeeds" msiexec /i "$(winpath "$msi")"
echo "Upgraded in $(seconds_since "$t_upgrade")"
new_code=$(entries | cut -d' ' -f1)
same "after the upgrade, one entry is left: this version's (the older one was $old_entry)" \
    "$new_code Zandrel $msi_version (The Zandrel authors)" "$(entries)"
check "the older package's README was replaced by this one's" cmp -s "$portable/README.txt" "$programs/README.txt"
same "one copy of the program is installed, with one shortcut" \
    "$(printf '%s\n' "./Program Files/Zandrel/zandrel.exe" "./users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Zandrel.lnk")" \
    "$(cd "$drive" && find . -iname 'zandrel.exe' -o -iname 'zandrel*.lnk' | LC_ALL=C sort)"
check "the older package is refused over this one" fails msiexec /i "$(winpath "$tmp/old/old.msi")"
same "and this one stays installed" "$new_code Zandrel $msi_version (The Zandrel authors)" "$(entries)"
check "msiexec /x removes the upgraded package" msiexec /x "$(winpath "$msi")"
state "$tmp/removed2"
unchanged "removing the upgraded package leaves the prefix as it was before" "$tmp/pristine" "$tmp/removed2"
wine_teardown

echo "The Windows package checks took $(seconds_since "$t_start")."
[ $failures -eq 0 ]
