#!/usr/bin/env bash
# Builds the Debian package, the GNOME Shell extension's zips and the KWin script's
# package from scratch in build-package/ (or $PACKAGE_BUILD_DIR), checks the Debian
# package with lintian, makes and checks what distributions and the desktops' stores
# take (scripts/release_test.sh: the release tarball, the RPM of the spec file, the
# Debian source package in clean roots, the zips and the .kwinscript on the headless
# desktops), installs the Debian package with apt-get, tries the installed program
# (--version, --help, man -w, and the demonstration of scripts/run.sh: attached to an
# xclock under openbox on Xvfb, the clock dodges the pointer), then removes and
# purges the package and checks that none of its files is left.
#
# Installing needs root, or sudo without a password. The machine is left as it was
# found: packages that apt-get brought in for the package are purged with it. When
# zandrel is installed already, or a file of the package is on the system already,
# the package is built and checked but not installed, and the test says so.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${PACKAGE_BUILD_DIR:-$repo/build-package}
# shellcheck source=scripts/packages.sh
. "$repo/scripts/packages.sh"
zandrel_install_missing "${zandrel_build_packages[@]}" "${zandrel_demo_packages[@]}" \
    "${zandrel_package_packages[@]}"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
t_start=$(now_ms)
seconds_since() { local ms=$(($(now_ms) - $1)); echo "$((ms / 1000)).$((ms % 1000 / 100)) s"; }

# ---- Build and check the package ------------------------------------------------
# Only what the packages hold is built: no tests, so no GoogleTest.
rm -rf "$build"
log=$(mktemp)
echo "Building the package in $build ..." >&2
if ! { cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
    cmake --build "$build" -j "$(nproc)" --target package gnome_extension_zips kwin_script_package; } \
    >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "The package build failed." >&2
    exit 1
fi
rm -f "$log"
debs=("$build"/zandrel_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "The build left no zandrel_*.deb (or several) in $build." >&2
    exit 1
fi
deb=${debs[0]}
echo "Built $(basename "$deb") in $(seconds_since "$t_start"): $(stat -c %s "$deb") bytes," \
    "$(dpkg-deb -f "$deb" Installed-Size) KiB installed"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
echo "Recommends: $(dpkg-deb -f "$deb" Recommends)"
version=$(dpkg-deb -f "$deb" Version)

# lintian's errors and warnings fail the test (it also says so when run as root).
status=0
out=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
out=$(grep -v '^running with root privileges is not recommended!$' <<<"$out" || true)
echo "lintian: ${out:-nothing to report}"
[ $status -eq 0 ] || { echo "lintian fails $(basename "$deb")." >&2; exit 1; }

# What distributions and the desktops' stores take, made and checked beside it.
"$repo/scripts/release_test.sh" "$deb" "$build" || { echo "The release's checks failed." >&2; exit 1; }

# ---- Install it, try it, remove it --------------------------------------------------
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! sudo -n true 2>/dev/null; then
        echo "SKIPPED installing the package: that needs root or sudo without a password."
        exit 0
    fi
    as_root=(sudo -n)
fi
# apt-get's account goes to a log, shown when it fails.
apt() {
    if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 \
        -y -q --no-install-recommends "$@" >"$tmp/apt.log" 2>&1; then
        cat "$tmp/apt.log" >&2
        echo "apt-get $* failed." >&2
        return 1
    fi
}

# One package test at a time on a machine, whichever checkout it runs from.
lock=/run/lock/zandrel-package-test.lock
[ -d /run/lock ] || lock=/tmp/zandrel-package-test.lock
[ -e "$lock" ] || (umask 0 && : >>"$lock")
exec 9<"$lock"
flock -w 1800 9 || { echo "Another package test held $lock for 30 minutes." >&2; exit 1; }

# dpkg's state of the package: empty when dpkg does not know it at all.
dpkg_state() { dpkg-query -W -f='${db:Status-Status}' zandrel 2>/dev/null || true; }
not_installed() { case $(dpkg_state) in "" | not-installed) ;; *) return 1 ;; esac; }
# The files the package puts on the system (directories aside).
mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
state=$(dpkg_state)
if ! not_installed; then
    echo "SKIPPED installing the package: zandrel $(dpkg-query -W -f='${Version}' zandrel)" \
        "is on this machine ($state), and the test would replace and remove it."
    exit 0
fi
for f in "${files[@]}"; do
    if [ -e "$f" ]; then
        echo "SKIPPED installing the package: $f is on this machine already (an install by" \
            "hand?), and removing the package would delete it."
        exit 0
    fi
done

installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
before=$(installed_packages)
installed=0
# Whatever happens, the package goes again, with whatever apt-get brought in for it.
restore() {
    local new
    if [ $installed -eq 1 ]; then
        [ -z "$(dpkg_state)" ] || apt purge zandrel || true
        new=$(comm -13 <(printf '%s\n' "$before") <(installed_packages))
        # shellcheck disable=SC2086  # one package name a word
        [ -z "$new" ] || apt purge $new || true
        installed=0
    fi
    rm -rf "$tmp"
}
trap restore EXIT

t_install=$(now_ms)
installed=1
(cd "$build" && apt install ./zandrel_*.deb)
echo "Installed in $(seconds_since "$t_install")"

# shellcheck source=scripts/checks.sh
. "$repo/scripts/checks.sh"
check "/usr/bin/zandrel --version says zandrel $version" \
    [ "$(/usr/bin/zandrel --version)" = "zandrel $version" ]
check "/usr/bin/zandrel --help prints the usage" grep -q '^usage: zandrel ' <<<"$(/usr/bin/zandrel --help)"
check "man -w zandrel finds /usr/share/man/man1/zandrel.1.gz" \
    [ "$(man -w zandrel 2>&1)" = /usr/share/man/man1/zandrel.1.gz ]
for f in "${files[@]}"; do
    [ -f "$f" ] || { echo "FAILED: $f was not installed"; failures=$((failures + 1)); }
done

# The installed program at work, as the demonstration shows it.
t_demo=$(now_ms)
if env -u DISPLAY ZANDREL_BINARY=/usr/bin/zandrel ZANDREL_DEMO_DIR="$tmp/demo" \
    "$repo/scripts/run.sh" >"$tmp/demo.out" 2>&1; then
    echo "ok: /usr/bin/zandrel attached to an xclock under openbox on Xvfb, and it dodged" \
        "($(seconds_since "$t_demo")):"
    sed 's/^/    /' "$tmp/demo/account.txt"
else
    echo "FAILED: the installed zandrel at work:"
    cat "$tmp/demo.out" "$tmp/demo/account.txt" "$tmp/demo/zandrel.log" 2>/dev/null | sed 's/^/    /'
    failures=$((failures + 1))
fi

t_remove=$(now_ms)
apt remove zandrel
echo "Removed in $(seconds_since "$t_remove")"
left=()
for f in "${files[@]}" /usr/share/doc/zandrel; do
    [ ! -e "$f" ] || left+=("$f")
done
# Purging finds nothing to do when the package had no configuration files.
if [ -n "$(dpkg_state)" ]; then apt purge zandrel; fi
check "dpkg no longer has zandrel installed" not_installed
restore
trap - EXIT
check "apt-get remove left none of the package's files${left[*]:+ (left: ${left[*]})}" \
    [ ${#left[@]} -eq 0 ]
after=$(installed_packages)
check "the installed packages are those installed before$(
    diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") | grep '^[<>]' | tr '\n' ' ')" \
    [ "$after" = "$before" ]

echo "The package test took $(seconds_since "$t_start")."
[ $failures -eq 0 ]
