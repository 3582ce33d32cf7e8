// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "echofilter.h"

#include <QHashFunctions>

#include <algorithm>
#include <utility>

namespace Ranvo {

EchoFilter::EchoFilter(qsizetype capacity)
    : m_capacity(std::max<qsizetype>(capacity, 2))
    // Seeded per run, so that no sender can craft datagrams whose digests collide
    // and have a real answer taken for a copy.
    , m_seed(QHashSeed::globalSeed())
{
}

void EchoFilter::startRound(bool active)
{
    m_active = active;
    m_newer.clear();
    m_older.clear();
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
    auto message = m_newer.find(key);
    if (message == m_newer.end()) {
        // One still remembered in the older generation moves to the newer.
        Message remembered = m_older.take(key);
        if (m_newer.size() >= m_capacity / 2) {
            m_older = std::exchange(m_newer, {});
            m_newer.reserve(m_capacity / 2);
        }
        message = m_newer.insert(key, std::move(remembered));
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
