#!/usr/bin/env bash
# Zandrel on every desktop it runs on, side by side, in one run: X11 (Xvfb with
# openbox), this machine's GNOME Shell and KWin, zandrel.exe under wine, and the
# GNOME Shell and KWin of the Debian roots of scripts/root.sh (trixie and sid)
# where they have been made. bench/desktop.sh measures each one in turn (start-up,
# dodge latency, the idle tick and the compositor's extra, memory); X11 runs
# first and last, and its figure is both runs together, so that a machine whose
# load changed during the run shows it. Prints the figures and the goals
# against X11 as Markdown tables and draws docs/performance_desktops.png.
#   bench/desktops.sh                  builds what it needs, then measures (as root,
#                                      for the roots; without root they are skipped)
#   NO_BUILD=1 bench/desktops.sh       measures the builds as they are
#   DESKTOPS="x11 gnome kwin wine trixie:gnome trixie:kwin sid:gnome sid:kwin x11"
#   ROUNDS=3 RUN_SECONDS=5 SETTLE=3 STARTS=5 DODGES=30 START_GAP=1.5 (passed on to bench/desktop.sh)
#   PLOT_ONLY=1 bench/desktops.sh      the tables and the plot again from the last run
# The builds: build-release (native, Release, with Debian's libbenchmark-dev for
# bench_tick), build-win (cmake/mingw-w64.cmake) and build-bench-SUITE, made
# inside each root. The figures stay in $OUT (default build-release/bench-desktops).
set -euo pipefail
cd "$(dirname "$0")/.."
desktops=${DESKTOPS:-x11 gnome kwin wine trixie:gnome trixie:kwin sid:gnome sid:kwin x11}
out=${OUT:-build-release/bench-desktops}
host=build-release
win=build-win
export ZANDREL_ROOTS_DIR=${ZANDREL_ROOTS_DIR:-$PWD/build-roots}

table() {
    /usr/bin/python3 bench/desktops_table.py "$out" "$out/plot.dat"
    gnuplot -e "dat='$out/plot.dat'; png='docs/performance_desktops.png'" bench/desktops.gp
    echo
    echo "plot: docs/performance_desktops.png; raw figures in $out"
}
if [ -n "${PLOT_ONLY:-}" ]; then
    table
    exit 0
fi

# A root is used where it has been made; making one takes minutes and is asked for by hand.
root_ready() {
    [ "$(id -u)" -eq 0 ] && [ -f "$(scripts/root.sh path "$1" desktop)/.zandrel-root-done" ]
}
suites() { printf '%s\n' $desktops | awk -F: 'NF == 2 { print $1 }' | sort -u; }

if [ -z "${NO_BUILD:-}" ]; then
    echo "== Building (Release) ==" >&2
    [ -f $host/CMakeCache.txt ] || cmake -S . -B $host -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build $host -j6 --target zandrel bench_tick bench_wait fake_input gnome_shell_extension gnome_test_extension >/dev/null
    if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
        [ -f $win/CMakeCache.txt ] ||
            cmake -S . -B $win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build $win -j6 --target zandrel win32_target win32_loop >/dev/null
    fi
    for suite in $(suites); do
        root_ready "$suite" || continue
        scripts/root.sh run "$suite" desktop --bind "$PWD" -- bash -c "cd '$PWD' &&
            { [ -f build-bench-$suite/CMakeCache.txt ] || cmake -S . -B build-bench-$suite -DCMAKE_BUILD_TYPE=Release >/dev/null; } &&
            cmake --build build-bench-$suite -j6 --target zandrel bench_wait fake_input gnome_shell_extension gnome_test_extension >/dev/null"
    done
fi

mkdir -p "$out"
rm -f "$out"/*.out
pass=()
for name in ROUNDS RUN_SECONDS SETTLE STARTS DODGES START_GAP; do
    [ -n "${!name:-}" ] && pass+=(--env "$name=${!name}")
done
n=0
for d in $desktops; do
    n=$((n + 1))
    file=$(printf '%s/%02d-%s.out' "$out" "$n" "${d/:/-}")
    echo "== $d ==" >&2
    case $d in
    *:*)
        suite=${d%%:*} kind=${d#*:}
        if ! root_ready "$suite"; then
            echo "skip no $suite root here (as root: ZANDREL_ROOTS_DIR=$ZANDREL_ROOTS_DIR scripts/root.sh make $suite desktop)" >"$file"
            echo "  skipped: no $suite root" >&2
            continue
        fi
        scripts/root.sh run "$suite" desktop --bind "$PWD" "${pass[@]}" -- \
            bash "$PWD/bench/desktop.sh" "$kind" "$PWD/build-bench-$suite" "$PWD/$file" ||
            echo "skip bench/desktop.sh failed in the $suite root" >>"$file"
        ;;
    wine) HOST_BUILD=$host bench/desktop.sh wine "$win" "$file" || echo "skip bench/desktop.sh failed" >>"$file" ;;
    *) bench/desktop.sh "$d" "$host" "$file" || echo "skip bench/desktop.sh failed" >>"$file" ;;
    esac
done
table
