// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "udpsocketstats.h"

#include <dirent.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>

std::optional<UdpSocketStats> udpSocketStats(int descriptor)
{
    std::uint32_t memory[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof memory;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_MEMINFO, memory, &length) != 0)
        return std::nullopt;
    return UdpSocketStats{memory[SK_MEMINFO_DROPS], memory[SK_MEMINFO_RCVBUF], memory[SK_MEMINFO_RMEM_ALLOC]};
}

std::optional<UdpSocketStats> udpSocketStatsForPort(std::uint16_t port)
{
    DIR *descriptors = ::opendir("/proc/self/fd");
    if (!descriptors)
        return std::nullopt;
    std::optional<UdpSocketStats> stats;
    while (const dirent *entry = ::readdir(descriptors)) {
        const int descriptor = std::atoi(entry->d_name);
        struct stat status;
        if (entry->d_name[0] == '.' || ::fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode))
            continue;
        int type = 0;
        socklen_t typeLength = sizeof type;
        sockaddr_in address{};
        socklen_t addressLength = sizeof address;
        if (::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_DGRAM
            && ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&address), &addressLength) == 0
            && address.sin_family == AF_INET && ntohs(address.sin_port) == port) {
            stats = udpSocketStats(descriptor);
            break;
        }
    }
    ::closedir(descriptors);
    return stats;
}
