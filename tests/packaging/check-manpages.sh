#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Checks the manual pages the build made: each program's page names it, carries
# the release's version and reads without warnings from man; and every option that
# a program's --help lists is in its page, so no page falls behind its program.
#
# A program with commands (`PROGRAM help COMMAND`) has them all in its page, with
# the sections an administrator looks for, and every comma-separated list its help
# shows (CSV columns) reads in the formatted page exactly as written: no blank, no
# hyphen added.
#
# Usage: check-manpages.sh BUILT VERSION MAN_DIR PAGE_WITHOUT_PROGRAM... -- PROGRAM...
#   BUILT                 1 when the build makes manual pages; 0 skips (exit 77)
#   PAGE_WITHOUT_PROGRAM  a page written by hand for a program without --help
#   PROGRAM               a program whose page is MAN_DIR/NAME.1 and has its --help
set -euo pipefail

usage() {
    echo "usage: $0 BUILT VERSION MAN_DIR PAGE... -- PROGRAM..." >&2
    exit 2
}
[[ $# -ge 4 ]] || usage
built=$1 version=$2 man_dir=$3
shift 3
if [[ $built != 1 ]]; then
    echo "SKIP: this build makes no manual pages (help2man was not found when it was configured)" >&2
    exit 77
fi
names=()
while [[ $# -gt 0 && $1 != -- ]]; do
    names+=("$1")
    shift
done
[[ $# -gt 0 ]] || usage
shift
programs=("$@")
for program in "${programs[@]}"; do
    names+=("$(basename "$program")")
done

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The page's text without roff's font changes and escapes, as a reader sees it.
page_text() {
    sed -E -e 's/\\f(\[[^]]*\]|\(..|.)//g' -e 's/\\[,/&]//g' -e 's/\\-/-/g' -e 's/\\\(aq/'"'"'/g' "$1"
}

for name in "${names[@]}"; do
    page=$man_dir/$name.1
    if [[ ! -s $page ]]; then
        fail "no manual page $page"
        continue
    fi
    header=$(grep -m1 '^\.TH ' "$page" || true)
    [[ $header == *"$version"* ]] || fail "$name.1 is not of version $version: $header"
    text=$(page_text "$page")
    grep -qE "^$name - " <<<"$text" || fail "$name.1 has no NAME line for $name"
    for section in NAME SYNOPSIS DESCRIPTION '"SEE ALSO"'; do
        grep -qxF ".SH $section" "$page" || fail "$name.1 has no $section section"
    done
    if command -v man >/dev/null 2>&1; then
        warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null || true)
        [[ -z $warnings ]] || fail "man warns about $name.1: $warnings"
    fi
done

for program in "${programs[@]}"; do
    name=$(basename "$program")
    page=$man_dir/$name.1
    [[ -s $page ]] || continue
    help=$("$program" --help) || { fail "$name --help failed"; continue; }
    text=$(page_text "$page")
    # Long options wherever --help names them; short ones where the option list
    # starts a line with them.
    options=$( { grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" || true
                 grep -oE -- '^ +-[a-zA-Z]\b' <<<"$help" | tr -d ' ' || true; } | sort -u)
    [[ -n $options ]] || fail "found no options in $name --help"
    for option in $options; do
        grep -qE -- "(^|[^a-z-])$option([^a-z0-9-]|$)" <<<"$text" ||
            fail "$option, in $name --help, is not in $name.1"
    done

    commands=$(awk '/^Commands:/ { on = 1; next } /^$/ { on = 0 } on' <<<"$help" | sed -nE 's/^  ([a-z][a-z-]*)( .*)?$/\1/p')
    [[ -n $commands ]] || continue
    for section in COMMANDS OPTIONS FILES '"EXIT STATUS"' EXAMPLES; do
        grep -qxF ".SH $section" "$page" || fail "$name.1 has no $section section"
    done
    shown=''
    if command -v man >/dev/null 2>&1; then
        shown=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l -Tutf8 "$page" 2>/dev/null | col -bx | tr -s ' \n' ' ')
    fi
    for command in $commands; do
        grep -qxF ".SS $command" "$page" || fail "$name.1 does not describe the command $command"
        command_help=$("$program" help "$command") || { fail "$name help $command failed"; continue; }
        for option in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$command_help" | sort -u); do
            grep -qE -- "(^|[^a-z-])$option([^a-z0-9-]|$)" <<<"$text" ||
                fail "$option, in $name help $command, is not in $name.1"
        done
        [[ -n $shown ]] || continue
        for list in $(grep -oE '[a-z]+(,[a-z]+){2,}' <<<"$command_help" | sort -u); do
            grep -qF -- " $list" <<<"$shown" || fail "$list, in $name help $command, does not read as written in $name.1"
        done
    done
done

if [[ $failures -gt 0 ]]; then
    echo "$failures manual page check(s) failed" >&2
    exit 1
fi
echo "manual page checks passed"
