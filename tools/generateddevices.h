// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "protocol/devicedatagrams.h"

#include <QList>

// Devices the simulator makes up by number rather than from a --device argument.
// Their MACs are locally administered, each kind from a block of its own, so they can
// never be mistaken for real appliances and no two kinds share a MAC whichever
// options a test combines.
namespace Ranvo::Simulator {

inline constexpr int MaxGeneratedDevices = 0xFFFF;
inline constexpr int MaxBurst = 1000000;
inline constexpr int MaxRackSize = 999;

// The first MAC of the rack devices when a --rack gives none.
inline constexpr MacAddress RackMacBase{0x02, 0x52, 0x03, 0x00, 0x00, 0x01};
inline constexpr MacAddress LargestMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// --count: "Ranvo-0001".., announced at 198.51.100.1 onwards, port 80.
DeviceAnnouncement GeneratedDevice(int number);

// The extra answers of a --burst and the announcements of a flood: "Burst-0000001"..
// and "Flood-0000001".., from one half each of the benchmarking range 198.18.0.0/15.
DeviceAnnouncement BurstDevice(int number);
DeviceAnnouncement FloodDevice(int number);

// A rack as it comes out of its boxes: `count` devices "Rack-01".. that share one
// factory address, port 80, with consecutive MACs from `firstMac` on. Empty when
// the MACs would run past FF:FF:FF:FF:FF:FF.
QList<DeviceAnnouncement> RackDevices(int count, const Ipv4Octets &address, const MacAddress &firstMac);

// A MAC read as the 48-bit number it is, and back.
quint64 MacNumber(const MacAddress &mac);
MacAddress MacFromNumber(quint64 number);

} // namespace Ranvo::Simulator
