#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Checks that every source is laid out as .clang-format says, then builds
# everything with g++, a debug build with warnings as errors, and runs every test
# in it. Then builds with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# the unit tests (every test that needs neither a network segment nor the package)
# and every fuzz target, runs those tests, and runs each fuzz target for
# RANVO_FUZZ_SECONDS (default 25), so that a fuzz target that no longer builds, or
# an input that crashes one, fails the run.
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

# Line tables are enough for a failure's stack, and the build is a fifth quicker
# without the rest of the debug information.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DRANVO_WARNINGS_AS_ERRORS=ON
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$((2 * jobs))" --timeout 300

fuzz_started=$SECONDS
RANVO_FUZZ_BUILD_DIR=$build-fuzz "$root/scripts/fuzz.sh" --unit-tests "${RANVO_FUZZ_SECONDS:-25}"
echo "sanitizer and fuzz step: $((SECONDS - fuzz_started)) s"

# The same build and the tests that need no namespace, and the package, on Debian 13.
debian13_started=$SECONDS
"$root/scripts/debian13.sh"
echo "Debian 13 step: $((SECONDS - debian13_started)) s"
