// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "devicedatagrams.h"
#include "localnetworks.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the window and ranvo-setup mark about a listed device's address, and the
// words for it. A rack of new appliances all answer with the same factory address,
// and a device outside this computer's networks cannot be reached at its web page:
// both are what an integrator must see, and must be true.
namespace Ranvo {

struct AddressMarks
{
    // Another device, one with another MAC, heard at the same address. The same
    // device heard twice (it answers twice, or through two cards) is no conflict.
    bool sharedAddress = false;
    bool ownAddress = false; // one of this computer's addresses, loopback ones included
    // Inside one of this computer's networks (loopback ones do not count), and not
    // that network's own address or its broadcast address, which no device has.
    bool reachable = false;
    bool networkOrBroadcast = false; // of one of this computer's networks

    bool conflict() const { return sharedAddress || ownAddress; }

    friend bool operator==(const AddressMarks &, const AddressMarks &) = default;
};

// The rule behind sharedAddress: `other` shares `address` with the device of `mac`
// when it announces that address and is another device, one with another MAC.
bool SharesAddress(const Ipv4Octets &address, const MacAddress &mac, const DeviceAnnouncement &other);

// The marks of one address; whether another device shares it is the caller's count.
AddressMarks MarkAddress(const Ipv4Octets &address, bool anotherDeviceThere, const LocalNetworks &local);

// The marks of each device of a list, judged among the devices of that list.
QList<AddressMarks> MarkDevices(const QList<DeviceAnnouncement> &devices, const LocalNetworks &local);

// The words, one note each, in the order MarkNotes gives them.
QString OwnAddressNote();                      // "Address also used by this computer"
QString SharedAddressNote();                   // "Address also used by another device"
QString SharedAddressNote(const QString &who); // "Address also used by NAME (MAC)"
QString SharedAddressNote(int others);         // "Address also used by 5 other listed devices"
QString NetworkOrBroadcastNote();
QString UnreachableNote();

// The marks in words, empty when there is nothing to say.
QStringList MarkNotes(const AddressMarks &marks);

} // namespace Ranvo
