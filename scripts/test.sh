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
#
# The run ends with a summary: each stage's result and time, and every skipped
# test with its reason. Where CI=true, a skipped namespace test fails the run: a
# machine that cannot make namespaces cannot show that the program works.
#
# Each stage is a function named stage_NAME, run in the order of `stages`.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${RANVO_BUILD_DIR:-$root/build-test}
jobs=$(nproc)

stages=(bootstrap format tests fuzz)
[[ ${RANVO_DEBIAN13:-0} == 1 ]] && stages+=(debian13)

stage_bootstrap() {
    "$root/scripts/bootstrap.sh" test
}

stage_format() {
    "$root/scripts/check-format.sh"
}

# Line tables are enough for a failure's stack, and the build is a fifth quicker
# without the rest of the debug information.
stage_tests() {
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DRANVO_WARNINGS_AS_ERRORS=ON -DRANVO_BUILD_TESTS=ON
    cmake --build "$build" -j"$jobs"
    local status=0
    rm -f "$build/test-results.xml"
    ctest --test-dir "$build" --output-on-failure -j"$((2 * jobs))" --timeout 300 \
        --output-junit "$build/test-results.xml" || status=$?
    note_skipped "$build/test-results.xml" "$(network_tests "$build")" || status=1
    return "$status"
}

stage_fuzz() {
    RANVO_FUZZ_BUILD_DIR=$build-fuzz "$root/scripts/fuzz.sh" --unit-tests "${RANVO_FUZZ_SECONDS:-25}"
}

# The same build, the tests that need no namespace, and the package, in a clean
# Debian 13 root. Asked for with RANVO_DEBIAN13=1 until it has been shown to pass
# within the run's time on a fresh machine.
stage_debian13() {
    "$root/scripts/debian13.sh"
}

# The names of the tests that run in network namespaces, one a line.
network_tests() {
    ctest --test-dir "$1" -N -L network | sed -nE 's/^ *Test +#[0-9]+: +([^ ]+).*$/\1/p'
}

skipped=()
# Collects every skipped test of a CTest JUnit file with the reason it gave (its
# "SKIP: ..." line); fails where CI=true and one of them is a namespace test.
note_skipped() {
    local results=$1 network=$2 name='' line reason ci_failure=false
    [[ -f $results ]] || return 0
    local -A skips=()
    while IFS= read -r line; do
        if [[ $line =~ \<testcase\ name=\"([^\"]*)\" ]]; then
            name=${BASH_REMATCH[1]}
        elif [[ $line == *'<skipped '* && -n $name ]]; then
            skips[$name]="no reason given"
        elif [[ -n $name && -n ${skips[$name]:-} && $line =~ SKIP:\ (.*)$ ]]; then
            reason=${BASH_REMATCH[1]%</system-out>}
            reason=${reason//&apos;/\'}
            reason=${reason//&quot;/\"}
            reason=${reason//&lt;/<}
            reason=${reason//&gt;/>}
            reason=${reason//&amp;/\&}
            skips[$name]=$reason
        fi
    done <"$results"
    for name in "${!skips[@]}"; do
        local kind=""
        if grep -qxF -- "$name" <<<"$network"; then
            kind=" [namespace test]"
            [[ ${CI:-} == true ]] && ci_failure=true
        fi
        skipped+=("$name$kind: ${skips[$name]}")
    done
    if $ci_failure; then
        echo "CI=true: namespace tests were skipped, so this run cannot pass." >&2
        return 1
    fi
}

main() {
    local results=() status=0 stage started
    for stage in "${stages[@]}"; do
        started=$SECONDS
        echo "==== $stage"
        if "stage_$stage"; then
            results+=("$stage: passed in $((SECONDS - started)) s")
        else
            status=1
            results+=("$stage: FAILED after $((SECONDS - started)) s")
            break
        fi
    done

    echo "==== summary"
    printf '%s\n' "${results[@]}"
    if [[ ${#skipped[@]} -gt 0 ]]; then
        echo "Skipped tests (${#skipped[@]}), each with its reason:"
        printf '%s\n' "${skipped[@]}" | sort | sed 's/^/  /'
        if [[ ${CI:-} != true && ${skipped[*]} == *'[namespace test]'* ]]; then
            echo "Namespace tests run as root, where network namespaces can be made (not in a chroot"
            echo "or an unprivileged container); with CI=true their skipping fails the run."
        fi
    fi
    return "$status"
}

# Sourced (by its test), it only defines the functions.
[[ ${BASH_SOURCE[0]} == "$0" ]] || return 0
main
