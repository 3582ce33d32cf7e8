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
# Last, the same build, the tests that need no namespace and the Wayland test run in
# a clean Debian 13 root, and its package is built and installed there
# (scripts/debian13.sh). That build starts in the background, at the lowest
# priority, as soon as bootstrap has installed what it needs: it takes the processor
# time the other stages leave, mostly while the namespace tests wait on devices and
# time-outs, and the stage at the end waits for it, then runs its tests alone.
# RANVO_DEBIAN13=0 leaves it out.
#
# The run ends with a summary: each stage's result and time, and every skipped
# test or stage with its reason. Where CI=true, a skipped namespace test or a
# skipped Debian 13 stage fails the run: a machine that cannot make namespaces
# cannot show that the program works, nor one without root or Debian's archive
# that it still builds on Debian 13.
#
# Each stage is a function named stage_NAME, run in the order of `stages`. A stage
# that returns 77 was skipped, and leaves the reason in skip_reason.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${RANVO_BUILD_DIR:-$root/build-test}
jobs=$(nproc)

stages=(bootstrap format tests fuzz)
[[ ${RANVO_DEBIAN13:-1} == 0 ]] || stages+=(debian13)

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

# The Debian 13 build, started after bootstrap (start_debian13) in a work directory
# of this run's own; its output goes to a log that the stage shows.
debian13_job=''
debian13_log=$build/debian13.log
export RANVO_DEBIAN13_WORK=ranvo-test.$$

start_debian13() {
    mkdir -p "$(dirname "$debian13_log")"
    debian13_started=$SECONDS
    # A session of its own, so that all of it can be stopped if the run ends early.
    # Where the kernel groups processes by session to share the processors out, the
    # lowest priority holds for the session's group as a whole, not only inside it.
    # shellcheck disable=SC2016
    setsid bash -c 'echo 19 2>/dev/null >/proc/self/autogroup
                    exec nice -n 19 "$1" build' debian13 "$root/scripts/debian13.sh" >"$debian13_log" 2>&1 &
    debian13_job=$!
    echo "Debian 13 build started in the background (log: $debian13_log)"
}

stop_debian13() {
    if [[ -n $debian13_job ]] && kill -0 "$debian13_job" 2>/dev/null; then
        kill -TERM -- "-$debian13_job" 2>/dev/null || true
        wait "$debian13_job" 2>/dev/null || true
    fi
    [[ -z $debian13_job ]] || "$root/scripts/debian13.sh" clean || true
}

# The same build, the tests that need no namespace, and the package, in a clean
# Debian 13 root.
stage_debian13() {
    [[ -n $debian13_job ]] || start_debian13
    local status=0
    wait "$debian13_job" || status=$?
    debian13_job=''
    cat "$debian13_log"
    stage_note="its build, begun in the background, ended $((SECONDS - debian13_started)) s after it began"
    if [[ $status -eq 0 ]]; then
        "$root/scripts/debian13.sh" check || status=$?
    elif [[ $status -eq 77 ]]; then
        skip_reason=$(sed -nE 's/^.*: skipped: //p' "$debian13_log" | tail -n 1)
    fi
    return "$status"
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

# The summary's line for a stage that ended with STATUS after SECONDS, and whether
# the run may still pass. A skipped stage (77) gives its REASON; where CI=true it
# fails the run. A NOTE of the stage's own follows its time.
stage_result() {
    local stage=$1 status=$2 seconds=$3 reason=$4 note=${5:+ ($5)}
    if [[ $status -eq 0 ]]; then
        echo "$stage: passed in $seconds s$note"
    elif [[ $status -eq 77 ]]; then
        if [[ ${CI:-} == true ]]; then
            echo "$stage: FAILED: skipped, and CI=true: ${reason:-no reason given}"
            return 1
        fi
        echo "$stage: skipped: ${reason:-no reason given}"
    else
        echo "$stage: FAILED after $seconds s$note"
        return 1
    fi
}

main() {
    local results=() status=0 stage started stage_status line
    # Stopped or interrupted, the run stops the background build as well.
    trap stop_debian13 EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    for stage in "${stages[@]}"; do
        started=$SECONDS
        echo "==== $stage"
        stage_status=0
        skip_reason='' stage_note=''
        "stage_$stage" || stage_status=$?
        if line=$(stage_result "$stage" "$stage_status" "$((SECONDS - started))" "$skip_reason" "$stage_note"); then
            results+=("$line")
        else
            status=1
            results+=("$line")
            break
        fi
        if [[ $stage == bootstrap && " ${stages[*]} " == *" debian13 "* ]]; then
            start_debian13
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
