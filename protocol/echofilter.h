// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QVarLengthArray>

namespace Ranvo {

// Recognises the second copy of an answer that came back because its request went
// out through two network cards on the same segment.
//
// Every request leaves once through each interface that can broadcast, so a laptop
// whose wired and wireless cards sit on one LAN asks each device twice, from two
// addresses, and each device answers both. Such a copy is the same datagram from
// the same sender arriving on another path (another local address or interface).
// A round begins at each send. Within it, the arrivals of each datagram (sender and
// bytes) are counted per path, and a datagram is passed on only when its count on
// its own path exceeds the number of copies already passed on. So over a round a
// datagram is passed on as often as it arrived on its busiest path: once for a
// device answering each copy of a request, twice for a device that really answers
// twice, and everything for a machine with one card.
//
// A device that answers by broadcast rather than to the requester's address is not
// covered: each card hears each of its broadcasts, on two paths, so its answers
// still count twice.
//
// Datagrams are remembered by a digest of their bytes, and at most `capacity` of
// them, in two generations: when the newer one is half full, the older one is
// forgotten and the newer one takes its place. So a flood cannot grow the record
// without limit, and a datagram is remembered at least until capacity / 2 others
// have come after it. A copy comes after its original by about as many datagrams as
// devices answered in between; one that comes later than that is passed on again.
class EchoFilter
{
public:
    struct Sender
    {
        quint32 address = 0; // IPv4, first octet in the top byte
        quint16 port = 0;
    };

    // Where a datagram came in: the local address it was sent to (one of ours, or a
    // broadcast address) and the interface that received it.
    struct Path
    {
        quint32 destination = 0;
        uint interfaceIndex = 0;

        friend bool operator==(const Path &, const Path &) = default;
    };

    static constexpr qsizetype DefaultCapacity = 16384;

    explicit EchoFilter(qsizetype capacity = DefaultCapacity);

    // Forgets the previous round. An inactive round passes everything and keeps no
    // record: with one interface there can be no copies.
    void startRound(bool active);
    bool isActive() const { return m_active; }

    // Whether to pass this datagram on (false: it is a copy of one passed on already).
    bool admit(Sender sender, QByteArrayView payload, Path path);

    // Datagrams remembered in this round.
    qsizetype size() const { return m_newer.size() + m_older.size(); }

private:
    struct MessageKey
    {
        quint32 sender = 0;
        quint16 port = 0;
        qsizetype size = 0;
        quint64 digest = 0;

        friend bool operator==(const MessageKey &, const MessageKey &) = default;
        friend size_t qHash(const MessageKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.sender, key.port, key.size, key.digest);
        }
    };

    struct PathCount
    {
        Path path;
        quint32 arrivals = 0;
    };

    struct Message
    {
        quint32 passed = 0;
        QVarLengthArray<PathCount, 2> paths; // two cards on one segment: two paths
    };

    quint64 digest(QByteArrayView payload) const;

    qsizetype m_capacity;
    bool m_active = false;
    size_t m_seed;
    QHash<MessageKey, Message> m_newer;
    QHash<MessageKey, Message> m_older;
};

} // namespace Ranvo
