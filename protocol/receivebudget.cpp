// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "receivebudget.h"

namespace Ranvo {

ReceiveBudget::ReceiveBudget(qsizetype maxDatagrams, qsizetype maxBytes)
    : m_maxDatagrams(maxDatagrams)
    , m_maxBytes(maxBytes)
{
}

bool ReceiveBudget::tryReserve(qsizetype bytes)
{
    // With one reserving thread the figures can only have fallen since they were
    // read, so checking first and adding after never passes a limit.
    const qsizetype waiting = m_waiting.load(std::memory_order_acquire);
    const qsizetype waitingBytes = m_waitingBytes.load(std::memory_order_acquire);
    if (waiting >= m_maxDatagrams || bytes > m_maxBytes - waitingBytes) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    const qsizetype nowWaiting = m_waiting.fetch_add(1, std::memory_order_acq_rel) + 1;
    const qsizetype nowBytes = m_waitingBytes.fetch_add(bytes, std::memory_order_acq_rel) + bytes;
    // Only this thread raises the peaks.
    if (nowWaiting > m_peak.load(std::memory_order_relaxed))
        m_peak.store(nowWaiting, std::memory_order_relaxed);
    if (nowBytes > m_peakBytes.load(std::memory_order_relaxed))
        m_peakBytes.store(nowBytes, std::memory_order_relaxed);
    return true;
}

void ReceiveBudget::release(qsizetype bytes)
{
    m_waitingBytes.fetch_sub(bytes, std::memory_order_acq_rel);
    m_waiting.fetch_sub(1, std::memory_order_acq_rel);
}

ReceiveBudget::Counts ReceiveBudget::counts() const
{
    return {m_waiting.load(std::memory_order_acquire), m_waitingBytes.load(std::memory_order_acquire),
            m_peak.load(std::memory_order_relaxed), m_peakBytes.load(std::memory_order_relaxed),
            m_dropped.load(std::memory_order_relaxed)};
}

} // namespace Ranvo
