#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# The burst benchmark: one Discover answered by 1,000, 10,000 and 100,000 devices at
# once, back to back, and how the program lists them, next to a plain socket that
# only counts them. Everything runs in a private pair of network namespaces
# (tests/netns/run-in-netns.sh); nothing leaves this machine. Needs root, and asks
# sudo for it when run as a user.
#
# Usage: bench/run.sh [--repeat N] [BURST...]     e.g. bench/run.sh --repeat 5 500 5000
# Runs each burst N times (3). Builds in Release into build-bench/ (or
# $RANVO_BENCH_BUILD_DIR) and prints a table.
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

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_burst reference_receiver rcvbuf_cap ranvo-device-simulator -j"$(nproc)"

"$root/tests/netns/run-in-netns.sh" "$root/bench/burst-rounds.sh" "$build" "$@"
