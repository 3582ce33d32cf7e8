# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# Sourced by every script that lets something broadcast or change links: it may
# only do so inside the private network namespaces scripts/netns/run-in-netns.sh
# makes. The harness's variable alone proves nothing (it is inherited, exported by
# hand, left behind in a shell), so the namespace the script really is in is
# compared with the one the machine started in. The same rule as the C++ check in
# tests/support/testnetwork.cpp.

# Prints the file that names the machine's initial network namespace: process 1's,
# or, where process 1 is closed even to root (a sandbox's init), that of kthreadd,
# process 2 when it is a kernel thread (kernel threads never leave the namespace the
# machine started in). Fails when neither can be read.
ranvo_initial_netns_file() {
    if stat -L /proc/1/ns/net >/dev/null 2>&1; then
        echo /proc/1/ns/net
        return 0
    fi
    local stat_line flags
    stat_line=$(cat /proc/2/stat 2>/dev/null) || return 1
    # The flags are the sixth field after the name, which may hold spaces and ')'.
    read -r _ _ _ _ _ _ flags _ <<<"${stat_line##*)}"
    [[ $flags =~ ^[0-9]+$ ]] && ((flags & 0x00200000)) || return 1 # PF_KTHREAD
    stat -L /proc/2/ns/net >/dev/null 2>&1 || return 1
    echo /proc/2/ns/net
}

# ranvo_netns_is_private [NSFILE]: true when NSFILE (by default this shell's own,
# /proc/self/ns/net) names a network namespace other than the machine's initial
# one. Anything unreadable counts as the machine's own namespace.
# shellcheck disable=SC2120 # the scripts that source this pass NSFILE
ranvo_netns_is_private() {
    local own=${1:-/proc/self/ns/net} initial mine theirs
    initial=$(ranvo_initial_netns_file) || return 1
    # A namespace is told by the device and inode of its nsfs file; stat follows
    # the /proc links and reads the bind mounts under /var/run/netns too.
    mine=$(stat -L -c '%d:%i' "$own" 2>/dev/null) || return 1
    theirs=$(stat -L -c '%d:%i' "$initial" 2>/dev/null) || return 1
    [[ -n $mine && -n $theirs && $mine != "$theirs" ]]
}

# ranvo_require_test_netns WHO [RUN_INSTEAD]: returns when this shell runs inside the
# harness's namespaces (RANVO_TEST_NETNS set, and a namespace of its own); otherwise
# says so and exits with code 2.
ranvo_require_test_netns() {
    local who=$1 instead=${2:-scripts/netns/run-in-netns.sh}
    if [[ -n ${RANVO_TEST_NETNS:-} ]] && ranvo_netns_is_private; then
        return 0
    fi
    echo "$who: refusing to run: this is not a private test network namespace (RANVO_TEST_NETNS is" \
        "unset, or this shell shares the machine's own network namespace), so what it sends would reach" \
        "a real network. Run it through $instead." >&2
    exit 2
}
