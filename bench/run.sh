#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# The burst benchmark: one Discover answered by 1,000, 10,000, 100,000 and 1,000,000
# devices at once, faster than any receiver drains them, and how the program lists
# them, next to a plain socket that only counts them; then a flood of 2,000,000
# announcements while the program holds a box open. Everything runs in a private pair of network
# namespaces (scripts/netns/run-in-netns.sh); nothing leaves this machine. Needs root, and
# asks sudo for it when run as a user.
#
# Usage: bench/run.sh [--repeat N] [--rate RATE] [--senders K] [--segments S]
#                     [--flood COUNT] [--flood-rate RATE] [BURST...]
#   e.g. bench/run.sh --repeat 5 --flood 0 500 5000
# Runs each burst and the flood N times (3); the sender sends bursts RATE datagrams a
# second (2,500,000; 0: as fast as it can), from K sockets (1), S datagrams a send
# (64; 1 sends each on its own). --flood 0 leaves the flood out
# (2,000,000 at 200,000 a second by default). Builds in Release
# into build-bench/ (or $RANVO_BENCH_BUILD_DIR) and prints the tables.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RANVO_BENCH_BUILD_DIR:-$root/build-bench}

# shellcheck source=scripts/become-root.sh
source "$root/scripts/become-root.sh"
become_root "it creates the network namespaces the bursts run in" RANVO_BENCH_BUILD_DIR -- "$@"
"$root/scripts/bootstrap.sh" run
if ! command -v ip >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends iproute2 ||
        { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends iproute2; }
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRANVO_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target bench_burst reference_receiver rcvbuf_cap burst_sender -j"$(nproc)"

"$root/scripts/netns/run-in-netns.sh" "$root/bench/burst-rounds.sh" "$build" "$@"
