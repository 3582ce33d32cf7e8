#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# The benchmark proper, on the program's side of the namespace pair that
# tests/netns/run-in-netns.sh made; bench/run.sh starts it. For each burst size a
# simulator in the device namespace answers every discovery request with that many
# devices, and four receivers ask in turn, each alone on UDP port 9100:
#   1. the program (bench_burst: the real main window, offscreen),
#   2. the reference receiver with the program's buffer request (8 MiB),
#   3. the program again, its request capped at 212,992 bytes, the usual system
#      default, by the preloaded librcvbuf_cap.so,
#   4. the reference receiver with 212,992 bytes.
# The cap comes from a preloaded library because the program takes no settings from
# outside, and net.core.rmem_max is the host's own setting (read-only inside a
# namespace on newer kernels, global on older ones).
#
# Usage: burst-rounds.sh BUILD_DIR [--repeat N] [BURST...]
set -euo pipefail

build=$1
shift
repeat=3
if [[ ${1:-} == --repeat ]]; then
    repeat=$2
    shift 2
fi
bursts=("$@")
[[ ${#bursts[@]} -gt 0 ]] || bursts=(1000 10000 100000)
# shellcheck source=tests/netns/netns-guard.sh
source "$(dirname "$0")/../tests/netns/netns-guard.sh"
ranvo_require_test_netns "$0" "bench/run.sh"
# The simulator runs on the far side, by that namespace's name.
if [[ -z ${RANVO_DEVICE_NETNS:-} ]] || ! ranvo_netns_is_private "/var/run/netns/$RANVO_DEVICE_NETNS"; then
    echo "$0: RANVO_DEVICE_NETNS names no private network namespace: run me through bench/run.sh" >&2
    exit 2
fi

simulator=$build/tools/ranvo-device-simulator
program=$build/bench/bench_burst
reference=$build/bench/reference_receiver
capper=$build/bench/librcvbuf_cap.so
readonly program_buffer=8388608
readonly capped_buffer=212992

work=$(mktemp -d)
simulator_pid=

stop_simulator() {
    if [[ -n $simulator_pid ]]; then
        kill "$simulator_pid" 2>/dev/null || true
        wait "$simulator_pid" 2>/dev/null || true
        simulator_pid=
    fi
}
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    stop_simulator
    rm -rf "$work"
}
trap cleanup EXIT

# Waits until the simulator's output has COUNT lines starting with WORD.
wait_for_lines() {
    local word=$1 count=$2 seconds=$3
    for ((i = 0; i < seconds * 10; ++i)); do
        [[ $(grep -c "^$word" "$work/simulator.out" || true) -ge $count ]] && return 0
        kill -0 "$simulator_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "$0: the simulator printed no \"$word\" line $count:" >&2
    cat "$work/simulator.err" >&2
    return 1
}

nth_sent() {
    wait_for_lines sent "$1" 300
    grep '^sent ' "$work/simulator.out" | sed -n "${1}p" | cut -d' ' -f2
}

# field LINE KEY: the value of KEY=VALUE in LINE
field() {
    tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p"
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }'
}

percent() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", 100 * a / b; else print "-" }'
}

echo "kernel $(uname -r), net.core.rmem_max $(cat /proc/sys/net/core/rmem_max)," \
    "$(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg), Qt platform offscreen," \
    "$repeat runs of each burst"
echo

rows=()
capped_rows=()
capped_percents=()
# Per burst, over its runs: one run's share swings with what else the machine does.
declare -A capped_listed=() capped_received=()
buffers=
# One run against the simulator already answering with BURST devices: the program
# and the reference receiver with their own requests, then both capped. RUN counts
# from 0; each run asks four times.
measure_run() {
    local burst=$1 run=$2 program_line reference_line capped_program_line capped_line
    local sent reference_sent capped_program_sent capped_sent
    program_line=$("$program" --quiet-ms 2000 --timeout-ms 600000 2>"$work/program.err") ||
        { echo "$0: bench_burst: $program_line" >&2; cat "$work/program.err" >&2; }
    sent=$(nth_sent $((4 * run + 1)))
    reference_line=$("$reference" --rcvbuf "$program_buffer")
    reference_sent=$(nth_sent $((4 * run + 2)))
    capped_program_line=$(LD_PRELOAD=$capper RANVO_BENCH_RCVBUF_CAP=$capped_buffer \
        "$program" --quiet-ms 2000 --timeout-ms 600000 2>"$work/program.err") ||
        { echo "$0: capped bench_burst: $capped_program_line" >&2; cat "$work/program.err" >&2; }
    capped_program_sent=$(nth_sent $((4 * run + 3)))
    capped_line=$("$reference" --rcvbuf "$capped_buffer")
    capped_sent=$(nth_sent $((4 * run + 4)))

    local program_ms reference_ms
    program_ms=$(field "$program_line" first_to_last_ms)
    reference_ms=$(field "$reference_line" first_to_last_ms)
    rows+=("$(printf '%7s %7s %7s %7s %6s/%-6s %9s %9s %6s %9s %9s %9s %6s' \
        "$burst" "$sent" "$(field "$program_line" listed)" "$(field "$reference_line" received)" \
        "$(field "$program_line" drops)" "$(field "$reference_line" drops)" \
        "$program_ms" "$reference_ms" "$(ratio "$program_ms" "$reference_ms")" \
        "$(field "$program_line" click_to_last_ms)" "$(field "$reference_line" request_to_last_ms)" \
        "$(field "$program_line" heartbeat_worst_ms)" "$(field "$program_line" bytes_per_row)")")
    [[ $sent == "$reference_sent" ]] || rows+=("        (the reference receiver was sent $reference_sent)")
    local listed received
    listed=$(field "$capped_program_line" listed)
    received=$(field "$capped_line" received)
    capped_percents+=("$(percent "$listed" "$received")")
    capped_listed[$burst]=$((${capped_listed[$burst]:-0} + ${listed:-0}))
    capped_received[$burst]=$((${capped_received[$burst]:-0} + ${received:-0}))
    capped_rows+=("$(printf '%7s %7s %7s %8s %6s/%-6s %7s %9s %9s %15s' "$burst" "$capped_program_sent" \
        "$listed" "$received" "$(field "$capped_program_line" drops)" "$(field "$capped_line" drops)" \
        "${capped_percents[-1]}" "$(field "$capped_program_line" first_to_last_ms)" \
        "$(field "$capped_line" first_to_last_ms)" \
        "$(field "$capped_program_line" rcvbuf)/$(field "$capped_line" rcvbuf)")")
    [[ $capped_program_sent == "$capped_sent" ]] ||
        capped_rows+=("        (the reference receiver was sent $capped_sent)")
    buffers="program $(field "$program_line" rcvbuf), reference $(field "$reference_line" rcvbuf)"
}

for burst in "${bursts[@]}"; do
    ip netns exec "$RANVO_DEVICE_NETNS" "$simulator" --burst "$burst" \
        >"$work/simulator.out" 2>"$work/simulator.err" &
    simulator_pid=$!
    wait_for_lines ready 1 10
    for ((run = 0; run < repeat; ++run)); do
        measure_run "$burst" "$run"
    done
    stop_simulator
done

echo "Receive buffer granted (bytes, as the kernel counts it): $buffers"
printf '%7s %7s %7s %7s %13s %9s %9s %6s %9s %9s %9s %6s\n' burst sent listed receivd "drops prg/ref" \
    "prog ms" "ref ms" ratio "prog end" "ref end" heartbeat "B/row"
printf '%s\n' "${rows[@]}"
echo
echo "listed: rows the program shows; receivd: datagrams the reference receiver read;"
echo "drops: the kernel's count for the socket; prog/ref ms: first row (datagram) to"
echo "last; ratio: prog ms / ref ms; end: from the request to the last row (datagram);"
echo "heartbeat: worst lateness (ms) of a 10 ms timer on the window's thread during the"
echo "burst; B/row: resident memory growth per listed row."
echo
echo "The program and the reference receiver, each with a ${capped_buffer}-byte buffer request:"
printf '%7s %7s %7s %8s %13s %7s %9s %9s %15s\n' burst sent listed received "drops prg/ref" \
    "prg/ref" "prog ms" "ref ms" "granted prg/ref"
printf '%s\n' "${capped_rows[@]}"
echo
echo "prg/ref: listed as a percentage of received; granted: the receive buffer in bytes"
echo "as the kernel counts it (twice the request). Lowest prg/ref: $(printf '%s\n' "${capped_percents[@]}" |
    sort -g | head -n1)%"
echo -n "prg/ref over all runs of each burst:"
for burst in "${bursts[@]}"; do
    echo -n " $burst: $(percent "${capped_listed[$burst]}" "${capped_received[$burst]}")%"
done
echo
