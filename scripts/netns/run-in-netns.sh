#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Runs one test program inside private network namespaces:
#
#   program namespace: veth 192.0.2.1/24     <---->  veth 192.0.2.2/24    :device namespace
#   with --links 2:    veth 198.51.100.1/24  <---->  veth 198.51.100.2/24 :second device namespace
#   with --bridged:    veth 192.0.2.1/24     <---->  veth \
#                      veth 192.0.2.3/24     <---->  veth -- bridge 192.0.2.2/24 :device namespace
#
# The command runs on the program side; the test starts its simulated devices on
# the other side with `ip netns exec "$RANVO_DEVICE_NETNS" ...` (and
# "$RANVO_DEVICE_NETNS_2" for the second segment). Each device side has a default
# route via the program side; the program side has one default route, via the
# first segment, as a machine with two network cards has. So a limited broadcast
# (255.255.255.255) leaves through a veth just as it leaves through the network
# card of a real machine, and nothing the test sends can reach a real network.
# Every namespace is removed when the script ends, however the command ended.
#
# --bridged joins the program side to the one device segment twice, as a laptop's
# wired and wireless cards on the same LAN are: two interfaces with addresses in one
# subnet, both ports of one bridge on the device side. The second card's address is
# in RANVO_SECOND_CARD_ADDRESS.
#
# Usage: run-in-netns.sh [--links 1|2 | --bridged] [--] COMMAND [ARGS...]
# Exit code: the command's; 77 (skipped) where the namespaces cannot be made; 2 on
# bad usage. Run by hand (RANVO_SIMULATOR unset), it finds the simulator and
# ranvo-setup in COMMAND's build tree or in build-test/, build-dev/ or build/, and
# asks sudo for root when it is not root already.

set -euo pipefail

readonly skip_code=77
readonly program_address=192.0.2.1
readonly device_address=192.0.2.2
readonly program_address_2=198.51.100.1
readonly device_address_2=198.51.100.2
readonly second_card_address=192.0.2.3
readonly prefix_length=24

skip() {
    echo "SKIP: $*" >&2
    exit "$skip_code"
}

usage() {
    echo "usage: $0 [--links 1|2 | --bridged] [--] COMMAND [ARGS...]" >&2
    exit 2
}

# As given, for running this script again as root.
original_arguments=("$@")

# How many device segments the program side is joined to.
links=1
# Whether the program side has a second card on the first segment.
bridged=no

# Options go before the command.
while [[ $# -gt 0 ]]; do
    case $1 in
        --links)
            [[ $# -ge 2 && $2 =~ ^[12]$ ]] || { echo "$0: --links takes 1 or 2" >&2; usage; }
            links=$2
            shift 2
            ;;
        --bridged) bridged=yes; shift ;;
        --) shift; break ;;
        -*) echo "$0: unknown option $1" >&2; usage ;;
        *) break ;;
    esac
done
[[ $# -gt 0 ]] || usage
[[ $bridged == no || $links -eq 1 ]] || { echo "$0: --bridged goes with one segment only" >&2; usage; }

# Sets RANVO_SIMULATOR and RANVO_CLI, where they are unset, to the programs of the
# build tree that holds COMMAND, or else of the first usual build folder that has
# them. A test that needs a program that is not found says which variable to set.
find_programs() {
    local command=$1 source_root dir trees=()
    source_root=$(cd "$(dirname "$0")/../.." && pwd)
    dir=$(command -v "$command" 2>/dev/null || true)
    [[ $dir == */* ]] && dir=$(dirname "$(readlink -f "$dir")") || dir=/
    while [[ $dir != / ]]; do
        [[ -f $dir/CMakeCache.txt ]] && { trees+=("$dir"); break; }
        dir=$(dirname "$dir")
    done
    trees+=("$source_root/build-test" "$source_root/build-dev" "$source_root/build")
    for dir in "${trees[@]}"; do
        [[ -z ${RANVO_SIMULATOR:-} && -x $dir/tools/ranvo-device-simulator ]] &&
            export RANVO_SIMULATOR=$dir/tools/ranvo-device-simulator
        [[ -z ${RANVO_CLI:-} && -x $dir/cli/ranvo-setup ]] && export RANVO_CLI=$dir/cli/ranvo-setup
    done
    return 0
}

# ctest names the programs for every test it runs here, runs widget tests on the
# offscreen platform, and skips the test without root. Run by hand, this script
# finds the programs itself, has widget tests draw offscreen where there is no
# display to draw on (sudo does not pass one on), and asks sudo for root.
if [[ -z ${RANVO_SIMULATOR:-} ]]; then
    find_programs "$1"
    if [[ $(id -u) -ne 0 || -z ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
        export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
    fi
    # shellcheck source=scripts/become-root.sh
    source "$(dirname "$0")/../become-root.sh"
    become_root "it creates private network namespaces" RANVO_SIMULATOR,RANVO_CLI,QT_QPA_PLATFORM \
        -- "${original_arguments[@]}"
fi

[[ $(id -u) -eq 0 ]] || skip "network-namespace tests need root (they create private network namespaces)"
command -v ip >/dev/null 2>&1 || skip "network-namespace tests need the ip command (iproute2)"
ip netns list >/dev/null 2>&1 || skip "ip netns is not usable here"

# The namespace names carry this script's PID, so that namespaces left behind by a
# run that was killed outright (a timeout's SIGKILL gives no trap a chance) can be
# recognised and removed by a later run.
readonly run_id="$$-$RANDOM"
readonly prog_ns="ranvo-$run_id-program"
readonly dev_ns="ranvo-$run_id-device"
readonly dev2_ns="ranvo-$run_id-device2"
# Interface names may have at most 15 characters.
veth_tag=$(printf '%x%04x' "$$" "${run_id#*-}")
readonly veth_tag
readonly prog_veth="rp$veth_tag"
readonly dev_veth="rd$veth_tag"
readonly prog2_veth="sp$veth_tag"
readonly dev2_veth="sd$veth_tag"
readonly bridge="rb$veth_tag"

namespace_names() {
    local name _
    while read -r name _; do
        echo "$name"
    done < <(ip netns list 2>/dev/null)
}

namespace_exists() {
    local name
    for name in $(namespace_names); do
        [[ $name == "$1" ]] && return 0
    done
    return 1
}

namespace_pids() {
    mapfile -t pids < <(ip netns pids "$1" 2>/dev/null || true)
}

remove_namespace() {
    local ns=$1 pids
    namespace_exists "$ns" || return 0
    # A process still inside (a simulator whose test crashed) would keep the
    # namespace alive after its name is gone, so it is ended first.
    namespace_pids "$ns"
    if [[ ${#pids[@]} -gt 0 ]]; then
        kill -TERM "${pids[@]}" 2>/dev/null || true
        for _ in {1..20}; do
            namespace_pids "$ns"
            [[ ${#pids[@]} -eq 0 ]] && break
            sleep 0.1
        done
        [[ ${#pids[@]} -eq 0 ]] || kill -KILL "${pids[@]}" 2>/dev/null || true
    fi
    ip netns delete "$ns" 2>/dev/null || echo "$0: could not delete network namespace $ns" >&2
}

remove_stale_namespaces() {
    local ns
    for ns in $(namespace_names); do
        [[ $ns =~ ^ranvo-([0-9]+)-[0-9]+-(program|device|device2)$ ]] || continue
        kill -0 "${BASH_REMATCH[1]}" 2>/dev/null && continue # that run is still going
        remove_namespace "$ns"
    done
}

# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    # Deleting a namespace also deletes the veth end inside it.
    remove_namespace "$prog_ns"
    remove_namespace "$dev_ns"
    remove_namespace "$dev2_ns"
}

# Any failure to build the segment means this machine cannot host the tests.
setup() {
    local output
    if ! output=$("$@" 2>&1); then
        skip "cannot set up the test network (${*}): $output"
    fi
}

remove_stale_namespaces

trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

setup ip netns add "$prog_ns"
setup ip netns add "$dev_ns"
setup ip link add "$prog_veth" netns "$prog_ns" type veth peer name "$dev_veth" netns "$dev_ns"

setup ip -n "$prog_ns" link set lo up
setup ip -n "$prog_ns" address add "$program_address/$prefix_length" dev "$prog_veth"
setup ip -n "$prog_ns" link set "$prog_veth" up
setup ip -n "$prog_ns" route add default via "$device_address" dev "$prog_veth"

setup ip -n "$dev_ns" link set lo up
setup ip -n "$dev_ns" address add "$device_address/$prefix_length" dev "$dev_veth"
setup ip -n "$dev_ns" link set "$dev_veth" up
setup ip -n "$dev_ns" route add default via "$program_address" dev "$dev_veth"

if [[ $links -eq 2 ]]; then
    setup ip netns add "$dev2_ns"
    setup ip link add "$prog2_veth" netns "$prog_ns" type veth peer name "$dev2_veth" netns "$dev2_ns"

    # No default route on this side: the program's side keeps its one default
    # route, via the first segment.
    setup ip -n "$prog_ns" address add "$program_address_2/$prefix_length" dev "$prog2_veth"
    setup ip -n "$prog_ns" link set "$prog2_veth" up

    setup ip -n "$dev2_ns" link set lo up
    setup ip -n "$dev2_ns" address add "$device_address_2/$prefix_length" dev "$dev2_veth"
    setup ip -n "$dev2_ns" link set "$dev2_veth" up
    setup ip -n "$dev2_ns" route add default via "$program_address_2" dev "$dev2_veth"

    export RANVO_DEVICE_NETNS_2="$dev2_ns"
    export RANVO_PROGRAM_ADDRESS_2="$program_address_2"
    export RANVO_DEVICE_ADDRESS_2="$device_address_2"
else
    # Nothing inherited may point a test at a segment this run does not have.
    unset RANVO_DEVICE_NETNS_2 RANVO_PROGRAM_ADDRESS_2 RANVO_DEVICE_ADDRESS_2
fi

if [[ $bridged == yes ]]; then
    # The device side's veth becomes a port of a bridge that takes over its address
    # and route; the second card's veth is the bridge's other port. The second pair's
    # names are free: a bridged run has no second segment.
    setup ip -n "$dev_ns" route del default
    setup ip -n "$dev_ns" address flush dev "$dev_veth"
    setup ip -n "$dev_ns" link add "$bridge" type bridge
    setup ip -n "$dev_ns" link set "$dev_veth" master "$bridge"
    setup ip link add "$prog2_veth" netns "$prog_ns" type veth peer name "$dev2_veth" netns "$dev_ns"
    setup ip -n "$dev_ns" link set "$dev2_veth" master "$bridge"
    setup ip -n "$dev_ns" link set "$dev2_veth" up
    setup ip -n "$dev_ns" address add "$device_address/$prefix_length" dev "$bridge"
    setup ip -n "$dev_ns" link set "$bridge" up
    setup ip -n "$dev_ns" route add default via "$program_address" dev "$bridge"

    # The program side keeps its one default route, via the first card.
    setup ip -n "$prog_ns" address add "$second_card_address/$prefix_length" dev "$prog2_veth"
    setup ip -n "$prog_ns" link set "$prog2_veth" up
    export RANVO_SECOND_CARD_ADDRESS="$second_card_address"
else
    unset RANVO_SECOND_CARD_ADDRESS
fi

export RANVO_DEVICE_NETNS="$dev_ns"
export RANVO_PROGRAM_ADDRESS="$program_address"
export RANVO_DEVICE_ADDRESS="$device_address"
export RANVO_TEST_NETNS=1

# In the foreground, so that an interactive command (a shell, for debugging) gets
# the terminal. Bash runs the traps once the command has returned.
status=0
ip netns exec "$prog_ns" "$@" || status=$?
exit "$status"
