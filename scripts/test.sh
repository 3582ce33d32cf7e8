#!/usr/bin/env bash
# Builds everything and runs every test. Tests that send datagrams run inside
# private network namespaces that each creates and removes; they need root and are
# skipped, with the reason, without it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RANVO_BUILD_DIR:-$root/build-test}
jobs=$(nproc)

"$root/scripts/bootstrap.sh" test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DRANVO_WARNINGS_AS_ERRORS=ON
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300
