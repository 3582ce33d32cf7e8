#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Takes the program's screenshots as a person would see them: runs it on a virtual
# X display inside the private demo network (scripts/demo-segment.sh), drives it
# with mouse clicks and keys, and saves PNG pictures of
#
#   main-window.png               the main window with the demo devices listed
#   new-ip-address.png            the New IP Address dialog
#   factory-defaults-success.png  the box that confirms Factory Defaults
#   about.png                     the About box (Ctrl+I)
#
# Usage: scripts/screenshots.sh OUTDIR
# Needs root (network namespaces), and asks sudo for it when run as a user; the
# pictures, and OUTDIR when this makes it, then belong to that user, and the build
# is made as the owner of the checkout, so nothing is left that only root can
# remove. Builds into build/ (RANVO_BUILD_DIR) if needed; RANVO_DISCOVER and RANVO_SIMULATOR name
# ready-built programs to use instead.
# There is no window manager, so the pictures show the windows without frames: the
# main window is its 609x241 client area. The display does not reset between
# clients, so the program cannot meet a server in mid-reset after a window poll.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
me=$(basename "$0")

readonly window_timeout_s=20
readonly tools=(xvfb-run xauth xdotool import identify)

fail() {
    echo "$me: $*" >&2
    exit 1
}

# ---- Inside the demo network, on the virtual display -------------------------

# Centres of the controls, in the main window's client area.
readonly discover_button=(539 34)
readonly set_ip_button=(539 68)
readonly factory_defaults_button=(539 136)
readonly exit_button=(537 204)
# Cancel in the New IP Address dialog's client area.
readonly cancel_button=(264 94)
# The list sits at 20,20 with a one-pixel frame, an 18-pixel header and 18-pixel rows.
readonly first_row=(70 48)
# Inside the name cell of row 8, the last demo device: one colour until the
# discovery answers are all listed, dozens of shades of text after.
readonly last_row_name=160x12+24+168

# Prints the id of the visible window whose title matches the pattern, once there is one.
wait_window() {
    local pattern=$1 deadline=$((SECONDS + window_timeout_s)) id
    while ((SECONDS < deadline)); do
        kill -0 "$program_pid" 2>/dev/null || fail "the program ended while waiting for \"$pattern\""
        id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -n 1 || true)
        if [[ -n $id ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    fail "no window \"$pattern\" within ${window_timeout_s}s"
}

wait_gone() {
    local id=$1 deadline=$((SECONDS + window_timeout_s))
    while xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$id"; do
        ((SECONDS < deadline)) || fail "window $id did not close within ${window_timeout_s}s"
        sleep 0.05
    done
}

click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

press() {
    # Focus and key go out in order on one connection, so the key reaches this window.
    xdotool windowfocus "$1" key "$2"
}

# Saves the window once it is drawn: more than one colour, and the same picture
# twice in a row.
capture() {
    local id=$1 file=$2 deadline=$((SECONDS + window_timeout_s)) previous='' current
    while ((SECONDS < deadline)); do
        # Without dates and profiles the same picture gives the same file.
        if import -window "$id" -strip -define png:exclude-chunks=date,time "$file" 2>/dev/null; then
            current=$(identify -format '%k %#' "$file")
            if [[ ${current%% *} -gt 1 && $current == "$previous" ]]; then
                return 0
            fi
            previous=$current
        fi
        sleep 0.1
    done
    fail "could not capture a settled picture of window $id"
}

colours_in() {
    local id=$1 area=$2 scratch=$3
    import -window "$id" "$scratch" 2>/dev/null && identify -format '%k' "${scratch}[$area]" 2>/dev/null
}

capture_session() {
    local outdir=$1 discover=$2
    scratch=$outdir/.scratch.png
    # Qt wants a private runtime folder; the virtual display's session has none.
    runtime_dir=$(mktemp -d --tmpdir ranvo-screenshots-runtime.XXXXXX)

    XDG_RUNTIME_DIR=$runtime_dir QT_QPA_PLATFORM=xcb "$discover" &
    program_pid=$!
    # shellcheck disable=SC2317 # run by the trap
    end_program() {
        kill -TERM "$program_pid" 2>/dev/null || true
        rm -rf "$scratch" "$runtime_dir"
    }
    trap end_program EXIT

    local main
    main=$(wait_window '^Ranvo Setup Utility$')
    capture "$main" "$scratch"

    click "$main" "${discover_button[@]}"
    local deadline=$((SECONDS + window_timeout_s))
    until [[ $(colours_in "$main" "$last_row_name" "$scratch" || echo 0) -gt 8 ]]; do
        ((SECONDS < deadline)) || fail "the devices were not listed within ${window_timeout_s}s"
        sleep 0.1
    done
    capture "$main" "$outdir/main-window.png"

    # The first device acknowledges commands at once.
    click "$main" "${first_row[@]}"
    click "$main" "${set_ip_button[@]}"
    local dialog
    dialog=$(wait_window '^New IP Address$')
    capture "$dialog" "$outdir/new-ip-address.png"
    # Esc leaves this dialog open: Cancel is the way out.
    click "$dialog" "${cancel_button[@]}"
    wait_gone "$dialog"

    click "$main" "${factory_defaults_button[@]}"
    local box
    box=$(wait_window '^(Information|Error)$')
    [[ $(xdotool getwindowname "$box") == Information ]] ||
        fail "Factory Defaults was not acknowledged: the program showed an error"
    capture "$box" "$outdir/factory-defaults-success.png"
    press "$box" Return
    wait_gone "$box"

    press "$main" ctrl+i
    local about
    about=$(wait_window '^About$')
    capture "$about" "$outdir/about.png"

    # Exit closes the About box with the main window.
    click "$main" "${exit_button[@]}"
    deadline=$((SECONDS + window_timeout_s))
    while kill -0 "$program_pid" 2>/dev/null; do
        ((SECONDS < deadline)) || fail "the program did not end on Exit"
        sleep 0.05
    done
    wait "$program_pid" || fail "the program ended with exit code $?"
}

if [[ ${1:-} == --capture ]]; then
    [[ $# -eq 3 ]] || fail "usage: $0 --capture OUTDIR PROGRAM"
    # It presses Discover: only inside the demo network.
    # shellcheck source=scripts/netns/netns-guard.sh
    source "$root/scripts/netns/netns-guard.sh"
    ranvo_require_test_netns "$me --capture" "scripts/screenshots.sh OUTDIR, which makes the demo network"
    capture_session "$2" "$3"
    exit 0
fi

# ---- Outside: check, build, and start the above in the demo network ----------

[[ $# -eq 1 ]] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
# shellcheck source=scripts/become-root.sh
source "$root/scripts/become-root.sh"
become_root "it runs the program in a private network made with network namespaces" \
    RANVO_BUILD_DIR,RANVO_DISCOVER,RANVO_SIMULATOR -- "$@"

missing=false
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || missing=true
done
if $missing; then
    "$root/scripts/bootstrap.sh" test
fi

if [[ -n ${RANVO_DISCOVER:-} && -n ${RANVO_SIMULATOR:-} ]]; then
    discover=$RANVO_DISCOVER
    simulator=$RANVO_SIMULATOR
else
    build=${RANVO_BUILD_DIR:-$root/build}
    as_owner=()
    owner=$(stat -c %U "$root")
    [[ $owner != root ]] && as_owner=(runuser -u "$owner" --)
    "$root/scripts/bootstrap.sh" run
    [[ -f $build/CMakeCache.txt ]] ||
        "${as_owner[@]}" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    "${as_owner[@]}" cmake --build "$build" --target RanvoDiscover ranvo-device-simulator -j"$(nproc)"
    discover=$build/app/RanvoDiscover
    simulator=$build/tools/ranvo-device-simulator
fi

# The user who asked sudo owns what is made for them.
as_user=()
user_owner=''
if [[ -n ${SUDO_UID:-} && $SUDO_UID != 0 ]]; then
    as_user=(runuser -u "$SUDO_USER" --)
    user_owner=$SUDO_UID:${SUDO_GID:-$SUDO_UID}
fi
"${as_user[@]}" mkdir -p "$1"
outdir=$(cd "$1" && pwd)
"$root/scripts/demo-segment.sh" "$simulator" -- \
    xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -nolisten tcp -noreset" \
    "$root/scripts/$me" --capture "$outdir" "$discover"
if [[ -n $user_owner ]]; then
    chown "$user_owner" "$outdir"/*.png
fi
echo "Screenshots in $outdir:"
ls -1 "$outdir"/*.png
