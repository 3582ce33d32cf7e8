// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "devicedatagrams.h"
#include "ipv4.h"

#include <QList>

class QNetworkInterface;

namespace Ranvo {

// This computer's IPv4 addresses and networks, as the interfaces that are up had
// them when the snapshot was taken. It tells whether a device's address clashes with
// one of ours, and whether the address lies in a network we can reach the device's
// web page in.
class LocalNetworks
{
public:
    struct Entry
    {
        quint32 address = 0;
        quint32 netmask = 0;
        bool loopback = false;
    };

    LocalNetworks() = default;
    explicit LocalNetworks(QList<Entry> entries);

    static LocalNetworks current();
    static LocalNetworks fromInterfaces(const QList<QNetworkInterface> &interfaces);

    // One of this computer's own addresses, loopback ones included.
    bool isOwnAddress(const Ipv4Octets &address) const;
    // Inside one of this computer's networks. Loopback networks do not count: a
    // browser on this computer never reaches a device through them.
    bool reaches(const Ipv4Octets &address) const;
    // The network address or the broadcast address of one of this computer's
    // networks (192.0.2.0 and 192.0.2.255 in 192.0.2.0/24). No device has one.
    // Networks of /31 and /32 have neither (a /31 link uses both of its addresses).
    bool isNetworkOrBroadcast(const Ipv4Octets &address) const;

    const QList<Entry> &entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
};

} // namespace Ranvo
