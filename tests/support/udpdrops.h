// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QtGlobal>

// Datagrams the kernel dropped, for want of buffer room, on the UDP sockets bound to
// this local port in the test's network namespace (Linux: /proc/net/udp). They never
// reach the program, so a test that counts what the program listed or dropped adds
// them to see that every datagram sent is accounted for. 0 where it cannot be read.
qint64 KernelUdpDrops(quint16 localPort);
