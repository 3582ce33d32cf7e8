// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "echofilter.h"

#include <QHashFunctions>

#include <algorithm>

namespace Ranvo {

EchoFilter::EchoFilter(qsizetype capacity)
    : m_capacity(std::max<qsizetype>(capacity, 1))
    // Seeded per run, so that no sender can craft datagrams whose digests collide
    // and have a real answer taken for a copy.
    , m_seed(QHashSeed::globalSeed())
{
}

void EchoFilter::startRound(bool active)
{
    m_active = active;
    m_messages.clear();
    m_order.clear();
}

quint64 EchoFilter::digest(QByteArrayView payload) const
{
    if constexpr (sizeof(size_t) >= sizeof(quint64)) {
        return qHash(payload, m_seed);
    } else {
        // Two halves with different seeds where size_t is 32 bits wide.
        return (quint64(qHash(payload, m_seed)) << 32) | qHash(payload, ~m_seed);
    }
}

bool EchoFilter::admit(Sender sender, QByteArrayView payload, Path path)
{
    if (!m_active)
        return true;

    const MessageKey key{sender.address, sender.port, payload.size(), digest(payload)};
    auto message = m_messages.find(key);
    if (message == m_messages.end()) {
        if (m_messages.size() >= m_capacity)
            m_messages.remove(m_order.dequeue());
        message = m_messages.insert(key, Message{});
        m_order.enqueue(key);
    }

    auto &paths = message->paths;
    auto count = std::find_if(paths.begin(), paths.end(), [&path](const PathCount &entry) { return entry.path == path; });
    if (count == paths.end()) {
        paths.append({path, 0});
        count = paths.end() - 1;
    }
    ++count->arrivals;
    if (count->arrivals <= message->passed)
        return false;
    ++message->passed;
    return true;
}

} // namespace Ranvo
