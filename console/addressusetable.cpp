// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "addressusetable.h"

#include <QHash>
#include <QHashSeed>

#include <algorithm>
#include <utility>

namespace {

constexpr qsizetype InitialSlots = 16;
constexpr int GroupBits = 3;
constexpr quint32 GroupSize = 1u << GroupBits;

} // namespace

AddressUseTable::AddressUseTable()
    : m_seed(QHashSeed::globalSeed())
{
}

qsizetype AddressUseTable::home(quint32 address) const
{
    // A group of neighbouring addresses (a rack numbered in a row, as many are)
    // gets neighbouring slots, so that listing them touches one stretch of memory
    // rather than a place apart for each. Where the stretch lies is the seeded hash
    // of the group; a group holds at most GroupSize addresses, so no choice of
    // addresses puts more than that many onto one stretch.
    const size_t group = qHash(address >> GroupBits, m_seed);
    return qsizetype((group + (address & (GroupSize - 1))) & size_t(m_slots.size() - 1));
}

qsizetype AddressUseTable::find(quint32 address) const
{
    if (m_slots.isEmpty())
        return -1;
    // At most half the slots are in use, so a free one always ends the search.
    qsizetype slot = home(address);
    while (m_slots[slot].use.rows > 0 && m_slots[slot].address != address)
        slot = next(slot);
    return slot;
}

AddressUseTable::Use AddressUseTable::value(quint32 address) const
{
    const qsizetype slot = find(address);
    return slot < 0 ? Use{} : m_slots[slot].use;
}

AddressUseTable::Use AddressUseTable::add(quint32 address, int row)
{
    if (2 * (m_size + 1) > m_slots.size())
        grow();
    Slot &slot = m_slots[find(address)];
    if (slot.use.rows == 0) {
        slot.address = address;
        ++m_size;
    }
    ++slot.use.rows;
    slot.use.rowXor ^= row;
    return slot.use;
}

AddressUseTable::Use AddressUseTable::remove(quint32 address, int row)
{
    qsizetype hole = find(address);
    if (hole < 0 || m_slots[hole].use.rows == 0)
        return {};
    Use &use = m_slots[hole].use;
    --use.rows;
    use.rowXor ^= row;
    if (use.rows > 0)
        return use;

    // The address is gone. Entries after it in the same run that would no longer be
    // found across the hole move back into it, so that no search stops short of them.
    --m_size;
    for (qsizetype later = next(hole); m_slots[later].use.rows > 0; later = next(later)) {
        const qsizetype wanted = home(m_slots[later].address);
        // Whether `wanted` lies cyclically after the hole and no further than `later`:
        // then the entry is still found from its home, and stays.
        const bool reachable = hole <= later ? (wanted > hole && wanted <= later) : (wanted > hole || wanted <= later);
        if (reachable)
            continue;
        m_slots[hole] = m_slots[later];
        hole = later;
    }
    m_slots[hole] = Slot{};
    // The last address gone, as after Clear: the slots a crowd of devices needed go too.
    if (m_size == 0)
        m_slots = QList<Slot>();
    return {};
}

void AddressUseTable::grow()
{
    const QList<Slot> old = std::exchange(m_slots, QList<Slot>(std::max(InitialSlots, 2 * m_slots.size())));
    for (const Slot &slot : old) {
        if (slot.use.rows > 0)
            m_slots[find(slot.address)] = slot;
    }
}
