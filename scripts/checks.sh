# shellcheck shell=bash
# The checks of the package scripts, each said on a line of its own: "ok: WHAT" or
# "FAILED: WHAT"; `failures` counts those that failed. Sourced by the scripts.
failures=0

# check WHAT COMMAND...: runs COMMAND and says whether WHAT holds.
check() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# same WHAT EXPECTED ACTUAL [EXPECTED_NAME ACTUAL_NAME]: the two texts are equal;
# otherwise shows the lines in which they differ, "-" for EXPECTED's, "+" for ACTUAL's.
same() {
    local one=${4:-expected} two=${5:-found}
    if [ "$2" = "$3" ]; then
        echo "ok: $1"
    else
        echo "FAILED: $1 (- $one, + $two):"
        diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed -n 's/^</    -/p; s/^>/    +/p' || true
        failures=$((failures + 1))
    fi
}
