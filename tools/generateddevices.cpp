// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "generateddevices.h"

#include "protocol/addressmarks.h"
#include "protocol/localnetworks.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Ranvo::Simulator {

namespace {

// In documentation and benchmarking ranges, so that no real machine has them.
constexpr quint32 GeneratedAddressBase = (198u << 24) | (51u << 16) | (100u << 8);
constexpr quint32 BurstAddressBase = (198u << 24) | (18u << 16);
constexpr quint32 FloodAddressBase = (198u << 24) | (19u << 16);
constexpr quint8 BurstMacBlock = 0x01;
constexpr quint8 FloodMacBlock = 0x02;

// Burst and flood devices: a 24-bit number in the MAC, the low 16 bits in the address.
DeviceAnnouncement numberedDevice(QStringView prefix, quint32 addressBase, quint8 macBlock, int number)
{
    return {prefix + QString::number(number).rightJustified(7, u'0'),
            UnpackedAddress(addressBase + (quint32(number) & 0xFFFF)), 80,
            MacAddress{0x02, 0x52, macBlock, quint8(number >> 16), quint8(number >> 8), quint8(number)}};
}

} // namespace

DeviceAnnouncement GeneratedDevice(int number)
{
    return {u"Ranvo-"_s + QString::number(number).rightJustified(4, u'0'),
            UnpackedAddress(GeneratedAddressBase + quint32(number)), 80,
            MacAddress{0x02, 0x52, 0x00, 0x00, quint8(number >> 8), quint8(number)}};
}

DeviceAnnouncement BurstDevice(int number)
{
    return numberedDevice(u"Burst-", BurstAddressBase, BurstMacBlock, number);
}

DeviceAnnouncement FloodDevice(int number)
{
    return numberedDevice(u"Flood-", FloodAddressBase, FloodMacBlock, number);
}

QList<DeviceAnnouncement> RackDevices(int count, const Ipv4Octets &address, const MacAddress &firstMac)
{
    const quint64 first = MacNumber(firstMac);
    if (count <= 0 || MacNumber(LargestMac) - first < quint64(count - 1))
        return {};
    // Two digits at least, as the labels on a rack read; more only for a big rack.
    const int width = std::max<qsizetype>(2, QString::number(count).size());
    QList<DeviceAnnouncement> devices;
    devices.reserve(count);
    for (int i = 0; i < count; ++i) {
        devices.append({u"Rack-"_s + QString::number(i + 1).rightJustified(width, u'0'), address, 80,
                        MacFromNumber(first + quint64(i))});
    }
    return devices;
}

quint64 MacNumber(const MacAddress &mac)
{
    return PackedMac(mac);
}

MacAddress MacFromNumber(quint64 number)
{
    MacAddress mac{};
    for (std::size_t i = mac.size(); i-- > 0; number >>= 8)
        mac[i] = quint8(number);
    return mac;
}

} // namespace Ranvo::Simulator
