// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "devicedatagrams.h"
#include "localnetworks.h"

#include <QList>
#include <QStringList>

// What ranvo-setup marks about a listed device's address. A rack of new appliances
// all answer with the same factory address, and a device outside this computer's
// networks cannot be reached at its web page: both are what an integrator must see.
namespace Ranvo::Cli {

struct DeviceMarks
{
    bool sharedAddress = false; // another device (another MAC) listed with the same address
    bool ownAddress = false;    // one of this computer's addresses
    bool reachable = false;     // inside one of this computer's networks

    bool conflict() const { return sharedAddress || ownAddress; }

    friend bool operator==(const DeviceMarks &, const DeviceMarks &) = default;
};

// One entry per device, in the same order. A device heard twice (same MAC, same
// address) is one device and no conflict with itself.
QList<DeviceMarks> MarkDevices(const QList<DeviceAnnouncement> &devices, const LocalNetworks &local);

// The marks in words for a person, empty when there is nothing to say.
QStringList MarkNotes(const DeviceMarks &marks);

} // namespace Ranvo::Cli
