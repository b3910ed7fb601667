#!/usr/bin/env bash
# Runs each libFuzzer target for SECONDS on a copy of its seed corpus (fuzz/corpus/),
# all at once, and records what each did (executions, executions per second, and
# the coverage libFuzzer reports at the end: cov, the code edges reached, and ft,
# the features) in bench/RESULTS.md. A crash, a sanitizer report, a hang (one
# input over 10 s) or running out of memory fails the run; the input that did it
# is kept under the build tree and named on stderr.
#   bench/fuzz.sh SECONDS [--ci]
#     --ci  print the figures but leave bench/RESULTS.md alone (the test command's
#           short run)
# The fuzzers are built with clang in build-fuzz/ (or $FUZZ_BUILD_DIR) when needed.
# The repository's corpus grows only by hand: what a run found is in
# BUILD/fuzz-runs/TARGET/corpus, and
#   BUILD/fuzz_TARGET -merge=1 fuzz/corpus/TARGET BUILD/fuzz-runs/TARGET/corpus
# adds the inputs that reach something new.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: bench/fuzz.sh SECONDS [--ci]" >&2; exit 2; }
[ $# -ge 1 ] || usage
seconds=$1
shift
[[ $seconds =~ ^[1-9][0-9]*$ ]] || usage
ci=0
for arg in "$@"; do
    case $arg in
    --ci) ci=1 ;;
    *) usage ;;
    esac
done

targets=(cmdline title format_text rc)
declare -A feeds=(
    [cmdline]="the command line, as the program parses it"
    [title]="a window title's bytes, decoded and cut as the program keeps it"
    [format_text]="FormatText: a destination size, a format and its arguments"
    [rc]="a resource script, through the resource compiler"
)

build=${FUZZ_BUILD_DIR:-build-fuzz}
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -DZANDREL_FUZZ=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-4}" --target "${targets[@]/#/fuzz_}" >/dev/null

runs=$build/fuzz-runs
pids=()
declare -A seeds
for t in "${targets[@]}"; do
    dir=$runs/$t
    rm -rf "$dir"
    mkdir -p "$dir/corpus"
    cp -r "fuzz/corpus/$t/." "$dir/corpus/"
    # The resource compiler starts from the repository's own scripts as well.
    [ "$t" != rc ] || cp res/zandrel.rc tests/rc/fixtures/*.rc "$dir/corpus/"
    seeds[$t]=$(find "$dir/corpus" -type f | wc -l)
    "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" >"$dir/log" 2>&1 &
    pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
    wait "${pids[$i]}" || failed+=("${targets[$i]}")
done

# The figures of one target from its log: the last status line and the final stats.
figures() {
    local log=$1
    local done_line execs rate
    done_line=$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -n 1 || true)
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    local cov ft corp rss
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
    corp=$(sed -n 's/.* corp: \([0-9]*\)\/\([0-9]*[a-zA-Z]*\).*/\1 (\2)/p' <<<"$done_line")
    rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
    echo "${execs:-?} | ${rate:-?} | ${cov:-?} | ${ft:-?} | ${corp:-?} | ${rss:-?} MB"
}

table="| Target | Input | Execs | Execs/s | cov | ft | Corpus units (bytes) | Peak RSS |
|---|---|---|---|---|---|---|---|"
for t in "${targets[@]}"; do
    table+=$'\n'"| fuzz_$t | ${feeds[$t]} (${seeds[$t]} seeds) | $(figures "$runs/$t/log") |"
done
echo "$table"

if [ ${#failed[@]} -gt 0 ]; then
    for t in "${failed[@]}"; do
        echo "fuzz_$t failed; its log is $runs/$t/log:" >&2
        grep -E 'ERROR|SUMMARY|check failed|Test unit written' "$runs/$t/log" >&2 || tail -n 20 "$runs/$t/log" >&2
    done
    exit 1
fi

if [ $ci -eq 0 ]; then
    results=bench/RESULTS.md
    compiler=$(clang --version | head -n 1 | sed 's/ (.*//')
    section="## Fuzzing

\`bench/fuzz.sh $seconds\`: each libFuzzer target for $seconds s on a copy of its seed corpus,
the four at once on a shared $(nproc)-core machine.
Built with $compiler, AddressSanitizer and UndefinedBehaviorSanitizer.
cov is the number of code edges reached, ft the number of features (edges with hit counts
and compared values) libFuzzer tracked, both from its final status line.
No crash, sanitizer report, hang or memory blow-up.

$table"
    # The section replaces an earlier one, wherever it stood, at the end of the file.
    awk '/^## Fuzzing$/ { skip = 1; next } skip && /^## / { skip = 0 } !skip' "$results" \
        >"$results.tmp"
    sed -i -e :a -e '/^\n*$/{$d;N;ba' -e '}' "$results.tmp"
    printf '\n%s\n' "$section" >>"$results.tmp"
    mv "$results.tmp" "$results"
    echo "recorded in $results"
fi
