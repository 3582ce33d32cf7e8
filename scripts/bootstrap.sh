#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages the build and the tests need, and only those that are
# missing: a machine that has them all is left alone, without even an apt-get update.
#
# Usage: scripts/bootstrap.sh [run|test]
set -euo pipefail

packages=(cmake make g++ qt6-base-dev qt6-base-dev-tools)
case ${1:-run} in
    run) ;;
    # The tests build private network segments (iproute2), and the fuzz target and
    # the sanitizer build want clang with its runtime libraries.
    test) packages+=(iproute2 clang libclang-rt-14-dev xvfb xauth dpkg-dev appstream desktop-file-utils xdotool imagemagick) ;;
    *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ $status == installed ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
