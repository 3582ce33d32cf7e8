// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

// Byte layouts of the datagrams that Ranvo devices speak on UDP port 9100.
// Pure values in, pure values out: no sockets, no Qt event loop.
namespace Ranvo {

inline constexpr quint16 DevicePort = 9100;

using MacAddress = std::array<quint8, 6>;
using Ipv4Octets = std::array<quint8, 4>;

// A command datagram as it goes on the wire (12 or 16 bytes).
using DeviceCommand = QByteArray;

// ESC "HELLO" ESC: every device on the segment answers with an announcement.
inline constexpr std::array<char, 7> DiscoveryRequest{'\x1B', 'H', 'E', 'L', 'L', 'O', '\x1B'};

inline constexpr qsizetype AnnouncementSize = 34;
inline constexpr qsizetype AcknowledgementSize = 4;
inline constexpr qsizetype NameFieldSize = 21;

// Where the fields of an announcement sit. Byte 0 is the device's own business.
inline constexpr qsizetype NameOffset = 1;
inline constexpr qsizetype AddressOffset = 22;
inline constexpr qsizetype PortOffset = 26; // little-endian
inline constexpr qsizetype MacOffset = 28;

// A command's tag, which is also the whole of the device's acknowledgement.
inline constexpr QByteArrayView FactoryDefaultsTag("FACT");
inline constexpr QByteArrayView SetAddressTag("IP  ");

struct DeviceAnnouncement
{
    QString name;         // 0 to 21 Latin-1 characters
    Ipv4Octets address{}; // first octet first
    quint16 port = 0;     // TCP port of the device's web page
    MacAddress mac{};

    friend bool operator==(const DeviceAnnouncement &, const DeviceAnnouncement &) = default;
};

enum class Acknowledgement {
    None,
    FactoryDefaults, // "FACT"
    SetAddress,      // "IP  "
};

// Every 34-byte payload decodes; any other length is not an announcement.
std::optional<DeviceAnnouncement> ParseAnnouncement(QByteArrayView datagram);

// The announcement a device sends, as the simulator and the tests play it. The name
// goes in as Latin-1, NUL-padded, cut at 21 characters.
QByteArray BuildAnnouncement(const DeviceAnnouncement &announcement, quint8 firstByte = 0);

DeviceCommand BuildFactoryDefaultsCommand(const MacAddress &mac);
DeviceCommand BuildSetAddressCommand(const MacAddress &mac, const Ipv4Octets &address);

Acknowledgement RecognizeAcknowledgement(QByteArrayView datagram);

// An address a device can be given: anything but 0.0.0.0 and the addresses whose
// first octet is 255. Nothing else is refused.
bool IsAssignableAddress(const Ipv4Octets &address);

} // namespace Ranvo
