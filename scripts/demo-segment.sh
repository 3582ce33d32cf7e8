#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Runs COMMAND on the program's side of a private demo network with a set of
# simulated Ranvo devices on the other side:
#
#   program namespace 192.0.2.1  <-- veth -->  192.0.2.2 device namespace
#                                              ranvo-device-simulator
#
# The namespaces come from scripts/netns/run-in-netns.sh, so whatever the program
# broadcasts stays on that veth pair. They are removed when COMMAND ends, or when
# this script is interrupted (Ctrl+C) or terminated.
#
# Usage: demo-segment.sh SIMULATOR -- COMMAND [ARGS...]
# Needs root. Exit code: COMMAND's; 77 when this machine cannot make the demo
# network (as the namespace tests skip); 1 on other failures here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Devices as a site survey finds them: names of different lengths (up to the 21
# characters an announcement holds), the usual web ports, one that ignores
# commands and one whose acknowledgement comes only after the program's one-second
# wait. The first acknowledges at once. Two new rack devices still share their
# factory address, and one was set up for another network: those three lie
# outside the demo network, so the pair is a conflict and all three are
# unreachable. Their MACs are locally administered and every address lies in a
# range reserved for documentation, so no real machine answers to them (a web
# page that Launch Browser opens included).
readonly devices=(
    "Lobby Camera,192.0.2.20,80,02:52:00:00:10:01,now"
    "Warehouse North Dock,192.0.2.21,8080,02:52:00:00:10:02,now"
    "RV-7,192.0.2.22,443,02:52:00:00:10:03,never"
    "Server Room Rack B-12,192.0.2.23,80,02:52:00:00:10:04,1500ms"
    "Front Desk,192.0.2.24,8080,02:52:00:00:10:05,now"
    "Rack-01,203.0.113.100,80,02:52:00:00:10:06,now"
    "Rack-02,203.0.113.100,80,02:52:00:00:10:07,now"
    "Loading Bay,198.51.100.40,80,02:52:00:00:10:08,now"
)
# Nobody power-cycles the demo's devices, so they take commands for as long as
# the demo runs rather than for the two minutes real ones do.
readonly power_window=always
readonly ready_timeout_s=10

fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

usage() {
    echo "usage: $0 SIMULATOR -- COMMAND [ARGS...]" >&2
    exit 2
}

[[ $# -ge 3 && $2 == -- ]] || usage
simulator=$1
shift 2
[[ -x $simulator ]] || fail "no simulator at $simulator"

# Outside the demo network: make it, and run this script again inside it.
if [[ -z ${RANVO_DEVICE_NETNS:-} ]]; then
    [[ $(id -u) -eq 0 ]] || fail "the demo network needs root (it creates network namespaces)"
    # The runner gets a process group of its own, so that a signal to this script
    # reaches the program and the simulator too: the runner removes the namespaces
    # only once its command has ended.
    RANVO_SIMULATOR=$simulator setsid "$root/scripts/netns/run-in-netns.sh" "$0" "$simulator" -- "$@" &
    runner=$!
    # It goes on as TERM: processes started in the background of a script ignore
    # INT from birth.
    # shellcheck disable=SC2317 # run by the traps
    stop() {
        caught=$1
        kill -TERM -- "-$runner" 2>/dev/null || true
    }
    caught=
    trap 'stop 130' INT
    trap 'stop 143' TERM HUP
    status=0
    # wait returns early when a trapped signal arrives; the runner still has its
    # cleanup to finish then.
    while kill -0 "$runner" 2>/dev/null; do
        wait "$runner" && status=0 || status=$?
    done
    [[ -n $caught ]] && exit "$caught"
    [[ $status -eq 77 ]] && echo "$(basename "$0"): could not set up the demo network (see above)" >&2
    exit "$status"
fi

# Inside: the program's namespace, with the device namespace named by the runner.
# A RANVO_DEVICE_NETNS left in the environment must not pass for being inside.
# shellcheck source=scripts/netns/netns-guard.sh
source "$root/scripts/netns/netns-guard.sh"
ranvo_require_test_netns "$(basename "$0")" "scripts/demo.sh, from a shell without RANVO_DEVICE_NETNS"
ranvo_netns_is_private "/var/run/netns/$RANVO_DEVICE_NETNS" ||
    fail "RANVO_DEVICE_NETNS ($RANVO_DEVICE_NETNS) names no private network namespace"
# The simulator prints a line for each datagram it receives; "ready" comes first.
log=$(mktemp --tmpdir ranvo-demo-devices.XXXXXX)
device_args=(--power-window "$power_window")
for device in "${devices[@]}"; do
    device_args+=(--device "$device")
done
ip netns exec "$RANVO_DEVICE_NETNS" "$simulator" "${device_args[@]}" >"$log" 2>&1 &
simulator_pid=$!

# shellcheck disable=SC2317 # run by the traps
cleanup() {
    kill -TERM "$simulator_pid" 2>/dev/null || true
    wait "$simulator_pid" 2>/dev/null || true
    rm -f "$log"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

deadline=$((SECONDS + ready_timeout_s))
until grep -qx ready "$log" 2>/dev/null; do
    kill -0 "$simulator_pid" 2>/dev/null || fail "the simulator did not start: $(cat "$log")"
    ((SECONDS < deadline)) || fail "the simulator was not ready within ${ready_timeout_s}s"
    sleep 0.05
done

# In the background, so that a signal is handled at once rather than after the
# command has ended.
"$@" &
command_pid=$!
trap 'kill -TERM "$command_pid" 2>/dev/null || true; wait "$command_pid" 2>/dev/null; exit 130' INT
trap 'kill -TERM "$command_pid" 2>/dev/null || true; wait "$command_pid" 2>/dev/null; exit 143' TERM HUP
status=0
wait "$command_pid" || status=$?
exit "$status"
