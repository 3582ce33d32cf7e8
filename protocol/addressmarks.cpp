// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "addressmarks.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace Ranvo {

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("AddressMarks", text);
}

} // namespace

bool SharesAddress(const Ipv4Octets &address, const MacAddress &mac, const DeviceAnnouncement &other)
{
    return other.address == address && other.mac != mac;
}

AddressMarks MarkAddress(const Ipv4Octets &address, bool anotherDeviceThere, const LocalNetworks &local)
{
    const bool edge = local.isNetworkOrBroadcast(address);
    return {anotherDeviceThere, local.isOwnAddress(address), local.reaches(address) && !edge, edge};
}

QList<AddressMarks> MarkDevices(const QList<DeviceAnnouncement> &devices, const LocalNetworks &local)
{
    // The MACs heard at each address; two of them make every device there shared.
    QHash<quint32, QSet<quint64>> macsAt;
    for (const DeviceAnnouncement &device : devices) {
        quint64 mac = 0;
        for (const quint8 byte : device.mac)
            mac = (mac << 8) | byte;
        macsAt[PackedAddress(device.address)].insert(mac);
    }
    QList<AddressMarks> marks;
    marks.reserve(devices.size());
    for (const DeviceAnnouncement &device : devices)
        marks.append(MarkAddress(device.address, macsAt.value(PackedAddress(device.address)).size() > 1, local));
    return marks;
}

QString OwnAddressNote()
{
    return translated("Address also used by this computer");
}

QString SharedAddressNote()
{
    return translated("Address also used by another device");
}

QString SharedAddressNote(const QString &who)
{
    return translated("Address also used by %1").arg(who);
}

QString SharedAddressNote(int others)
{
    return translated("Address also used by %1 other listed devices").arg(others);
}

QString NetworkOrBroadcastNote()
{
    return translated("Network or broadcast address of this computer's network: no device's address");
}

QString UnreachableNote()
{
    return translated("Not in this computer's networks");
}

QStringList MarkNotes(const AddressMarks &marks)
{
    QStringList notes;
    if (marks.ownAddress)
        notes.append(OwnAddressNote());
    if (marks.sharedAddress)
        notes.append(SharedAddressNote());
    if (marks.networkOrBroadcast)
        notes.append(NetworkOrBroadcastNote());
    else if (!marks.reachable)
        notes.append(UnreachableNote());
    return notes;
}

} // namespace Ranvo
