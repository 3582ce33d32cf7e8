// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "devicewatch.h"

#include <algorithm>

namespace Ranvo::Cli {

namespace {

// The announcement's own encoding names a device exactly: a decoded name is at most
// 21 Latin-1 characters without a NUL, so it encodes back to the same bytes.
QByteArray deviceKey(const DeviceAnnouncement &device)
{
    return BuildAnnouncement(device);
}

} // namespace

std::optional<WatchEvent> DeviceWatch::hear(const DeviceAnnouncement &device, const LocalNetworks &local)
{
    const QByteArray key = deviceKey(device);
    if (const auto present = m_present.find(key); present != m_present.end()) {
        present->heardThisRound = true;
        return std::nullopt;
    }
    m_present.insert(key, {device, m_nextSequence++});
    m_macsAt[PackedAddress(device.address)].append(device.mac);
    return WatchEvent{WatchEvent::Kind::Appeared, device, marksOf(device, local)};
}

QList<WatchEvent> DeviceWatch::endRound(const LocalNetworks &local)
{
    QList<const Present *> going;
    for (Present &present : m_present) {
        present.missedRounds = present.heardThisRound ? 0 : present.missedRounds + 1;
        present.heardThisRound = false;
        if (present.missedRounds >= m_goneAfterMissedRounds)
            going.append(&present);
    }
    std::sort(going.begin(), going.end(),
              [](const Present *a, const Present *b) { return a->sequence < b->sequence; });

    // Marks first, while all of them are still present, so that devices going
    // together still show the conflict they had.
    QList<WatchEvent> events;
    events.reserve(going.size());
    for (const Present *present : std::as_const(going))
        events.append({WatchEvent::Kind::Gone, present->device, marksOf(present->device, local)});

    for (const WatchEvent &event : std::as_const(events)) {
        const quint32 address = PackedAddress(event.device.address);
        QList<MacAddress> &macs = m_macsAt[address];
        macs.removeOne(event.device.mac);
        if (macs.isEmpty())
            m_macsAt.remove(address);
        m_present.remove(deviceKey(event.device));
    }
    if (!events.isEmpty())
        releaseUnusedCapacity();
    return events;
}

// A hash table keeps the buckets of its largest size; after a crowd of devices has
// come and gone a long watch would hold them for good.
void DeviceWatch::releaseUnusedCapacity()
{
    constexpr qsizetype SmallTable = 64;
    if (m_present.capacity() > SmallTable && m_present.size() * 4 < m_present.capacity())
        m_present.squeeze();
    if (m_macsAt.capacity() > SmallTable && m_macsAt.size() * 4 < m_macsAt.capacity())
        m_macsAt.squeeze();
}

DeviceMarks DeviceWatch::marksOf(const DeviceAnnouncement &device, const LocalNetworks &local) const
{
    const QList<MacAddress> macs = m_macsAt.value(PackedAddress(device.address));
    const bool shared = std::any_of(macs.begin(), macs.end(), [&device](const MacAddress &mac) {
        return mac != device.mac;
    });
    return {shared, local.isOwnAddress(device.address), local.reaches(device.address)};
}

} // namespace Ranvo::Cli
