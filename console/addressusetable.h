// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QList>
#include <QtGlobal>

// Which listed rows give each IPv4 address: how many, and the XOR of their row
// numbers, so that once a single row is left its number is known without a search.
//
// Every answer of a burst lists its address here, a hundred thousand of them a
// second, and with tens of thousands of addresses the table no longer fits the
// processor's nearer caches. So the entries sit in the slots themselves (open
// addressing, linear probing), and neighbouring addresses in neighbouring slots:
// answers from a range of addresses touch one stretch of memory, not a place apart
// for each. Where an address's stretch lies is hashed with the process's random
// seed, as QHash does, so that answers chosen to collide cannot make the list slow.
class AddressUseTable
{
public:
    AddressUseTable();

    struct Use
    {
        int rows = 0;
        int rowXor = 0;
    };

    // The rows giving `address`; none when no row does.
    Use value(quint32 address) const;
    // Counts `row` as giving `address`, and returns the use as it is now.
    Use add(quint32 address, int row);
    // Counts `row` as no longer giving `address`, and returns the use as it is now.
    // An address no row gives is left as it is.
    Use remove(quint32 address, int row);

    // Addresses given by at least one row.
    qsizetype size() const { return m_size; }

private:
    // A slot is free while no row gives its address.
    struct Slot
    {
        quint32 address = 0;
        Use use;
    };

    qsizetype home(quint32 address) const;
    qsizetype next(qsizetype slot) const { return (slot + 1) & (m_slots.size() - 1); }
    // The slot holding `address`, or the free slot where it would go; -1 while the
    // table has no slots.
    qsizetype find(quint32 address) const;
    void grow();

    QList<Slot> m_slots; // a power of two of them, at most half in use
    qsizetype m_size = 0;
    size_t m_seed;
};
