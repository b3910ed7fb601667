#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (those that are
# missing), cross-builds zandrel.exe and the Windows packages in build-win/ (or
# $WIN32_BUILD_DIR), builds Zandrel with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-test/ (or $BUILD_DIR), and runs every test,
# those of zandrel.exe and of the MSI under wine among them (label win32), and the
# GNOME Shell and KWin tests in roots of Debian 13 and sid (labels root-trixie and
# root-sid: each root is made by scripts/root.sh in $ZANDREL_ROOTS_DIR, else in
# build-test/roots, unless it is there already, and Zandrel is built inside); then it
# builds the Debian package, the release tarball, the RPM of the spec file, the
# Debian source package, the extension's zips and the KWin script's package, and
# tries them (scripts/package_test.sh, in roots of the same folder), checks the
# Windows packages' contents
# (scripts/windows_package_test.sh), and runs each fuzzer for 20 s (built with clang
# in build-fuzz/).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/packages.sh
. scripts/packages.sh

zandrel_install_missing "${zandrel_build_packages[@]}" "${zandrel_demo_packages[@]}" \
    "${zandrel_test_packages[@]}" "${zandrel_package_packages[@]}" "${zandrel_fuzz_packages[@]}" \
    "${zandrel_win32_packages[@]}" "${zandrel_windows_package_packages[@]}" \
    "${zandrel_roots_packages[@]}"

build=${BUILD_DIR:-build-test}
# The roots of other Debian releases, made once for the tests and the packages' checks.
mkdir -p "$build"
ZANDREL_ROOTS_DIR=${ZANDREL_ROOTS_DIR:-$(cd "$build" && pwd)/roots}
export ZANDREL_ROOTS_DIR
jobs=$(nproc)
win_build=${WIN32_BUILD_DIR:-build-win}
cmake -S . -B "$win_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build "$win_build" -j "$jobs"
cmake --build "$win_build" --target package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DZANDREL_WIN32_DIR="$PWD/$win_build"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
scripts/package_test.sh
WIN_BUILD_DIR=$win_build scripts/windows_package_test.sh
FUZZ_BUILD_JOBS=$jobs bench/fuzz.sh 20 --ci
