#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (those that are
# missing), builds Zandrel with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-test/ (or $BUILD_DIR), and runs every test; then it builds the Debian
# package and the RPM in build-package/ and tries them (scripts/package_test.sh),
# makes the Windows packages in build-win/ and tries them under wine
# (scripts/windows_package_test.sh), and runs
# each fuzzer for 20 s (built with clang in build-fuzz/).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/packages.sh
. scripts/packages.sh

zandrel_install_missing "${zandrel_build_packages[@]}" "${zandrel_demo_packages[@]}" \
    "${zandrel_test_packages[@]}" "${zandrel_package_packages[@]}" "${zandrel_fuzz_packages[@]}"

build=${BUILD_DIR:-build-test}
jobs=$(nproc)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
scripts/package_test.sh
scripts/windows_package_test.sh
FUZZ_BUILD_JOBS=$jobs bench/fuzz.sh 20 --ci
