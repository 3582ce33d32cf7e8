#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Runs a test program on a virtual X display in a private D-Bus session with its
# own accessibility bus, so that the program's accessibility bridge is on and its
# events take the path they take to a screen reader. The session, the bus and the
# display end with the program.
#
# Usage: with-accessibility-bus.sh PROGRAM [ARGS...]
# Exit code: the program's; 77 (skipped) where D-Bus or the accessibility bus is
# not installed.
set -euo pipefail
for tool in dbus-run-session dbus-send xvfb-run; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$0: $tool is not installed: skipped" >&2; exit 77; }
done
runtime=$(mktemp -d --tmpdir ranvo-a11y.XXXXXX)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
# The bridge turns on when the session's accessibility bus is up and asks for it.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
dbus-run-session -- bash -c '
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
        { echo "no accessibility bus (at-spi2-core): skipped" >&2; exit 77; }
    xvfb-run -a "$@"
' bash "$@"
