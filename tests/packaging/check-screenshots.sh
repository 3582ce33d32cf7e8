#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Runs scripts/screenshots.sh against the built programs and checks the pictures:
# all four are there, and the main window's is the window's client area (there is
# no window manager on the virtual display, so no frame) with the demo devices
# listed in it. It looks at sizes and colour counts, not at pixels, so a change of
# font or style does not break it.
#
# Usage: check-screenshots.sh SCREENSHOTS_SCRIPT DISCOVER SIMULATOR
# Exit code 77 (skipped) without root or without the X tools.
set -euo pipefail

[[ $# -eq 3 ]] || { echo "usage: $0 SCREENSHOTS_SCRIPT DISCOVER SIMULATOR" >&2; exit 2; }
script=$1 discover=$2 simulator=$3

skip() {
    echo "SKIP: $*" >&2
    exit 77
}
[[ $(id -u) -eq 0 ]] || skip "the screenshots need root (they run the program in private network namespaces)"
for tool in xvfb-run Xvfb xauth xdotool import identify ip; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool not found (scripts/bootstrap.sh test installs it)"
done

outdir=$(mktemp -d --tmpdir ranvo-screenshots-test.XXXXXX)
trap 'rm -rf "$outdir"' EXIT

RANVO_DISCOVER=$discover RANVO_SIMULATOR=$simulator "$script" "$outdir"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for name in main-window new-ip-address factory-defaults-success about; do
    file=$outdir/$name.png
    if [[ ! -s $file ]]; then
        fail "$name.png was not saved"
        continue
    fi
    # A window that was captured before it was drawn is a single colour.
    colours=$(identify -format '%k' "$file")
    [[ $colours -gt 2 ]] || fail "$name.png is blank ($colours colours)"
done

main=$outdir/main-window.png
if [[ -s $main ]]; then
    size=$(identify -format '%wx%h' "$main")
    [[ $size == 609x241 ]] || fail "main-window.png is $size, expected the 609x241 client area"
    # Text is drawn anti-aliased: a list full of names has many shades, an empty
    # window a handful.
    colours=$(identify -format '%k' "$main")
    [[ $colours -gt 40 ]] || fail "main-window.png has only $colours colours: no text on it?"
    # The name cell of the fifth row holds the last demo device: one colour unless
    # all of them are listed.
    row_colours=$(identify -format '%k' "${main}[160x12+24+114]")
    [[ $row_colours -gt 8 ]] || fail "main-window.png does not list the fifth demo device"
fi

if [[ $failures -gt 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "screenshot checks passed"
