#!/usr/bin/env bash
# options_test.sh ZANDREL MANPAGE: every option that "zandrel --help" names is
# described in the OPTIONS section of the manual page, and the manual page
# describes no option that --help does not name.
#
# An option is a word that starts with "/" (/ONTOP) or with "-" and a letter
# (-h, --help), wherever --help names it: in the usage line or in the list. In the
# manual page, the options are the tags of the .TP paragraphs under .SH OPTIONS.
set -euo pipefail
zandrel=$1 manpage=$2

options_in() {
    grep -oE '(^|[][[:space:]"(,|])(/[A-Za-z]+|--?[A-Za-z][A-Za-z-]*)' |
        sed -E 's/^[][[:space:]"(,|]//' | sort -u
}

help=$("$zandrel" --help)
from_help=$(options_in <<<"$help")
# The line after each .TP under OPTIONS is a tag; \- is roff's minus sign.
from_manual=$(awk '/^\.SH/ { inside = ($2 == "OPTIONS") }
                   inside && tag { print } { tag = ($1 == ".TP") }' "$manpage" |
    sed 's/\\-/-/g' | options_in)

if [ -z "$from_help" ]; then
    echo "zandrel --help names no option:"
    printf '%s\n' "$help"
    exit 1
fi
only_help=$(comm -23 <(printf '%s\n' "$from_help") <(printf '%s\n' "$from_manual"))
only_manual=$(comm -13 <(printf '%s\n' "$from_help") <(printf '%s\n' "$from_manual"))
status=0
if [ -n "$only_help" ]; then
    echo "Named by --help but not under OPTIONS in $manpage: ${only_help//$'\n'/ }"
    status=1
fi
if [ -n "$only_manual" ]; then
    echo "Under OPTIONS in $manpage but not named by --help: ${only_manual//$'\n'/ }"
    status=1
fi
[ $status -ne 0 ] || echo "--help and the manual page both name: ${from_help//$'\n'/ }"
exit $status
