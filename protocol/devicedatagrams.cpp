// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "devicedatagrams.h"

namespace Ranvo {

namespace {

constexpr char Esc = '\x1B';

template<std::size_t N> std::array<quint8, N> octetsAt(QByteArrayView bytes, qsizetype offset)
{
    std::array<quint8, N> octets;
    for (std::size_t i = 0; i < N; ++i)
        octets[i] = static_cast<quint8>(bytes[offset + qsizetype(i)]);
    return octets;
}

// ESC tag ESC, the header shared by both commands.
DeviceCommand commandHeader(QByteArrayView tag, const MacAddress &mac, qsizetype reserve)
{
    DeviceCommand command;
    command.reserve(reserve);
    command.append(Esc).append(tag).append(Esc);
    command.append(reinterpret_cast<const char *>(mac.data()), qsizetype(mac.size()));
    return command;
}

} // namespace

std::optional<DeviceAnnouncement> ParseAnnouncement(QByteArrayView datagram)
{
    if (datagram.size() != AnnouncementSize)
        return std::nullopt;

    // The name ends at the first NUL; whatever follows it in the field is padding.
    QByteArrayView nameField = datagram.sliced(NameOffset, NameFieldSize);
    if (const qsizetype nul = nameField.indexOf('\0'); nul >= 0)
        nameField.truncate(nul);

    DeviceAnnouncement announcement;
    announcement.name = QString::fromLatin1(nameField);
    announcement.address = octetsAt<4>(datagram, AddressOffset);
    announcement.port = quint16(quint8(datagram[PortOffset]) | (quint8(datagram[PortOffset + 1]) << 8));
    announcement.mac = octetsAt<6>(datagram, MacOffset);
    return announcement;
}

QByteArray BuildAnnouncement(const DeviceAnnouncement &announcement, quint8 firstByte)
{
    // Zero-filled, so a name shorter than the field is NUL-terminated and padded.
    QByteArray datagram(AnnouncementSize, '\0');
    datagram[0] = char(firstByte);
    const QByteArray name = announcement.name.left(NameFieldSize).toLatin1();
    datagram.replace(NameOffset, name.size(), name);
    datagram.replace(AddressOffset, qsizetype(announcement.address.size()),
                     reinterpret_cast<const char *>(announcement.address.data()),
                     qsizetype(announcement.address.size()));
    datagram[PortOffset] = char(announcement.port & 0xFF);
    datagram[PortOffset + 1] = char(announcement.port >> 8);
    datagram.replace(MacOffset, qsizetype(announcement.mac.size()),
                     reinterpret_cast<const char *>(announcement.mac.data()), qsizetype(announcement.mac.size()));
    return datagram;
}

DeviceCommand BuildFactoryDefaultsCommand(const MacAddress &mac)
{
    return commandHeader(FactoryDefaultsTag, mac, 12);
}

DeviceCommand BuildSetAddressCommand(const MacAddress &mac, const Ipv4Octets &address)
{
    DeviceCommand command = commandHeader(SetAddressTag, mac, 16);
    command.append(reinterpret_cast<const char *>(address.data()), qsizetype(address.size()));
    return command;
}

Acknowledgement RecognizeAcknowledgement(QByteArrayView datagram)
{
    // Exact, case-sensitive comparison of all four bytes: a payload with a NUL in it
    // is shorter than four characters as text and matches neither tag.
    if (datagram.size() != AcknowledgementSize)
        return Acknowledgement::None;
    if (datagram == FactoryDefaultsTag)
        return Acknowledgement::FactoryDefaults;
    if (datagram == SetAddressTag)
        return Acknowledgement::SetAddress;
    return Acknowledgement::None;
}

bool IsAssignableAddress(const Ipv4Octets &address)
{
    return address != Ipv4Octets{} && address[0] != 255;
}

} // namespace Ranvo
