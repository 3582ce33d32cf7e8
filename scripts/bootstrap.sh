#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages the build and the tests need, and only those that are
# missing: a machine that has them all is left alone, without even an apt-get update.
# Installing needs root: as a user it asks sudo.
#
# Usage: scripts/bootstrap.sh [run|test|fuzz]
#   run   building and running the program (Qt's SVG module renders the icon)
#   test  and the tests: private network segments (iproute2), a virtual display and
#         the X tools that drive it, the Debian package with its manual pages and
#         the checkers of the package, its desktop entry, AppStream data and shell
#         completion; clang with libFuzzer and the sanitizers' runtimes for the fuzz
#         targets (the other builds use g++), llvm-symbolizer for readable stacks
#         in their reports, and clang-format for the layout check
#   fuzz  and clang with libFuzzer only
set -euo pipefail

packages=(cmake make g++ qt6-base-dev qt6-base-dev-tools qt6-svg-dev)
fuzz_packages=(clang libclang-rt-14-dev llvm)
case ${1:-run} in
    run) ;;
    test) packages+=(iproute2 xvfb xauth xdotool imagemagick dpkg-dev help2man lintian appstream
                     at-spi2-core dbus-daemon dbus-bin weston qt6-wayland mmdebstrap
                     desktop-file-utils bash-completion "${fuzz_packages[@]}" clang-format) ;;
    fuzz) packages+=("${fuzz_packages[@]}") ;;
    *) echo "usage: $0 [run|test|fuzz]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ $status == installed ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null 2>&1; then
        cat >&2 <<MESSAGE
$0: these Debian packages are missing, and installing them needs root (sudo is not
installed here). Install them as root, then run this again:
  apt-get update && apt-get install --no-install-recommends ${missing[*]}
MESSAGE
        exit 1
    fi
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
# Passed through env: sudo would drop an exported variable.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
"${apt[@]}" update -q
"${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
