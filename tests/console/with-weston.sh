#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Runs a test program as the client of a headless Wayland compositor (weston, with
# its desktop shell) started for it alone and stopped when the program ends.
#
# Usage: with-weston.sh PROGRAM [ARGS...]
# Exit code: the program's; 77 (skipped) where weston or Qt's Wayland platform is
# not installed.
set -euo pipefail
command -v weston >/dev/null 2>&1 || { echo "$0: weston is not installed: skipped" >&2; exit 77; }
runtime=$(mktemp -d --tmpdir ranvo-wayland.XXXXXX)
weston_pid=
cleanup() {
    [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
socket=ranvo-test
weston --backend=headless-backend.so --use-pixman --socket="$socket" --idle-time=0 --width=1280 --height=800 \
    >"$runtime/weston.log" 2>&1 &
weston_pid=$!
# The socket appears once weston listens; a weston that fails ends first.
until [[ -S $runtime/$socket ]]; do
    kill -0 "$weston_pid" 2>/dev/null || { cat "$runtime/weston.log" >&2; echo "$0: weston did not start" >&2; exit 1; }
    sleep 0.1
done
status=0
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$@" || status=$?
if [[ $status -ne 0 ]]; then
    echo "--- weston's log" >&2
    cat "$runtime/weston.log" >&2
fi
exit "$status"
