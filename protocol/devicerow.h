// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "devicedatagrams.h"

#include <QString>

#include <optional>

// The three texts with which a device is listed. The list on screen is the only
// record of a device, so commands read these texts back to address it.
namespace Ranvo {

struct DeviceRow
{
    QString name;     // as announced
    QString location; // "192.168.1.20:80": address and web port
    QString mac;      // "00:0A:FF:10:02:9C"

    friend bool operator==(const DeviceRow &, const DeviceRow &) = default;
};

DeviceRow DeviceRowFromAnnouncement(const DeviceAnnouncement &announcement);

QString AddressText(const Ipv4Octets &address);
QString MacText(const MacAddress &mac);

// Reads a MAC back from the list's text. Each byte is the hex pair at its usual place
// ("00:0A:..."); a place that holds no valid hex number gives 0, so an empty row
// yields the all-zero MAC.
MacAddress MacFromText(QStringView text);

// A MAC that a person typed or a switch console or spreadsheet wrote, in any case:
// six hex pairs all joined by ':' or all by '-' ("00:0A:FF:10:02:9C"), three groups
// of four hex digits joined by dots ("000A.FF10.029C") or twelve hex digits
// ("000AFF10029C"). Strict on purpose, unlike MacFromText: every digit in its place
// and nothing around it, as a command is taken by the device whose MAC it names and
// a guessed byte could reach the wrong one.
std::optional<MacAddress> ParseMac(QStringView text);

// Why a MAC names no single device, so that no command may be sent to it: every
// device that listens for that group, or every device at all, would take it.
enum class MacRefusal {
    None,      // one device's address
    AllZero,   // 00:00:00:00:00:00
    Broadcast, // FF:FF:FF:FF:FF:FF
    Group,     // the group bit (the lowest bit of the first byte) is set, e.g. 01:00:5E:00:00:01
};

MacRefusal DeviceMacRefusal(const MacAddress &mac);
// Why, in a few words for a message; empty for None.
QString MacRefusalReason(MacRefusal refusal);

// The address in a row's location text, written as DeviceRowFromAnnouncement writes
// it ("192.168.1.20:80"). Any other text, an empty row's among them, has none.
std::optional<Ipv4Octets> AddressFromLocation(QStringView location);

} // namespace Ranvo
