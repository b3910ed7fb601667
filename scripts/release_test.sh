#!/usr/bin/env bash
# release_test.sh DEB BUILD: makes and checks what distributions and the
# desktops' stores take, beside the Debian package DEB that CPack made in the
# build tree BUILD (scripts/package_test.sh runs this):
#
# - the release tarball and its SHA256SUMS (scripts/release.sh), in BUILD/release;
# - the RPM and the source RPM built from the tarball by the spec file
#   (scripts/rpm_build.sh): its %check builds the tarball and runs its unit tests
#   with no network and no git; then scripts/rpm_check.sh against DEB;
# - the Debian source package built from the tarball in clean Debian 12 and 13
#   roots, with lintian and autopkgtest there (scripts/debian_build.sh), and its
#   binary package holding DEB's files;
# - the GNOME Shell extension's zips and the .kwinscript of BUILD installed and
#   run on the headless desktops (tests/packaging/desktop_packages_test.sh): this
#   machine's GNOME Shell and KWin, GNOME 48 and KWin 6.3 in a Debian 13 root, and
#   GNOME 51 and KWin 6.7 in a sid root.
#
# What needs root (the roots, a build without network) is skipped without it,
# and the test says so. The independent steps run at once; their accounts are
# shown in order.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
build=$(cd "$2" && pwd)
out=$build/release
# shellcheck source=scripts/checks.sh
. "$repo/scripts/checks.sh"
jobs=$(nproc)
root=0
[ "$(id -u)" -ne 0 ] || root=1

tarball=$("$repo/scripts/release.sh" "$out")
echo "Made $(basename "$tarball"): $(stat -c %s "$tarball") bytes; SHA256SUMS:"
sed 's/^/    /' "$out/SHA256SUMS"
check "SHA256SUMS holds the tarball's checksum" eval "(cd '$out' && sha256sum --quiet -c SHA256SUMS)"
check "the tarball holds no build tree, no .git and nothing git ignores" \
    eval "! tar -tJf '$tarball' | grep -E '^[^/]+/(build[^/]*|\\.git|zandrel-demo-[^/]*|node_modules)(/|\$)'"

# Each step's account goes to a log of its own; `step NAME COMMAND...` runs it in
# the background, `report NAME` waits for it and shows its account.
declare -A step_pid
step() {
    local name=$1
    shift
    "$@" >"$out/$name.log" 2>&1 &
    step_pid[$name]=$!
}
report() {
    local status=0
    wait "${step_pid[$1]}" || status=$?
    sed 's/^/    /' "$out/$1.log"
    return $status
}

# The spec's build, with no network and no git: in a mount namespace of its own
# with /usr/bin/git covered, and a network namespace with no link.
rpm_build=("$repo/scripts/rpm_build.sh" "$tarball" "$out/rpm")
if [ $root -eq 1 ]; then
    rpm_build=(unshare -m -n bash -c 'mount --make-rprivate / &&
        { [ ! -e /usr/bin/git ] || mount --bind /dev/null /usr/bin/git; } && exec "$@"' rpm_build "${rpm_build[@]}")
fi
step rpm env RPM_BUILD_JOBS=$((jobs / 3 + 1)) "${rpm_build[@]}"
if [ $root -eq 1 ]; then
    for suite in bookworm trixie; do
        step "debian-$suite" env DEB_BUILD_JOBS=$((jobs / 3 + 1)) \
            "$repo/scripts/debian_build.sh" "$suite" "$tarball" "$out/debian"
    done
    # GNOME 48 and KWin 6.3 (Debian 13), GNOME 51 and KWin 6.7 (sid): the program
    # built there by that release's compiler, the zips and the .kwinscript those made here.
    for suite in trixie sid; do
        step "desktops-$suite" "$repo/scripts/root.sh" run "$suite" desktop --bind "$repo" --bind "$build" -- \
            bash -euo pipefail -c '
                repo=$1 build=$2 suite=$3
                cmake -S "$repo" -B "$build/$suite" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
                    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$build/$suite.log" 2>&1 &&
                    cmake --build "$build/$suite" -j "$4" --target zandrel >>"$build/$suite.log" 2>&1 ||
                    { cat "$build/$suite.log"; exit 1; }
                status=0
                "$repo/tests/packaging/desktop_packages_test.sh" gnome "$build/extension-zips" || status=1
                "$repo/tests/packaging/desktop_packages_test.sh" kwin "$build"/zandrel-*.kwinscript \
                    "$build/$suite/zandrel" || status=1
                exit $status' desktops "$repo" "$build" "$suite" $((jobs / 4 + 1))
    done
fi
step desktops-host bash -c '"$1" gnome "$2/extension-zips"; a=$?; "$1" kwin "$2"/zandrel-*.kwinscript "$2/zandrel"; b=$?; [ $a -eq 0 ] && [ $b -eq 0 ]' \
    desktops "$repo/tests/packaging/desktop_packages_test.sh" "$build"

echo "The RPM, built from the tarball by packaging/rpm/zandrel.spec$([ $root -eq 1 ] && echo ", with no network and no git"):"
if report rpm; then
    echo "ok: rpmbuild -ba built the source RPM and the RPM, and %check passed"
    # rpm_build.sh ends with the RPM's path, then the source RPM's.
    mapfile -t rpms < <(tail -n 2 "$out/rpm.log")
    "$repo/scripts/rpm_check.sh" "$deb" "${rpms[0]}" "${rpms[1]}" || failures=$((failures + 1))
else
    echo "FAILED: rpmbuild -ba of the tarball"
    failures=$((failures + 1))
fi

if [ $root -eq 1 ]; then
    # The files of a Debian package, as "mode path".
    files() { dpkg-deb -c "$1" | awk '$6 != "./" { print $1, $6 }'; }
    for suite in bookworm trixie; do
        echo "The Debian source package, built from the tarball in a clean $suite root:"
        if report "debian-$suite"; then
            echo "ok: dpkg-buildpackage built it, lintian --pedantic found no error or warning, autopkgtest passed"
            same "the $suite package holds the files of the CPack package, with their modes" \
                "$(files "$deb")" "$(files "$out/debian/$suite/result/zandrel_$(dpkg-deb -f "$deb" Version)_$(dpkg-deb -f "$deb" Architecture).deb")" \
                "the CPack package" "the $suite package"
        else
            echo "FAILED: the Debian source package in $suite"
            failures=$((failures + 1))
        fi
    done
else
    echo "SKIPPED the Debian source package's builds in clean roots: they need root."
fi

echo "The desktops' packages on this machine's GNOME Shell and KWin:"
report desktops-host || failures=$((failures + 1))
if [ $root -eq 1 ]; then
    echo "The desktops' packages on GNOME 48 and KWin 6.3 (Debian 13):"
    report desktops-trixie || failures=$((failures + 1))
    echo "The desktops' packages on GNOME 51 and KWin 6.7 (sid):"
    report desktops-sid || failures=$((failures + 1))
else
    echo "SKIPPED the desktops' packages in the Debian 13 and sid roots: they need root."
fi
[ "$failures" -eq 0 ]
