// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "addressmarks.h"

#include <QCoreApplication>
#include <QHash>
#include <QHashSeed>

#include <algorithm>
#include <utility>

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

bool SharesMac(const Ipv4Octets &address, const MacAddress &mac, const DeviceAnnouncement &other)
{
    return other.mac == mac && other.address != address;
}

std::optional<DeviceAnnouncement> AddressSharer(const Ipv4Octets &address, const MacAddress &mac,
                                                const QList<DeviceAnnouncement> &devices)
{
    const auto sharer = std::find_if(devices.cbegin(), devices.cend(), [&](const DeviceAnnouncement &other) {
        return SharesAddress(address, mac, other);
    });
    return sharer == devices.cend() ? std::nullopt : std::optional(*sharer);
}

AddressMarks MarkAddress(const Ipv4Octets &address, bool anotherDeviceThere, const LocalNetworks &local)
{
    const bool edge = local.isNetworkOrBroadcast(address);
    return {anotherDeviceThere, local.isOwnAddress(address), local.reaches(address) && !edge, edge, false};
}

namespace {

quint64 packedKey(const Ipv4Octets &address)
{
    return PackedAddress(address);
}

quint64 packedKey(const MacAddress &mac)
{
    return PackedMac(mac);
}

constexpr qsizetype InitialSlots = 16;
constexpr int GroupBits = 3;
constexpr quint64 GroupSize = 1u << GroupBits;

// A group of neighbouring keys (a rack numbered in a row, as many are) gets
// neighbouring slots, so that counting them touches one stretch of memory rather
// than a place apart for each. Where the stretch lies is the seeded hash of the
// group; a group holds at most GroupSize keys, so no choice of keys puts more than
// that many onto one stretch.
qsizetype homeSlot(quint64 key, qsizetype slotCount, size_t seed)
{
    const size_t group = qHash(key >> GroupBits, seed);
    return qsizetype((group + size_t(key & (GroupSize - 1))) & size_t(slotCount - 1));
}

} // namespace

template<typename Key, typename Partner>
qsizetype DeviceSightings::Table<Key, Partner>::find(const Key &key, size_t seed) const
{
    if (m_slots.isEmpty())
        return -1;
    // At most half the slots are in use, so a free one always ends the search.
    const qsizetype mask = m_slots.size() - 1;
    qsizetype slot = homeSlot(packedKey(key), m_slots.size(), seed);
    while (m_slots[slot].state != Free && m_slots[slot].key != key)
        slot = (slot + 1) & mask;
    return slot;
}

template<typename Key, typename Partner> void DeviceSightings::Table<Key, Partner>::grow(size_t seed)
{
    const QList<Slot> old = std::exchange(m_slots, QList<Slot>(std::max(InitialSlots, 2 * m_slots.size())));
    for (const Slot &slot : old) {
        if (slot.state != Free)
            m_slots[find(slot.key, seed)] = slot;
    }
}

template<typename Key, typename Partner>
typename DeviceSightings::Table<Key, Partner>::Result
DeviceSightings::Table<Key, Partner>::add(const Key &key, const Partner &partner, int tag, size_t seed)
{
    if (2 * (m_size + 1) > m_slots.size())
        grow(seed);
    Slot &slot = m_slots[find(key, seed)];
    switch (slot.state) {
    case Free:
        slot = {Once, key, partner, tag};
        ++m_size;
        return {};
    case Once:
    case OnePartner:
        if (slot.partner == partner) {
            // Several sightings now: which one is not kept.
            slot.state = OnePartner;
            slot.tag = -1;
            return {};
        }
        slot.state = Shared;
        return {true, std::exchange(slot.tag, -1)};
    case Shared:
        return {};
    }
    return {};
}

template<typename Key, typename Partner>
typename DeviceSightings::Table<Key, Partner>::State DeviceSightings::Table<Key, Partner>::state(const Key &key,
                                                                                                 size_t seed) const
{
    const qsizetype slot = find(key, seed);
    return slot < 0 ? Free : m_slots[slot].state;
}

DeviceSightings::DeviceSightings()
    : m_seed(QHashSeed::globalSeed())
{
}

DeviceSightings::Change DeviceSightings::add(const Ipv4Octets &address, const MacAddress &mac, int tag)
{
    const auto atAddress = m_byAddress.add(address, mac, tag, m_seed);
    const auto ofMac = m_byMac.add(mac, address, tag, m_seed);
    return {atAddress.becameShared, atAddress.tagBefore, ofMac.becameShared, ofMac.tagBefore};
}

void DeviceSightings::clear()
{
    m_byAddress.clear();
    m_byMac.clear();
}

bool DeviceSightings::sharedAddress(const Ipv4Octets &address) const
{
    return m_byAddress.state(address, m_seed) == decltype(m_byAddress)::Shared;
}

bool DeviceSightings::sharedMac(const MacAddress &mac) const
{
    return m_byMac.state(mac, m_seed) == decltype(m_byMac)::Shared;
}

AddressMarks DeviceSightings::marks(const Ipv4Octets &address, const MacAddress &mac, const LocalNetworks &local) const
{
    AddressMarks marks = MarkAddress(address, sharedAddress(address), local);
    marks.sharedMac = sharedMac(mac);
    return marks;
}

QList<AddressMarks> MarkDevices(const QList<DeviceAnnouncement> &devices, const LocalNetworks &local)
{
    DeviceSightings sightings;
    for (const DeviceAnnouncement &device : devices)
        sightings.add(device.address, device.mac);
    QList<AddressMarks> marks;
    marks.reserve(devices.size());
    for (const DeviceAnnouncement &device : devices)
        marks.append(sightings.marks(device.address, device.mac, local));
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

QString SharedMacNote()
{
    return translated("two devices answer with this MAC: a command reaches both");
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
    if (marks.sharedMac)
        notes.append(SharedMacNote());
    if (marks.networkOrBroadcast)
        notes.append(NetworkOrBroadcastNote());
    else if (!marks.reachable)
        notes.append(UnreachableNote());
    return notes;
}

} // namespace Ranvo
