#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Builds every libFuzzer target of tests/fuzz with clang and runs each in turn for
# the given number of seconds (default 25), starting from its seed corpus. Fails
# when a target does not build or an input crashes, leaks or hangs one; such an
# input is kept as BUILD/artifacts/NAME-crash-* (leak-*, timeout-*, oom-*). Once the
# fault is fixed, the input belongs in tests/fuzz/corpus/NAME/, which every build
# replays.
#
# With --unit-tests it first builds the unit tests in the same way (every test
# that needs neither a network segment nor the package) and runs them, so that
# they run with AddressSanitizer and UndefinedBehaviorSanitizer.
#
# Usage: scripts/fuzz.sh [--unit-tests] [SECONDS_PER_TARGET]
#   RANVO_FUZZ_BUILD_DIR  the build folder (default build-fuzz); inputs the fuzzer
#                         found interesting collect in its corpus/NAME/ for the
#                         next run
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RANVO_FUZZ_BUILD_DIR:-$root/build-fuzz}
unit_tests=false
if [[ ${1:-} == --unit-tests ]]; then
    unit_tests=true
    shift
fi
seconds=${1:-25}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [--unit-tests] [SECONDS_PER_TARGET]" >&2; exit 2; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DRANVO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if $unit_tests; then
    cmake --build "$build" -j"$(nproc)" --target unit_tests
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 ctest --test-dir "$build" --output-on-failure -j"$(nproc)" \
        --timeout 300 -L 'protocol|cli|controls|dialogs|console|simulator|fuzz' -LE network
fi
cmake --build "$build" -j"$(nproc)" --target fuzz
mkdir -p "$build/artifacts"
status=0
summary=()
for seeds in "$root"/tests/fuzz/corpus/*/; do
    name=$(basename "$seeds")
    target=$build/tests/fuzz/fuzz_$name
    [[ -x $target ]] || { echo "no fuzz target for the corpus $seeds" >&2; exit 1; }
    mkdir -p "$build/corpus/$name"
    rm -f "$build/artifacts/$name-"*
    log=$build/artifacts/$name.log
    echo "fuzz_$name: ${seconds} s"
    # A datagram can be up to 9000 bytes (a jumbo frame); other inputs stay small.
    # A single input that takes longer than 10 s is reported as a hang.
    if "$target" -max_total_time="$seconds" -max_len=9000 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$name-" "$build/corpus/$name" "$seeds" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        status=1
        tail -n 60 "$log" >&2
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    summary+=("fuzz_$name: $result, ${runs:-?} inputs in $seconds s (log: $log)")
done
printf '%s\n' "${summary[@]}"
exit "$status"
