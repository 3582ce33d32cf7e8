#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Shows the program at work without a real network or real devices: builds it if
# needed, makes a private demo network with simulated Ranvo devices on it, and
# starts the program there on your display. Everything is removed again when you
# close the program or press Ctrl+C here.
#
# Needs root for the network namespaces: run as a user, it asks sudo, keeping your
# display's variables and your desktop's look and language (QT_*, GTK_*, XDG_*,
# LANG, LC_*, the session bus), and the program itself then runs as you
# (SUDO_USER), not as root, so it comes up dark and scaled when your desktop is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RANVO_BUILD_DIR:-$root/build}

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "$(basename "$0"): no display (neither DISPLAY nor WAYLAND_DISPLAY is set)" >&2
    exit 1
fi
# shellcheck source=scripts/become-root.sh
source "$root/scripts/become-root.sh"
become_root "it creates a private network with network namespaces" \
    "DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,RANVO_BUILD_DIR,QT_*,GTK_*,XDG_*,LANG,LANGUAGE,LC_*,DBUS_SESSION_BUS_ADDRESS" \
    -- "$@"

# The program runs as the user who called sudo, with that user's display rights.
as_user=()
if [[ -n ${SUDO_USER:-} && $SUDO_USER != root ]]; then
    as_user=(runuser -u "$SUDO_USER" --)
fi
# The build runs as the owner of the source tree, so that no root-owned build
# folder is left in someone's checkout.
as_owner=()
owner=$(stat -c %U "$root")
if [[ $owner != root ]]; then
    as_owner=(runuser -u "$owner" --)
fi

"$root/scripts/bootstrap.sh" run
if [[ ! -f $build/CMakeCache.txt ]]; then
    "${as_owner[@]}" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
"${as_owner[@]}" cmake --build "$build" --target RanvoDiscover ranvo-device-simulator -j"$(nproc)"

cat <<MESSAGE
Demo network: the program at 192.0.2.1, eight simulated devices behind 192.0.2.2.
Press Discover. Six devices take commands at once: "Lobby Camera", "Warehouse North
Dock", "Front Desk", "Rack-01", "Rack-02" and "Loading Bay". "RV-7" never answers
one, "Server Room Rack B-12" answers too late. "Rack-01" and "Rack-02" share one
address (a conflict); they and "Loading Bay" have addresses outside the demo network
(unreachable).
Close the program or press Ctrl+C here to end the demo.
MESSAGE

exec "$root/scripts/demo-segment.sh" "$build/tools/ranvo-device-simulator" -- \
    "${as_user[@]}" "$build/app/RanvoDiscover"
