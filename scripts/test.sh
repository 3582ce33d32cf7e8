#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Checks that every source is laid out as .clang-format says, then builds
# everything once, a debug build with warnings as errors and with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs every test in it. Then builds every
# fuzz target with clang and runs each for RANVO_FUZZ_SECONDS (default 25), so that
# a fuzz target that no longer builds, or an input that crashes one, fails the run.
# Tests that send datagrams run inside private network namespaces that each creates
# and removes; they need root and are skipped, with the reason, without it. Most of
# their time they wait for devices and time-outs, so twice as many tests as
# processors run at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RANVO_BUILD_DIR:-$root/build-test}
jobs=$(nproc)

"$root/scripts/bootstrap.sh" test
"$root/scripts/check-format.sh"

# Line tables are all the sanitizers' reports need, and the build is a fifth quicker
# without the rest of the debug information.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DRANVO_WARNINGS_AS_ERRORS=ON \
    -DRANVO_SANITIZE=ON
cmake --build "$build" -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$((2 * jobs))" --timeout 300

fuzz_started=$SECONDS
RANVO_FUZZ_BUILD_DIR=$build-fuzz "$root/scripts/fuzz.sh" "${RANVO_FUZZ_SECONDS:-25}"
echo "fuzz step: $((SECONDS - fuzz_started)) s"
