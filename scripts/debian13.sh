#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Builds and tests the project in a clean Debian 13 (trixie, Qt 6.8) root, so that
# the second supported release is checked on every run: a debug build with warnings
# as errors, every test that needs no network namespace, then the package built by
# CPack and installed there with dpkg.
#
# The root is made once with mmdebstrap from Debian's archive and kept outside the
# source tree (RANVO_DEBIAN13_ROOT, default /var/cache/ranvo-debian13/root); it is
# made again when it is missing or was made with other packages. Each run copies
# the sources that git tracks into a fresh directory inside the root and removes it
# afterwards. Needs root (mmdebstrap, chroot, mounts): run as a user it says so and
# skips, as the namespace tests do.
#
# Usage: scripts/debian13.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
system=${RANVO_DEBIAN13_ROOT:-/var/cache/ranvo-debian13/root}
# The archive this machine's apt takes its own release from, unless one is named.
mirror=${RANVO_DEBIAN_MIRROR:-$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' |
    awk '$2 ~ /^[a-z]+$/ { print $1; exit }')}

if [[ $(id -u) -ne 0 ]]; then
    echo "$0: skipped: making and entering the Debian 13 root needs root" >&2
    exit 0
fi

# What the build, the tests without namespaces and the package need; nothing else.
packages=(cmake make g++ qt6-base-dev qt6-base-dev-tools qt6-svg-dev xvfb xauth at-spi2-core dbus-daemon dbus-bin
          dpkg-dev file help2man lintian
          appstream desktop-file-utils bash-completion)
wanted="trixie ${packages[*]}"
if [[ ! -f $system/.ranvo-root || $(<"$system/.ranvo-root") != "$wanted" ]]; then
    echo "Making the Debian 13 root in $system"
    rm -rf "$system" "$system.new"
    mkdir -p "$(dirname "$system")"
    mmdebstrap --variant=apt --include="$(IFS=,; echo "${packages[*]}")" trixie "$system.new" "$mirror"
    echo "$wanted" >"$system.new/.ranvo-root"
    mv "$system.new" "$system"
fi

work=$(mktemp -d "$system/tmp/ranvo.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -z --cached --others --exclude-standard | tar -C "$root" --null -T - -cf - |
        tar -C "$work/src" -xf -
else
    tar -C "$root" --exclude='./build*' -cf - . | tar -C "$work/src" -xf -
fi
inside=/tmp/$(basename "$work")

# Mounts in a mount namespace of their own: they go with it, however this ends.
unshare --mount --propagation private -- bash -euo pipefail -c '
    system=$1 inside=$2 jobs=$3
    mount -t proc proc "$system/proc"
    mount --rbind /dev "$system/dev"
    mount -t tmpfs tmpfs "$system/dev/shm"
    chroot "$system" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 bash -euo pipefail -c "
        cd $inside
        cmake -S src -B build -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DRANVO_WARNINGS_AS_ERRORS=ON
        cmake --build build -j$jobs
        ctest --test-dir build --output-on-failure -j$jobs --timeout 300 -LE network
        (cd build && cpack -G DEB >cpack.log) || { cat build/cpack.log; exit 1; }
        dpkg -i build/*.deb
        dpkg -r \$(dpkg-deb -f build/*.deb Package)
    "
' debian13 "$system" "$inside" "$(nproc)"
echo "Debian 13: built, tested and the package installed"
