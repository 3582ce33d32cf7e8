#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Builds the program and starts it. It works on the network this machine is on:
# Discover broadcasts on UDP port 9100 of the local segment.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RANVO_BUILD_DIR:-$root/build}

"$root/scripts/bootstrap.sh" run
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target RanvoDiscover -j"$(nproc)"
exec "$build/app/RanvoDiscover"
