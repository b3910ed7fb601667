#!/usr/bin/env bash
# run_tool.sh TOOL ARG...: runs a checker on one of the installed texts (the manual
# page, the menu entry, the AppStream metadata) and passes only if it exits 0 and
# has nothing to say, not even a hint. Exits 77, which CTest reads as skipped, when
# the tool is not installed.
set -uo pipefail
tool=$1
shift
if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (scripts/packages.sh lists its package)"
    exit 77
fi
out=$(LC_ALL=C.UTF-8 "$tool" "$@" 2>&1)
status=$?
# appstreamcli says so when it found nothing; that is no complaint.
complaints=$(grep -v '^✔ Validation was successful\.$' <<<"$out" | grep -v '^$')
printf '%s\n' "$out"
[ "$status" -eq 0 ] && [ -z "$complaints" ]
