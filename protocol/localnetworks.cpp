// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "localnetworks.h"

#include <QNetworkInterface>

namespace Ranvo {

LocalNetworks::LocalNetworks(QList<Entry> entries)
    : m_entries(std::move(entries))
{
}

LocalNetworks LocalNetworks::current()
{
    return fromInterfaces(QNetworkInterface::allInterfaces());
}

LocalNetworks LocalNetworks::fromInterfaces(const QList<QNetworkInterface> &interfaces)
{
    QList<Entry> entries;
    for (const QNetworkInterface &interface : interfaces) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        const bool loopback = interface.flags().testFlag(QNetworkInterface::IsLoopBack);
        const QList<QNetworkAddressEntry> addressEntries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : addressEntries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            entries.append({entry.ip().toIPv4Address(), entry.netmask().toIPv4Address(), loopback});
        }
    }
    return LocalNetworks(std::move(entries));
}

bool LocalNetworks::isOwnAddress(const Ipv4Octets &address) const
{
    const quint32 packed = PackedAddress(address);
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [packed](const Entry &entry) { return entry.address == packed; });
}

bool LocalNetworks::reaches(const Ipv4Octets &address) const
{
    const quint32 packed = PackedAddress(address);
    return std::any_of(m_entries.begin(), m_entries.end(), [packed](const Entry &entry) {
        return !entry.loopback && (packed & entry.netmask) == (entry.address & entry.netmask);
    });
}

bool LocalNetworks::isNetworkOrBroadcast(const Ipv4Octets &address) const
{
    const quint32 packed = PackedAddress(address);
    return std::any_of(m_entries.begin(), m_entries.end(), [packed](const Entry &entry) {
        constexpr quint32 SmallestHostPart = 3; // a /30: network, two hosts, broadcast
        const quint32 hostPart = ~entry.netmask;
        if (entry.loopback || hostPart < SmallestHostPart
            || (packed & entry.netmask) != (entry.address & entry.netmask))
            return false;
        return (packed & hostPart) == 0 || (packed & hostPart) == hostPart;
    });
}

} // namespace Ranvo
