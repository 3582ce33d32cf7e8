#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# The benchmark proper, on the program's side of the namespace pair that
# scripts/netns/run-in-netns.sh made; bench/run.sh starts it.
#
# Bursts (1,000, 10,000, 100,000 and 1,000,000 by default; the longest gives the
# steadiest drain rates): for each burst size, burst_sender in the device namespace
# answers every discovery request with that many devices, in sendmmsg() batches of
# sends the kernel cuts into datagrams, paced at RATE a second: faster than any
# receiver here drains its socket, without taking a processor of its own for the
# whole burst. Five receivers ask in turn, each alone on UDP port 9100:
#   0. the reference receiver as a sink that reads nothing: the sender's own speed,
#   1. the program (bench_burst: the real main window, offscreen),
#   2. the reference receiver with the program's buffer request (8 MiB),
#   3. the program again, its request capped at 212,992 bytes, the usual system
#      default, by the preloaded librcvbuf_cap.so,
#   4. the reference receiver with 212,992 bytes.
# The cap comes from a preloaded library because the program takes no settings from
# outside, and net.core.rmem_max is the host's own setting (read-only inside a
# namespace on newer kernels, global on older ones).
#
# Flood: the program with its Factory Defaults confirmation box open while the
# sender floods it with COUNT announcements of new devices, RATE a second (see
# bench/floodwatch.h); resident memory before, during and after, and how soon the
# window answers once the box is closed.
#
# Usage: burst-rounds.sh BUILD_DIR [--repeat N] [--rate RATE] [--senders K] [--segments S]
#                        [--flood COUNT] [--flood-rate RATE] [BURST...]
#   --rate, --senders and --segments go to burst_sender (--rate 0: unpaced); --flood 0
#   leaves the flood out.
set -euo pipefail
# shellcheck source=scripts/netns/netns-guard.sh
source "$(dirname "$0")/../scripts/netns/netns-guard.sh"
ranvo_require_test_netns "$0" "bench/run.sh"
# The sender runs on the far side, by that namespace's name.
if [[ -z ${RANVO_DEVICE_NETNS:-} ]] || ! ranvo_netns_is_private "/var/run/netns/$RANVO_DEVICE_NETNS"; then
    echo "$0: RANVO_DEVICE_NETNS names no private network namespace: run me through bench/run.sh" >&2
    exit 2
fi

usage() {
    echo "usage: $0 BUILD_DIR [--repeat N] [--rate RATE] [--senders K] [--segments S] [--flood COUNT]" \
        "[--flood-rate RATE] [BURST...]" >&2
    exit 2
}

[[ $# -ge 1 ]] || usage
build=$1
shift
repeat=3
rate=2500000
senders=1
segments=64
flood=2000000
flood_rate=200000
while [[ $# -gt 0 && $1 == --* ]]; do
    [[ $# -ge 2 && $2 =~ ^[0-9]+$ ]] || usage
    case $1 in
        --repeat) repeat=$2 ;;
        --rate) rate=$2 ;;
        --senders) senders=$2 ;;
        --segments) segments=$2 ;;
        --flood) flood=$2 ;;
        --flood-rate) flood_rate=$2 ;;
        *) usage ;;
    esac
    shift 2
done
bursts=("$@")
[[ ${#bursts[@]} -gt 0 ]] || bursts=(1000 10000 100000 1000000)
largest=$(printf '%s\n' "${bursts[@]}" | sort -n | tail -n1)

sender=$build/bench/burst_sender
program=$build/bench/bench_burst
reference=$build/bench/reference_receiver
capper=$build/bench/librcvbuf_cap.so
readonly program_buffer=8388608
readonly capped_buffer=212992
readonly control_port=9101

work=$(mktemp -d)
sender_pid=
answered=0
last_sent=
last_sent_cpu=

stop_sender() {
    if [[ -n $sender_pid ]]; then
        kill "$sender_pid" 2>/dev/null || true
        wait "$sender_pid" 2>/dev/null || true
        sender_pid=
    fi
}
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    stop_sender
    rm -rf "$work"
}
trap cleanup EXIT

# Waits until the sender's output has COUNT lines starting with WORD.
wait_for_lines() {
    local word=$1 count=$2 seconds=$3
    for ((i = 0; i < seconds * 10; ++i)); do
        [[ $(grep -c "^$word" "$work/sender.out" || true) -ge $count ]] && return 0
        kill -0 "$sender_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "$0: the sender printed no \"$word\" line $count:" >&2
    cat "$work/sender.err" >&2
    return 1
}

start_sender() {
    answered=0
    ip netns exec "$RANVO_DEVICE_NETNS" "$sender" --rate "$rate" --senders "$senders" --segments "$segments" \
        --control-port "$control_port" "$@" \
        >"$work/sender.out" 2>"$work/sender.err" &
    sender_pid=$!
    wait_for_lines ready 1 60
}

# Sets last_sent to the sender's "N MICROSECONDS" for the next discovery request it
# answered, and last_sent_cpu to "MICROSECONDS CPU_MICROSECONDS". Not in a subshell:
# it counts the requests answered.
next_sent() {
    answered=$((answered + 1))
    wait_for_lines sent "$answered" 300
    local line
    line=$(grep '^sent ' "$work/sender.out" | sed -n "${answered}p")
    last_sent=$(cut -d' ' -f2-3 <<<"$line")
    last_sent_cpu=$(cut -d' ' -f3-4 <<<"$line")
}

# field LINE KEY: the value of KEY=VALUE in LINE
field() {
    tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p"
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }'
}

ratio2() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
}

percent() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", 100 * a / b; else print "-" }'
}

# rate COUNT MILLISECONDS: thousands a second
rate() {
    awk -v n="$1" -v ms="$2" 'BEGIN { if (ms > 0) printf "%.1f", n / ms; else print 0 }'
}

# per_second COUNT MILLISECONDS: thousands a second, for a table
per_second() {
    awk -v n="$1" -v ms="$2" 'BEGIN { if (ms > 0) printf "%.0fk", n / ms; else print "-" }'
}

# per_item MILLISECONDS COUNT: microseconds each
per_item() {
    awk -v ms="$1" -v n="$2" 'BEGIN { if (n > 0) printf "%.2f", 1000 * ms / n; else print "-" }'
}

mib() {
    awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'
}

# "SENT MICROSECONDS" as datagrams a second, in thousands
send_rate() {
    local sent=${1% *} us=${1#* }
    per_second "$sent" "$(awk -v us="$us" 'BEGIN { print us / 1000 }')"
}

# "MICROSECONDS CPU_MICROSECONDS" as the share of one processor the sender took
sender_load() {
    local us=${1% *} cpu=${1#* }
    awk -v us="$us" -v cpu="$cpu" 'BEGIN { if (us > 0) printf "%.0f%%", 100 * cpu / us; else print "-" }'
}

echo "kernel $(uname -r), net.core.rmem_max $(cat /proc/sys/net/core/rmem_max)," \
    "$(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg), Qt platform offscreen," \
    "$repeat runs of each burst, $senders sending sockets, $segments datagrams a send," \
    "bursts paced at $([[ $rate -gt 0 ]] && echo "$rate a second" || echo "no rate (unpaced)")"
echo

rows=()
drain_rows=()
time_rows=()
capped_rows=()
capped_percents=()
# Per burst, over its runs: one run's share swings with what else the machine does.
declare -A capped_listed=() capped_received=() drain_program=() drain_reference=()
buffers=
# The program's processor time per datagram, both threads together, over the
# reference receiver's in the same run: one figure per run of the largest burst.
cpu_ratios=()
# One run against the sender already answering with BURST devices: the sink, the
# program and the reference receiver with their own requests, then both capped.
measure_run() {
    local burst=$1 sink_line program_line reference_line capped_program_line capped_line
    local alone sent reference_sent capped_program_sent capped_sent alone_cpu sent_cpu reference_sent_cpu
    sink_line=$("$reference" --sink --quiet-ms 1000)
    next_sent
    alone=$last_sent
    alone_cpu=$last_sent_cpu
    program_line=$("$program" --quiet-ms 2000 --timeout-ms 600000 2>"$work/program.err") ||
        { echo "$0: bench_burst: $program_line" >&2; cat "$work/program.err" >&2; }
    next_sent
    sent=$last_sent
    sent_cpu=$last_sent_cpu
    reference_line=$("$reference" --rcvbuf "$program_buffer")
    next_sent
    reference_sent=$last_sent
    reference_sent_cpu=$last_sent_cpu
    capped_program_line=$(LD_PRELOAD=$capper RANVO_BENCH_RCVBUF_CAP=$capped_buffer \
        "$program" --quiet-ms 2000 --timeout-ms 600000 2>"$work/program.err") ||
        { echo "$0: capped bench_burst: $capped_program_line" >&2; cat "$work/program.err" >&2; }
    next_sent
    capped_program_sent=$last_sent
    capped_line=$("$reference" --rcvbuf "$capped_buffer")
    next_sent
    capped_sent=$last_sent

    local program_ms reference_ms
    program_ms=$(field "$program_line" first_to_last_ms)
    reference_ms=$(field "$reference_line" first_to_last_ms)
    rows+=("$(printf '%7s %7s %7s %7s %6s/%-6s %9s %9s %6s %9s %9s %9s %6s' \
        "$burst" "${sent% *}" "$(field "$program_line" listed)" "$(field "$reference_line" received)" \
        "$(field "$program_line" drops)" "$(field "$reference_line" drops)" \
        "$program_ms" "$reference_ms" "$(ratio "$program_ms" "$reference_ms")" \
        "$(field "$program_line" click_to_last_ms)" "$(field "$reference_line" request_to_last_ms)" \
        "$(field "$program_line" heartbeat_worst_ms)" "$(field "$program_line" bytes_per_row)")")
    [[ ${sent% *} == "${reference_sent% *}" ]] || rows+=("        (the reference receiver was sent ${reference_sent% *})")

    # Drained: what each took off its socket, from its request to the last it took.
    local delivered received program_rate reference_rate
    delivered=$(field "$program_line" delivered)
    received=$(field "$reference_line" received)
    program_rate=$(rate "$delivered" "$(field "$program_line" click_to_delivered_ms)")
    reference_rate=$(rate "$received" "$(field "$reference_line" request_to_last_ms)")
    # Only where both fell behind does the ratio compare drain rates.
    if [[ $(field "$program_line" drops) -gt 0 && $(field "$reference_line" drops) -gt 0 ]]; then
        drain_program[$burst]="${drain_program[$burst]:-} $program_rate"
        drain_reference[$burst]="${drain_reference[$burst]:-} $reference_rate"
    fi
    drain_rows+=("$(printf '%7s %7s %4s %7s %4s %7s %4s %8s %7s %7.0fk %8s %7s %7.0fk %7s %s' "$burst" \
        "$(send_rate "$alone")" "$(sender_load "$alone_cpu")" "$(send_rate "$sent")" "$(sender_load "$sent_cpu")" \
        "$(send_rate "$reference_sent")" "$(sender_load "$reference_sent_cpu")" \
        "$delivered" "$(field "$program_line" drops)" "$program_rate" \
        "$received" "$(field "$reference_line" drops)" "$reference_rate" \
        "$(ratio2 "$program_rate" "$reference_rate")" "$(field "$program_line" endpoint_dropped)")")
    time_rows+=("$(printf '%7s %8s %7s %8s %8s %8s %8s %6s %6s %8s %7s %8s %8s %6s' "$burst" "$delivered" \
        "$(field "$program_line" click_to_first_delivered_ms | cut -d. -f1)" \
        "$(field "$program_line" other_cpu_ms)" "$(field "$program_line" other_wait_ms)" \
        "$(field "$program_line" window_cpu_ms)" "$(field "$program_line" window_wait_ms)" \
        "$(per_item "$(field "$program_line" other_cpu_ms)" "$delivered")" \
        "$(per_item "$(field "$program_line" window_cpu_ms)" "$delivered")" \
        "$received" "$(awk -v a="$(field "$reference_line" request_to_last_ms)" \
            -v b="$(field "$reference_line" first_to_last_ms)" 'BEGIN { printf "%d", a - b }')" \
        "$(field "$reference_line" cpu_ms)" "$(field "$reference_line" wait_ms)" \
        "$(per_item "$(field "$reference_line" cpu_ms)" "$received")")")
    if [[ $burst -eq $largest ]]; then
        cpu_ratios+=("$(awk -v rx="$(field "$program_line" other_cpu_ms)" -v win="$(field "$program_line" window_cpu_ms)" \
            -v took="$delivered" -v ref="$(field "$reference_line" cpu_ms)" -v read="$received" 'BEGIN {
                if (took > 0 && read > 0 && ref > 0) printf "%.3f", ((rx + win) / took) / (ref / read); else print "-" }')")
    fi
    [[ $(field "$sink_line" drops) -gt 0 || $burst -le 10000 ]] ||
        drain_rows+=("        (the sink dropped nothing: the sender did not outpace the kernel's buffer)")
    # A receiver that kept up was measuring the sender, not itself.
    [[ $burst -le 10000 || ($(field "$program_line" drops) -gt 0 && $(field "$reference_line" drops) -gt 0) ]] ||
        drain_rows+=("        (a receiver dropped nothing: its rate is the sender's; the run is left out of prg/ref)")

    local listed
    listed=$(field "$capped_program_line" listed)
    received=$(field "$capped_line" received)
    capped_percents+=("$(percent "$listed" "$received")")
    capped_listed[$burst]=$((${capped_listed[$burst]:-0} + ${listed:-0}))
    capped_received[$burst]=$((${capped_received[$burst]:-0} + ${received:-0}))
    capped_rows+=("$(printf '%7s %7s %7s %8s %6s/%-6s %7s %9s %9s %15s' "$burst" "${capped_program_sent% *}" \
        "$listed" "$received" "$(field "$capped_program_line" drops)" "$(field "$capped_line" drops)" \
        "${capped_percents[-1]}" "$(field "$capped_program_line" first_to_last_ms)" \
        "$(field "$capped_line" first_to_last_ms)" \
        "$(field "$capped_program_line" rcvbuf)/$(field "$capped_line" rcvbuf)")")
    [[ ${capped_program_sent% *} == "${capped_sent% *}" ]] ||
        capped_rows+=("        (the reference receiver was sent ${capped_sent% *})")
    buffers="program $(field "$program_line" rcvbuf), reference $(field "$reference_line" rcvbuf)"
}

for burst in "${bursts[@]}"; do
    start_sender --burst "$burst"
    for ((run = 0; run < repeat; ++run)); do
        measure_run "$burst"
    done
    stop_sender
done

flood_rows=()
if [[ $flood -gt 0 ]]; then
    # One device answers Discover, for Factory Defaults to name.
    start_sender --burst 1
    for ((run = 0; run < repeat; ++run)); do
        line=$("$program" --flood "$flood" --flood-rate "$flood_rate" \
            --control "$RANVO_DEVICE_ADDRESS:$control_port" --quiet-ms 2000 --timeout-ms 300000 \
            2>"$work/program.err") || { echo "$0: flooded bench_burst: $line" >&2; cat "$work/program.err" >&2; }
        flood_rows+=("$(printf '%8s %8s %7s %8s %8s %8s %8s %8s %7s %8s %8s %8s %8s %s' \
            "$(field "$line" flood_sent)" "$(per_second "$(field "$line" flood_sent)" "$(field "$line" flood_ms)")" \
            "$(field "$line" kernel_drops)" "$(mib "$(field "$line" rss_box)")" \
            "$(field "$line" flood_growth_mib)" "$(field "$line" peak_growth_mib)" \
            "$(mib "$(($(field "$line" rss_after) - $(field "$line" rss_box)))")" \
            "$(field "$line" heartbeat_box_ms)" "$(field "$line" first_turn_ms)" \
            "$(field "$line" heartbeat_after_close_ms)" "$(field "$line" close_to_still_ms)" \
            "$(field "$line" listed)" "$(field "$line" endpoint_dropped)" \
            "$(tr ' ' '\n' <<<"$line" | grep '^endpoint_' | grep -v '^endpoint_dropped=' | tr '\n' ' ')")")
    done
    stop_sender
fi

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
echo "Drain rates (datagrams a second, thousands):"
printf '%7s %7s %4s %7s %4s %7s %4s %8s %7s %8s %8s %7s %8s %7s %s\n' burst "alone/s" cpu "to prg" cpu \
    "to ref" cpu "prg took" "drops" "prg/s" "ref took" "drops" "ref/s" "prg/ref" "endpoint dropped"
printf '%s\n' "${drain_rows[@]}"
echo
echo "alone: the sender's rate into a socket nobody reads; to prg/ref: its rate while"
echo "the program (reference) read; cpu: the processor time the sender took meanwhile,"
echo "as a share of one processor (the kernel's delivery to the receiving socket"
echo "included, which it does in the sender's time). took: answers the program's"
echo "handler was given (datagrams the reference read); prg/s, ref/s: took / time from"
echo "the request to the last one taken. Where the sender outpaces a receiver (drops"
echo "above 0) that is the rate at which the receiver drains its socket; otherwise it"
echo "is the sender's."
echo "prg/ref of the mean drain rates over the runs of each burst in which both dropped:"
for burst in "${bursts[@]}"; do
    echo -n " $burst: $(awk -v p="${drain_program[$burst]:-}" -v r="${drain_reference[$burst]:-}" 'BEGIN {
        n = split(p, a, " "); split(r, b, " "); for (i = 1; i <= n; ++i) { sp += a[i]; sr += b[i] }
        if (sr > 0) printf "%.2f (%d runs)", sp / sr, n; else print "- (no such run)" }')"
done
echo
echo
echo "Where the time goes, from the request to the end (ms of processor time):"
printf '%7s %8s %7s %8s %8s %8s %8s %6s %6s %8s %7s %8s %8s %6s\n' burst "prg took" "prg 1st" "rx cpu" \
    "rx wait" "win cpu" "win wait" "rx us" "win us" "ref took" "ref 1st" "ref cpu" "ref wait" "ref us"
printf '%s\n' "${time_rows[@]}"
echo
echo "1st: ms from the request to the first answer reaching the program's handler (read"
echo "by the reference); rx: the program's threads other than the window's (its receive"
echo "thread); win: the window's thread; cpu: time it ran; wait: time it was ready to run"
echo "but waited for a processor; us: processor time per datagram taken, in microseconds."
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

if [[ ${#flood_rows[@]} -gt 0 ]]; then
    echo
    echo "Flood of $flood announcements at $flood_rate a second with the Factory Defaults box open:"
    printf '%8s %8s %7s %8s %8s %8s %8s %8s %7s %8s %8s %8s %8s %s\n' sent "sent/s" drops "box MiB" \
        "flood+" "peak+" "after+" "hb box" "1st turn" "hb after" "catch-up" listed "ep drop" "endpoint"
    printf '%s\n' "${flood_rows[@]}"
    echo
    echo "drops: the kernel's, for the program's socket; box MiB: resident memory with the"
    echo "box open; flood+, peak+, after+: resident memory (MiB) above that at the end of the"
    echo "flood (box still open), at its highest, and once the list is still after the box"
    echo "closed; hb box: worst lateness (ms) of a 10 ms timer on the window's thread while"
    echo "the box was open; 1st turn: ms from pressing OK to the window's event loop taking"
    echo "a turn; hb after: worst lateness from pressing OK to the end; catch-up: ms from"
    echo "pressing OK to the last row the flood added; listed: rows at the end; ep drop:"
    echo "the endpoint's own drop count, where it shows one."
fi

echo
echo "Program/reference processor time per datagram in the runs of the $largest burst (rx cpu +"
echo "win cpu over prg took, against ref cpu over ref took): ${cpu_ratios[*]}"
echo "program/reference processor time per datagram: $(printf '%s\n' "${cpu_ratios[@]}" | awk '
    $1 != "-" { sum += $1; ++n } END { if (n > 0) printf "%.2f", sum / n; else print "-" }')"
