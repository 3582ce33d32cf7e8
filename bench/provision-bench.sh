#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# ranvo-setup provision against a bench powered up at once: DEVICES simulated
# devices (ranvo-device-simulator --rack, all on one factory address) with power-up
# windows of WINDOW seconds, optionally losing LOSS percent of datagrams each way, in
# a private pair of network namespaces (scripts/netns/run-in-netns.sh); nothing
# leaves this machine. Needs root.
#
# The administrator is this script: when provision asks for the bench's power cycle
# (a "power-cycle" event) every device is switched off for three seconds and on
# again; when a provision that reports per device says "acknowledged" or "no
# acknowledgement" (as earlier versions did), that one device is. It prints the time
# until every device was verified, the power cycles of the bench and of single
# devices, and the set-address commands per device the simulator heard.
#
# Usage: bench/provision-bench.sh [--build DIR] [--cli PROGRAM] [--devices N]
#            [--window SECONDS] [--loss PERCENT] [--seed SEED] [--limit SECONDS]
#            [--powered-before SECONDS] [--administrator yes|no]
#   defaults: build-dev/, its ranvo-setup, 200, 120, 0, 1, 360, 0, yes. --cli runs another
#   build of ranvo-setup against the same simulator (e.g. one of an earlier commit);
#   --powered-before waits that long after the bench is powered before provision
#   starts (windows closed with --powered-before > --window); --limit is provision's
#   --timeout; --administrator no power-cycles nothing, and the final lines say
#   what provision knew at the end. The short variant: --window 20 --limit 120.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [[ ${1:-} != --inside ]]; then
    # shellcheck source=scripts/become-root.sh
    source "$root/scripts/become-root.sh"
    become_root "it creates the network namespaces the devices run in" "" -- "$@"
    exec "$root/scripts/netns/run-in-netns.sh" "$root/bench/provision-bench.sh" --inside "$@"
fi
shift

# shellcheck source=scripts/netns/netns-guard.sh
source "$root/scripts/netns/netns-guard.sh"
ranvo_require_test_netns "$0" "bench/provision-bench.sh (without --inside)"
if [[ -z ${RANVO_DEVICE_NETNS:-} ]] || ! ranvo_netns_is_private "/var/run/netns/$RANVO_DEVICE_NETNS"; then
    echo "$0: RANVO_DEVICE_NETNS names no private network namespace" >&2
    exit 2
fi

build=$root/build-dev
cli=
devices=200
window=120
loss=0
seed=1
limit=360
powered_before=0
administrator=yes
while [[ $# -gt 0 ]]; do
    [[ $# -ge 2 ]] || { echo "$0: $1 needs a value" >&2; exit 2; }
    case $1 in
        --build) build=$2 ;;
        --cli) cli=$2 ;;
        --devices) devices=$2 ;;
        --window) window=$2 ;;
        --loss) loss=$2 ;;
        --seed) seed=$2 ;;
        --limit) limit=$2 ;;
        --powered-before) powered_before=$2 ;;
        --administrator) administrator=$2 ;;
        *) echo "$0: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
[[ -n $cli ]] || cli=$build/cli/ranvo-setup
simulator=$build/tools/ranvo-device-simulator
((devices >= 1 && devices <= 1998)) || { echo "$0: --devices takes 1 to 1998" >&2; exit 2; }

work=$(mktemp -d)
simulator_pid=
# Runs on every way out. Nothing in it may end the script early: a simulator ended
# by its SIGTERM makes wait return 143, which under errexit would skip the rest and
# become the script's exit code.
cleanup() {
    local status=$?
    set +e
    { exec 3>&-; } 2>/dev/null
    if [[ -n $simulator_pid ]]; then
        kill "$simulator_pid" 2>/dev/null
        wait "$simulator_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The bench: racks of at most 999, MACs 02:52:03:00:00:01 on, planned at 10.20.x.y
# (an address is only what a device announces here; the simulator stays where it is).
racks=()
left=$devices
while ((left > 0)); do
    size=$((left > 999 ? 999 : left))
    racks+=(--rack "$size,192.0.2.100")
    left=$((left - size))
done
{
    echo "mac,address"
    for ((i = 1; i <= devices; i++)); do
        printf '02:52:03:00:%02X:%02X,10.20.%d.%d\n' $((i >> 8)) $((i & 255)) $((i / 200)) $((i % 200 + 10))
    done
} >"$work/bench.csv"

mkfifo "$work/control"
loss_options=()
((loss > 0)) && loss_options=(--loss "$loss" --loss-seed "$seed")
ip netns exec "$RANVO_DEVICE_NETNS" "$simulator" "${racks[@]}" --power-window "$window" "${loss_options[@]}" \
    <"$work/control" >"$work/simulator.out" 2>"$work/simulator.err" &
simulator_pid=$!
exec 3>"$work/control"
for _ in $(seq 100); do
    grep -qx ready "$work/simulator.out" 2>/dev/null && break
    sleep 0.1
done
grep -qx ready "$work/simulator.out" || { cat "$work/simulator.err" >&2; exit 1; }
((powered_before > 0)) && sleep "$powered_before"

# Off for three seconds, as a device is while it restarts, then on.
cycle() {
    echo "silent $1" >&3
    sleep 3
    echo "power-cycle $1" >&3
    echo "resume $1" >&3
}

echo "bench: $devices devices powered at once, windows of ${window}s, $loss% lost each way (seed $seed)," \
    "provision started ${powered_before}s after power-up, limit ${limit}s"
echo "program: $cli"
start=$EPOCHREALTIME
bench_cycles=0
device_cycles=0
last_verified=
verified=0
cycles=()
declare -A final_lines=()
# Builtins only: a reader slower than provision's output would hold provision up.
event_pattern='"event":"([^"]*)"'
mac_pattern='"mac":"([^"]*)"'
set +e
while IFS= read -r line; do
    [[ $line =~ $event_pattern ]] || continue
    event=${BASH_REMATCH[1]}
    if [[ $line == *'"final":true'* ]]; then
        final_lines[$event]=$((${final_lines[$event]:-0} + 1))
        continue
    fi
    [[ $administrator == yes || $event == verified ]] || continue
    case $event in
        power-cycle)
            bench_cycles=$((bench_cycles + 1))
            cycle all &
            cycles+=($!)
            ;;
        acknowledged | "no acknowledgement")
            [[ $line =~ $mac_pattern ]]
            device_cycles=$((device_cycles + 1))
            cycle "${BASH_REMATCH[1]}" &
            cycles+=($!)
            ;;
        verified)
            verified=$((verified + 1))
            last_verified=$EPOCHREALTIME
            ;;
    esac
done < <("$cli" provision "$work/bench.csv" --format json --timeout "$limit" 2>"$work/provision.err"; echo "exit $?" >"$work/exit")
for pid in "${cycles[@]}"; do wait "$pid"; done
set -e
end=$EPOCHREALTIME
sleep 0.5
exit_line=$(cat "$work/exit")
commands=$(grep -c '^rx [^ ]* 16 1b495020201b' "$work/simulator.out" || true)
took=$(awk -v a="$start" -v b="${last_verified:-$end}" 'BEGIN { printf "%.1f", b - a }')
echo "provision: $exit_line after $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')s;" \
    "$verified verified events"
if [[ $exit_line == "exit 0" ]]; then
    echo "every device verified after ${took}s"
else
    echo "NOT every device verified; the last verified after ${took}s"
fi
echo "power cycles: $bench_cycles of the bench, $device_cycles of single devices"
echo "set-address commands heard: $commands, $(awk -v c="$commands" -v n="$devices" 'BEGIN { printf "%.2f", c / n }') per device"
if ((${#final_lines[@]} > 0)); then
    echo -n "final lines:"
    for event in "${!final_lines[@]}"; do echo -n " $event ${final_lines[$event]};"; done
    echo
fi
if [[ -s $work/provision.err ]]; then
    echo "its standard error:"
    head -5 "$work/provision.err"
fi
