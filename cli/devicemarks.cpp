// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "devicemarks.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

// An address and the MAC that announced it, as one key.
quint64 addressAndMac(const DeviceAnnouncement &device)
{
    quint64 key = PackedAddress(device.address);
    for (const quint8 byte : device.mac)
        key = (key << 8) | byte;
    return key;
}

} // namespace

QList<DeviceMarks> MarkDevices(const QList<DeviceAnnouncement> &devices, const LocalNetworks &local)
{
    // The same device answering twice must not make its address look shared, so
    // each address-and-MAC pair is counted once.
    QHash<quint64, qsizetype> distinctIndex;
    QList<Ipv4Octets> distinctAddresses;
    for (const DeviceAnnouncement &device : devices) {
        const quint64 key = addressAndMac(device);
        if (!distinctIndex.contains(key)) {
            distinctIndex.insert(key, distinctAddresses.size());
            distinctAddresses.append(device.address);
        }
    }
    // Our own addresses are checked apart, so that the two kinds of conflict can be
    // told in words.
    const QList<bool> shared = AddressConflicts(distinctAddresses, LocalNetworks());

    QList<DeviceMarks> marks;
    marks.reserve(devices.size());
    for (const DeviceAnnouncement &device : devices) {
        marks.append({shared[distinctIndex.value(addressAndMac(device))], local.isOwnAddress(device.address),
                      local.reaches(device.address)});
    }
    return marks;
}

QStringList MarkNotes(const DeviceMarks &marks)
{
    QStringList notes;
    if (marks.sharedAddress)
        notes.append(u"address also used by another device"_s);
    if (marks.ownAddress)
        notes.append(u"address is this computer's own"_s);
    if (!marks.reachable)
        notes.append(u"not in this computer's networks"_s);
    return notes;
}

} // namespace Ranvo::Cli
