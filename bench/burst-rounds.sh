#!/usr/bin/env bash
# The benchmark proper, on the program's side of the namespace pair that
# tests/netns/run-in-netns.sh made; bench/run.sh starts it. For each burst size a
# simulator in the device namespace answers every discovery request with that many
# devices, and three receivers ask in turn, each alone on UDP port 9100:
#   1. the program (bench_burst: the real main window, offscreen),
#   2. the reference receiver with the program's buffer request (8 MiB),
#   3. the reference receiver with 212,992 bytes, the usual system default.
# The program itself cannot be given the small buffer: net.core.rmem_max is the
# host's own setting (read-only inside a namespace on newer kernels, global on older
# ones), and the program takes no settings from outside.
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
[[ -n ${RANVO_DEVICE_NETNS:-} ]] || { echo "$0: run me through tests/netns/run-in-netns.sh" >&2; exit 2; }

simulator=$build/tools/ranvo-device-simulator
program=$build/bench/bench_burst
reference=$build/bench/reference_receiver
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

echo "kernel $(uname -r), net.core.rmem_max $(cat /proc/sys/net/core/rmem_max)," \
    "$(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg), Qt platform offscreen," \
    "$repeat runs of each burst"
echo

rows=()
capped_rows=()
buffers=
# One run against the simulator already answering with BURST devices: the program,
# then the reference receiver twice. RUN counts from 0; each run asks three times.
measure_run() {
    local burst=$1 run=$2 program_line reference_line capped_line sent reference_sent capped_sent
    program_line=$("$program" --quiet-ms 2000 --timeout-ms 600000 2>"$work/program.err") ||
        { echo "$0: bench_burst: $program_line" >&2; cat "$work/program.err" >&2; }
    sent=$(nth_sent $((3 * run + 1)))
    reference_line=$("$reference" --rcvbuf "$program_buffer")
    reference_sent=$(nth_sent $((3 * run + 2)))
    capped_line=$("$reference" --rcvbuf "$capped_buffer")
    capped_sent=$(nth_sent $((3 * run + 3)))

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
    capped_rows+=("$(printf '%7s %7s %9s %9s %9s %9s' "$burst" "$capped_sent" \
        "$(field "$capped_line" received)" "$(field "$capped_line" drops)" \
        "$(field "$capped_line" first_to_last_ms)" "$(field "$capped_line" rcvbuf)")")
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
echo "Reference receiver with a ${capped_buffer}-byte buffer request:"
printf '%7s %7s %9s %9s %9s %9s\n' burst sent received drops "ref ms" granted
printf '%s\n' "${capped_rows[@]}"
