#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# ranvo-setup on a segment that loses datagrams, as a busy wireless one does: 40
# simulated devices that lose LOSS percent of what they hear and of what they answer
# (ranvo-device-simulator --loss), in a private pair of network namespaces
# (scripts/netns/run-in-netns.sh); nothing leaves this machine. Needs root.
#
#   RUNS one-shot `discover` with the default wait: how many of the 40 each lists;
#   one `discover --watch 1` of WATCH seconds: how many appeared and how many went
#   (every device stays, so every gone is a false one).
#
# Usage: bench/lossy-segment.sh [--build DIR] [--loss PERCENT] [--seed SEED]
#                               [--runs RUNS] [--watch SECONDS]
#   defaults: build-dev/, 15, 1, 10, 60. The programs are taken as built there
#   (targets ranvo-setup and ranvo-device-simulator).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [[ ${1:-} != --inside ]]; then
    # shellcheck source=scripts/become-root.sh
    source "$root/scripts/become-root.sh"
    become_root "it creates the network namespaces the devices run in" "" -- "$@"
    exec "$root/scripts/netns/run-in-netns.sh" "$root/bench/lossy-segment.sh" --inside "$@"
fi
shift

# shellcheck source=scripts/netns/netns-guard.sh
source "$root/scripts/netns/netns-guard.sh"
ranvo_require_test_netns "$0" "bench/lossy-segment.sh (without --inside)"
if [[ -z ${RANVO_DEVICE_NETNS:-} ]] || ! ranvo_netns_is_private "/var/run/netns/$RANVO_DEVICE_NETNS"; then
    echo "$0: RANVO_DEVICE_NETNS names no private network namespace" >&2
    exit 2
fi

build=$root/build-dev
loss=15
seed=1
runs=10
watch=60
while [[ $# -gt 0 ]]; do
    [[ $# -ge 2 ]] || { echo "$0: $1 needs a value" >&2; exit 2; }
    case $1 in
        --build) build=$2 ;;
        --loss) loss=$2 ;;
        --seed) seed=$2 ;;
        --runs) runs=$2 ;;
        --watch) watch=$2 ;;
        *) echo "$0: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
cli=$build/cli/ranvo-setup
simulator=$build/tools/ranvo-device-simulator
readonly devices=40

work=$(mktemp -d)
simulator_pid=
cleanup() {
    [[ -n $simulator_pid ]] && kill "$simulator_pid" 2>/dev/null && wait "$simulator_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

ip netns exec "$RANVO_DEVICE_NETNS" "$simulator" --count "$devices" --loss "$loss" --loss-seed "$seed" \
    >"$work/simulator.out" 2>"$work/simulator.err" </dev/null &
simulator_pid=$!
for _ in $(seq 100); do
    grep -qx ready "$work/simulator.out" 2>/dev/null && break
    sleep 0.1
done
grep -qx ready "$work/simulator.out" || { cat "$work/simulator.err" >&2; exit 1; }

echo "segment: $devices devices, $loss% lost each way, seed $seed"
good=0
listed=()
for run in $(seq "$runs"); do
    count=$("$cli" discover --format csv | tail -n +2 | wc -l)
    listed+=("$count")
    ((count >= devices - 1)) && good=$((good + 1))
done
echo "discover (default wait), devices listed per run: ${listed[*]}"
echo "runs listing at least $((devices - 1)) of $devices: $good of $runs"

timeout -s INT "$watch" "$cli" discover --watch 1 --format csv >"$work/watch.csv" 2>"$work/watch.err" || true
appeared=$(grep -c '^appeared,' "$work/watch.csv" || true)
gone=$(grep -c '^gone,' "$work/watch.csv" || true)
echo "discover --watch 1 for ${watch}s: $appeared appeared, $gone gone"
if [[ -s $work/watch.err ]]; then
    echo "its standard error:"
    cat "$work/watch.err"
fi
lost_in=$(grep -c '^lost in ' "$work/simulator.out" || true)
lost_out=$(grep -c '^lost out ' "$work/simulator.out" || true)
requests=$(grep -c '^rx ' "$work/simulator.out" || true)
echo "simulator: $requests datagrams heard, $lost_in lost on the way in, $lost_out answers lost"
