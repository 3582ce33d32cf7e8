// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <string>

// Whether a test, a benchmark or a tool may broadcast or change links here: only
// inside the private network namespaces that scripts/netns/run-in-netns.sh makes. A
// broadcast from the machine's own namespace would reach a real network, and a link
// set down there would cut the machine off.
//
// The harness's variable alone proves nothing (it is inherited, exported by hand,
// left behind in a shell), so the namespace this process really is in is compared
// with the one the machine started in. Plain C++ without Qt, so that the bench
// programs share it. Linux only; elsewhere the answer is always no.
namespace Ranvo::TestNetwork {

// The file that names the machine's initial network namespace: process 1's, or,
// where process 1 is closed even to root (a sandbox's init), that of kthreadd
// (process 2 when it is a kernel thread): kernel threads never leave the namespace
// the machine started in. Empty when neither can be read. `proc` is where procfs
// is mounted.
std::string initialNetworkNamespaceFile(const std::string &proc = "/proc");

// True when the namespace file `own` (by default this process's) names a network
// namespace other than `initial`. Anything missing or unreadable, on either side,
// counts as the machine's own namespace.
bool isPrivateNetworkNamespace(const std::string &own = "/proc/self/ns/net",
                               const std::string &initial = initialNetworkNamespaceFile());

// RANVO_TEST_NETNS is set, as the harness sets it, and this process really is in a
// network namespace other than the machine's initial one.
bool inTestNetwork();

// What a program prints when it refuses to run outside the test network.
std::string refusalText(const std::string &program, const std::string &runInstead);

} // namespace Ranvo::TestNetwork
