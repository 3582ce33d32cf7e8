// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "dispatchqueue.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

namespace Ranvo {

namespace {

// Dispatch gives the event loop a turn this often, so that a burst of thousands of
// answers neither freezes the window nor holds back its timers.
constexpr qint64 DispatchSliceMs = 8;

} // namespace

DispatchQueue::DispatchQueue(qsizetype maxDatagrams, qsizetype maxBytes)
    : m_budget(maxDatagrams, maxBytes)
{
}

void DispatchQueue::post(ReceivedBatch &&batch)
{
    const QMutexLocker lock(&m_incomingMutex);
    m_incoming.append(std::move(batch));
    if (std::exchange(m_wakePosted, true))
        return;
    QMetaObject::invokeMethod(this, &DispatchQueue::takeIncoming, Qt::QueuedConnection);
}

void DispatchQueue::takeIncoming()
{
    {
        const QMutexLocker lock(&m_incomingMutex);
        m_pending.append(std::move(m_incoming));
        m_incoming.clear();
        m_wakePosted = false;
    }
    dispatchPending();
}

void DispatchQueue::dispatchPending()
{
    // A handler that opens a modal box re-enters the event loop, and more datagrams
    // may arrive in it. They stay queued: the loop below hands them on once the
    // handler has returned.
    if (m_dispatching)
        return;
    const QScopedValueRollback guard(m_dispatching, true);
    QElapsedTimer slice;
    slice.start();
    // Each datagram is copied into this one buffer, which serves the next one too
    // unless a handler kept a copy of it: a burst costs no allocation per datagram.
    QByteArray datagram;
    while (!m_pending.isEmpty()) {
        const ReceivedBatch &batch = m_pending.head();
        const QByteArrayView next = batch.take(&m_pendingOffset);
        datagram.resize(next.size());
        std::copy_n(next.data(), next.size(), datagram.data());
        // Done with the batch before the handler runs: a handler that opens a box
        // lets more batches in behind it.
        if (batch.atEnd(m_pendingOffset)) {
            m_pending.dequeue();
            m_pendingOffset = 0;
        }
        m_budget.release(datagram.size());
        Q_EMIT datagramReady(datagram);
        if (slice.elapsed() >= DispatchSliceMs && !m_pending.isEmpty()) {
            scheduleDispatch();
            return;
        }
    }
}

void DispatchQueue::scheduleDispatch()
{
    if (std::exchange(m_dispatchScheduled, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_dispatchScheduled = false;
            dispatchPending();
        },
        Qt::QueuedConnection);
}

} // namespace Ranvo
