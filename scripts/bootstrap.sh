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
#         completion; the Ansible collection's tests (pytest, ansible-core, and an
#         SSH server that the two-site test starts inside its namespaces); clang
#         with libFuzzer and the sanitizers' runtimes for the fuzz
#         targets (the other builds use g++), llvm-symbolizer for readable stacks
#         in their reports, and clang-format for the layout check
#   fuzz  and clang with libFuzzer only
set -euo pipefail

packages=(cmake make g++ qt6-base-dev qt6-base-dev-tools qt6-svg-dev)
fuzz_packages=(clang libclang-rt-14-dev llvm)
case ${1:-run} in
    run) ;;
    test) packages+=(iproute2 xvfb xauth xdotool imagemagick dpkg-dev help2man lintian appstream
                     desktop-file-utils bash-completion python3-pytest ansible-core openssh-server
                     at-spi2-core dbus-daemon dbus-bin weston qt6-wayland mmdebstrap
                     "${fuzz_packages[@]}" clang-format) ;;
    fuzz) packages+=("${fuzz_packages[@]}") ;;
    *) echo "usage: $0 [run|test|fuzz]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ $status == installed ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

# Says which packages are missing and the command that installs them, for one who
# cannot install them from here.
explain_missing() {
    cat >&2 <<MESSAGE
$0: these Debian packages are missing, and installing them needs root
($1). Install them as root, then run this again:
  apt-get update && apt-get install --no-install-recommends ${missing[*]}
MESSAGE
    exit 1
}

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || explain_missing "sudo is not installed here"
    # A user whom sudo does not let in (not in the sudoers file, or no password)
    # learns what to ask an administrator for, not only sudo's refusal.
    echo "Installing needs root: asking sudo." >&2
    sudo true || explain_missing "sudo did not give root to $(id -un)"
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
# Passed through env: sudo would drop an exported variable.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
"${apt[@]}" update -q
"${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
