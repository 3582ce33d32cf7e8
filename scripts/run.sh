#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Builds the program and the command-line companion, and starts the program. It
# works on the network this machine is on: Discover broadcasts on UDP port 9100 of
# the local segment.
#
# The window needs a display. Without one (a server over SSH, a container) it still
# builds both, so that the companion can be used, says what to do instead, and
# exits with 1 rather than start a program that cannot show itself.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${RANVO_BUILD_DIR:-$root/build}

# Whether the window can show itself: a Wayland socket or an X display, or a Qt
# platform chosen by hand (offscreen, vnc, eglfs...), which is the caller's to judge.
has_display() {
    case ${QT_QPA_PLATFORM:-} in
        '' | xcb* | wayland*) ;;
        *) return 0 ;;
    esac
    if [[ -n ${WAYLAND_DISPLAY:-} ]]; then
        local socket=$WAYLAND_DISPLAY
        [[ $socket == /* ]] || socket=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$socket
        [[ -S $socket ]] && return 0
    fi
    [[ -n ${DISPLAY:-} ]] || return 1
    # A local display :N has its socket; a remote one (host:N, an SSH forwarding)
    # cannot be checked without a client: it is taken as it is.
    if [[ $DISPLAY =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]]; then
        [[ -S /tmp/.X11-unix/X${BASH_REMATCH[2]} ]] && return 0
        # An abstract socket (Linux) leaves no file, as in some containers.
        grep -q "@/tmp/.X11-unix/X${BASH_REMATCH[2]}\$" /proc/net/unix 2>/dev/null
        return
    fi
    return 0
}

no_display_advice() {
    cat >&2 <<MESSAGE
$0: there is no display here (neither WAYLAND_DISPLAY nor DISPLAY names one), so
the window cannot start. Built: the window ($build/app/RanvoDiscover) and the
command-line companion ($build/cli/ranvo-setup). Instead:
  - run scripts/run.sh in a terminal of a desktop session, or over 'ssh -X';
  - use the companion, which needs no display:
      $build/cli/ranvo-setup discover
    (or put it on your PATH: export PATH="$build/cli:\$PATH");
  - or start the window on a virtual display: xvfb-run $build/app/RanvoDiscover
MESSAGE
}

# Sourced (by its test), it only defines the functions.
[[ ${BASH_SOURCE[0]} == "$0" ]] || return 0

display=true
if ! has_display; then
    display=false
    echo "$0: no display found: building the program and the companion, but not starting the program." >&2
fi

"$root/scripts/bootstrap.sh" run
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target RanvoDiscover ranvo-setup -j"$(nproc)"
echo "The command-line companion is $build/cli/ranvo-setup."
if ! $display; then
    no_display_advice
    exit 1
fi
exec "$build/app/RanvoDiscover"
