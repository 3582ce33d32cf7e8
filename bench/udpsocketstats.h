// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <cstdint>
#include <optional>

// What the kernel says about one UDP socket of this process (Linux only): how many
// datagrams it dropped for want of buffer room, the buffer it granted, and how much
// of it waiting datagrams take.
struct UdpSocketStats
{
    std::int64_t drops = 0;
    std::int64_t receiveBuffer = 0;
    std::int64_t queuedBytes = 0; // taken by datagrams waiting to be read
};

std::optional<UdpSocketStats> udpSocketStats(int descriptor);

// The stats of this process's IPv4 UDP socket bound to `port`, found among its open
// descriptors: the program keeps its socket to itself.
std::optional<UdpSocketStats> udpSocketStatsForPort(std::uint16_t port);
