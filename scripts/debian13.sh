#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Builds and tests the project in a clean Debian 13 (trixie, Qt 6.8) root, so that
# the second supported release is checked on every run: a debug build with warnings
# as errors, every test that needs no network namespace and the windows as the client
# of a Wayland compositor (tst_wayland, on this release's Qt), then the package built
# by CPack and installed there with dpkg.
#
# The root is made once with mmdebstrap from Debian's archive and kept outside the
# source tree (RANVO_DEBIAN13_ROOT, default /var/cache/ranvo-debian13/root); it is
# made again when it is missing or was made with other packages. The sources that
# git tracks are copied into a work directory inside the root. Everything inside
# the root runs in private mount and network namespaces: the mounts go with them
# however this ends, and nothing run there reaches a network but its own loopback.
# tst_wayland makes its test network there (scripts/netns/run-in-netns.sh): a veth
# pair between two namespaces of its own, made from inside that private one, whose
# names live in a /run/netns of this run alone.
#
# Needs root (mmdebstrap, chroot, namespaces) and, to make the root, Debian's
# archive: without either it says why on a line starting "skipped:" and exits
# with 77, as a skipped test does.
#
# Usage: scripts/debian13.sh [all|build|check|clean]
#   all (the default)  build, then check, in a work directory of its own
#   build              make the root where needed, copy the sources and build;
#                      the work directory stays for check
#   check              the tests and the package in the work directory build
#                      left, which is removed afterwards
#   clean              remove that work directory
# build, check and clean name their work directory with RANVO_DEBIAN13_WORK (a
# name, not a path), which scripts/test.sh sets so that a run's two halves meet.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
system=${RANVO_DEBIAN13_ROOT:-/var/cache/ranvo-debian13/root}
action=${1:-all}
case $action in
    all) work_name=ranvo.$$ ;;
    build | check | clean) work_name=${RANVO_DEBIAN13_WORK:?RANVO_DEBIAN13_WORK names the work directory} ;;
    *) echo "usage: $0 [all|build|check|clean]" >&2; exit 2 ;;
esac
[[ $work_name =~ ^[A-Za-z0-9._-]+$ && $work_name != . && $work_name != .. ]] ||
    { echo "$0: the work directory's name must be a plain name: $work_name" >&2; exit 2; }
work=$system/tmp/$work_name

skip() {
    echo "$0: skipped: $*" >&2
    exit 77
}

if [[ $action == clean ]]; then
    rm -rf "$work"
    exit 0
fi
[[ $(id -u) -eq 0 ]] || skip "making and entering the Debian 13 root needs root"

# What the build, the tests without namespaces, tst_wayland (a compositor, Qt's
# Wayland platform, ip for its namespaces) and the package need; nothing else.
packages=(cmake make g++ qt6-base-dev qt6-base-dev-tools qt6-svg-dev xvfb xauth at-spi2-core dbus-daemon dbus-bin
          weston qt6-wayland iproute2
          dpkg-dev file help2man lintian
          appstream desktop-file-utils bash-completion python3-pytest ansible-core)
wanted="trixie ${packages[*]}"

# Runs bash commands inside the root, in private mount and network namespaces with
# only a loopback interface.
in_root() {
    # shellcheck disable=SC2016
    unshare --mount --net --propagation private -- bash -euo pipefail -c '
        system=$1 commands=$2
        ip link set lo up
        # The root a mount point of its own: ip makes the mounts of a network
        # namespace it enters slaves of "/", which fails where "/" is a plain folder.
        mount --bind "$system" "$system"
        mount -t proc proc "$system/proc"
        mount --rbind /dev "$system/dev"
        mount -t tmpfs tmpfs "$system/dev/shm"
        mkdir -p "$system/run/netns"
        mount -t tmpfs tmpfs "$system/run/netns"
        chroot "$system" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
            bash -euo pipefail -c "$commands"
    ' in_root "$system" "$1"
}

build() {
    mkdir -p "$(dirname "$system")"
    # Several runs may share the root: one makes it while none uses it.
    exec 9>"$system.lock"
    flock -x 9
    if [[ ! -f $system/.ranvo-root || $(<"$system/.ranvo-root") != "$wanted" ]]; then
        # The archive this machine's apt takes its own release from, unless one is named.
        # shellcheck disable=SC2016
        local mirror=${RANVO_DEBIAN_MIRROR:-$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' |
            awk '$2 ~ /^[a-z]+$/ { print $1; exit }')}
        [[ -n $mirror ]] || skip "apt names no archive to make the Debian 13 root from"
        local probe
        probe=$(mktemp)
        if ! /usr/lib/apt/apt-helper -o Acquire::Retries=0 download-file "${mirror%/}/dists/trixie/InRelease" "$probe" >/dev/null 2>&1; then
            rm -f "$probe"
            skip "Debian's archive ($mirror) cannot be reached to make the Debian 13 root"
        fi
        rm -f "$probe"
        echo "Making the Debian 13 root in $system"
        local started=$SECONDS
        rm -rf "$system" "$system.new"
        mmdebstrap --variant=apt --include="$(IFS=,; echo "${packages[*]}")" trixie "$system.new" "$mirror"
        echo "$wanted" >"$system.new/.ranvo-root"
        mv "$system.new" "$system"
        echo "Debian 13: the root made in $((SECONDS - started)) s"
    fi
    flock -s 9

    rm -rf "$work"
    mkdir -p "$work/src"
    if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$root" ls-files -z --cached --others --exclude-standard | tar -C "$root" --null -T - -cf - |
            tar -C "$work/src" -xf -
    else
        tar -C "$root" --exclude='./build*' -cf - . | tar -C "$work/src" -xf -
    fi
    local started=$SECONDS
    in_root "
        cd /tmp/$work_name
        cmake -S src -B build -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DRANVO_WARNINGS_AS_ERRORS=ON
        cmake --build build -j$(nproc)
    "
    echo "Debian 13: built in $((SECONDS - started)) s"
}

check() {
    [[ -f $work/build/CMakeCache.txt ]] || { echo "$0: nothing built in $work: run build first" >&2; exit 1; }
    exec 9>"$system.lock"
    flock -s 9
    local started=$SECONDS
    in_root "
        cd /tmp/$work_name
        ctest --test-dir build --output-on-failure -j$(nproc) --timeout 300 -LE network --output-junit /tmp/$work_name/build/results.xml
        ctest --test-dir build --output-on-failure --timeout 300 -R '^tst_wayland\$' --no-tests=error --output-junit /tmp/$work_name/build/wayland.xml
        (cd build && cpack -G DEB >cpack.log) || { cat build/cpack.log; exit 1; }
        dpkg -i build/*.deb
        dpkg -r \$(dpkg-deb -f build/*.deb Package)
    "
    # The root holds what every one of these tests needs: a test that skipped there
    # lacks something the list above should have.
    local skipped
    skipped=$(sed -nE 's/^.*<testcase name="([^"]*)".*status="notrun".*$/\1/p' "$work/build/results.xml" \
        "$work/build/wayland.xml")
    if [[ -n $skipped ]]; then
        echo "$0: skipped in the Debian 13 root, which should hold all they need: ${skipped//$'\n'/ }" >&2
        exit 1
    fi
    echo "Debian 13: tested, and the package built and installed, in $((SECONDS - started)) s"
}

case $action in
    all)
        trap 'rm -rf "$work"' EXIT
        build
        check
        ;;
    build) build ;;
    check)
        trap 'rm -rf "$work"' EXIT
        check
        ;;
esac
