#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# shellcheck disable=SC2016 # the inner shells expand their own arguments
# Checks scripts/netns/netns-guard.sh, the shell side of the rule that only the
# harness's namespaces may be broadcast from: yes here, no in the machine's own
# namespace, no without the harness's variable, no when it cannot tell. Then that
# each guarded entry point refuses without the variable. Runs through
# run-in-netns.sh: the machine's namespace is only entered to ask the question, and
# the entry points are started in this private namespace, so even a broken guard
# sends nothing beyond it.
#
# Usage: run-in-netns.sh check-netns-guard.sh [PROGRAM...]
#   PROGRAM: a bench program that must refuse to start outside the test network.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
guard=$root/scripts/netns/netns-guard.sh
# shellcheck source=scripts/netns/netns-guard.sh
source "$guard"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() {
    echo "PASS: $*"
}

# expect_refusal NAME COMMAND...: COMMAND must exit 2 and say why on stderr.
expect_refusal() {
    local name=$1 status=0 errors
    shift
    errors=$("$@" 2>&1 >/dev/null) || status=$?
    if [[ $status -eq 2 && $errors == *"refusing to run"* ]]; then
        pass "$name refuses"
    else
        fail "$name: exit code $status, stderr: $errors"
    fi
}

[[ -n ${RANVO_TEST_NETNS:-} && -n ${RANVO_DEVICE_NETNS:-} ]] ||
    { echo "SKIP: run me through scripts/netns/run-in-netns.sh" >&2; exit 77; }
initial=$(ranvo_initial_netns_file) || { echo "FAIL: the machine's namespace cannot be read" >&2; exit 1; }

# check NAME EXPECTED COMMAND...: COMMAND must succeed (EXPECTED yes) or fail (no).
check() {
    local name=$1 expected=$2 actual=no
    shift 2
    "$@" && actual=yes
    if [[ $actual == "$expected" ]]; then
        pass "$name: $actual"
    else
        fail "$name: $actual, expected $expected"
    fi
}

# Here, in the harness's program namespace.
check "this namespace is private" yes ranvo_netns_is_private
check "accepted here" yes bash -c 'source "$1"; ranvo_require_test_netns probe' _ "$guard"
check "the device namespace, by its name, is private" yes \
    ranvo_netns_is_private "/var/run/netns/$RANVO_DEVICE_NETNS"

# The machine's own namespace, by its file and from inside it.
check "the machine's namespace file is private" no ranvo_netns_is_private "$initial"
check "a shell in the machine's namespace takes it for private" no \
    nsenter --net="$initial" -- bash -c 'source "$1"; ranvo_netns_is_private' _ "$guard"
expect_refusal "the machine's namespace with RANVO_TEST_NETNS set" \
    nsenter --net="$initial" -- env RANVO_TEST_NETNS=1 bash -c 'source "$1"; ranvo_require_test_netns probe' _ "$guard"

# Here, but without the harness's variable.
expect_refusal "this namespace without RANVO_TEST_NETNS" \
    env -u RANVO_TEST_NETNS bash -c 'source "$1"; ranvo_require_test_netns probe' _ "$guard"

# Not able to tell counts as no.
check "a missing file is private" no ranvo_netns_is_private /nonexistent/ns/net
check "private for a user who cannot read the machine's namespace" no \
    setpriv --reuid=65534 --regid=65534 --clear-groups -- bash -c 'source "$1"; ranvo_netns_is_private' _ "$guard"

# The entry points, started here without the variable.
expect_refusal "bench/burst-rounds.sh" env -u RANVO_TEST_NETNS "$root/bench/burst-rounds.sh" /nonexistent
expect_refusal "scripts/screenshots.sh --capture" \
    env -u RANVO_TEST_NETNS "$root/scripts/screenshots.sh" --capture /nonexistent /nonexistent/RanvoDiscover
expect_refusal "scripts/demo-segment.sh inside" \
    env -u RANVO_TEST_NETNS "$root/scripts/demo-segment.sh" /bin/true -- /bin/true
for program in "$@"; do
    expect_refusal "$(basename "$program")" env -u RANVO_TEST_NETNS "$program"
done

[[ $failures -eq 0 ]] || { echo "$failures failed" >&2; exit 1; }
