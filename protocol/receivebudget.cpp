// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "receivebudget.h"

#include <algorithm>

namespace Ranvo {

ReceiveBudget::ReceiveBudget(qsizetype maxDatagrams, qsizetype maxBytes)
    : m_maxDatagrams(maxDatagrams)
    , m_maxBytes(maxBytes)
{
}

bool ReceiveBudget::tryReserve(qsizetype bytes)
{
    // Only this thread adds to the reserved counters, so they are read back as they
    // were last written.
    const qsizetype reserved = m_reserved.load(std::memory_order_relaxed);
    const qsizetype reservedBytes = m_reservedBytes.load(std::memory_order_relaxed);
    const auto fits = [&] {
        return reserved - m_releasedSeen < m_maxDatagrams
               && bytes <= m_maxBytes - (reservedBytes - m_releasedBytesSeen);
    };
    if (!fits()) {
        // The view may be old: released counters only grow, so a fresh look can only
        // find more room.
        lookAtReleased();
        if (!fits()) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
    }
    m_reserved.store(reserved + 1, std::memory_order_release);
    m_reservedBytes.store(reservedBytes + bytes, std::memory_order_release);

    // Against an old view the queue looks longer than it is: a peak is only written
    // once a fresh look confirms it.
    if (reserved + 1 - m_releasedSeen > m_peak.load(std::memory_order_relaxed)
        || reservedBytes + bytes - m_releasedBytesSeen > m_peakBytes.load(std::memory_order_relaxed)) {
        lookAtReleased();
        const qsizetype waiting = reserved + 1 - m_releasedSeen;
        const qsizetype waitingBytes = reservedBytes + bytes - m_releasedBytesSeen;
        if (waiting > m_peak.load(std::memory_order_relaxed))
            m_peak.store(waiting, std::memory_order_relaxed);
        if (waitingBytes > m_peakBytes.load(std::memory_order_relaxed))
            m_peakBytes.store(waitingBytes, std::memory_order_relaxed);
    }
    return true;
}

void ReceiveBudget::lookAtReleased()
{
    m_releasedSeen = m_released.load(std::memory_order_acquire);
    m_releasedBytesSeen = m_releasedBytes.load(std::memory_order_acquire);
}

void ReceiveBudget::release(qsizetype bytes)
{
    m_releasedBytes.fetch_add(bytes, std::memory_order_acq_rel);
    m_released.fetch_add(1, std::memory_order_acq_rel);
}

ReceiveBudget::Counts ReceiveBudget::counts() const
{
    // Reserved first: whatever is released meanwhile was reserved before it, so the
    // difference is never more than what waits, and is kept from going below zero.
    const qsizetype reserved = m_reserved.load(std::memory_order_acquire);
    const qsizetype reservedBytes = m_reservedBytes.load(std::memory_order_acquire);
    const qsizetype released = m_released.load(std::memory_order_acquire);
    const qsizetype releasedBytes = m_releasedBytes.load(std::memory_order_acquire);
    return {std::max<qsizetype>(reserved - released, 0), std::max<qsizetype>(reservedBytes - releasedBytes, 0),
            m_peak.load(std::memory_order_relaxed), m_peakBytes.load(std::memory_order_relaxed),
            m_dropped.load(std::memory_order_relaxed)};
}

} // namespace Ranvo
