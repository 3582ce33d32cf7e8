// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "receivebudget.h"
#include "receivedbatch.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QQueue>

namespace Ranvo {

// Between the receive thread and the thread the queue lives in. The receive thread
// reserves room in budget() for each datagram and posts them in batches; the
// queue's thread hands them to datagramReady() one at a time, in order. While a
// handler is still running (a modal box re-enters the event loop), later datagrams
// wait and follow when it returns: that hold holds only for handlers connected
// directly, which is why nothing outside the endpoint connects to this class.
class DispatchQueue : public QObject
{
    Q_OBJECT

public:
    DispatchQueue(qsizetype maxDatagrams, qsizetype maxBytes);

    ReceiveBudget &budget() { return m_budget; }
    const ReceiveBudget &budget() const { return m_budget; }

    // From any thread: the datagrams of `batch` had their room reserved.
    void post(ReceivedBatch &&batch);

Q_SIGNALS:
    void datagramReady(const QByteArray &datagram);

private:
    void takeIncoming();
    void dispatchPending();
    void scheduleDispatch();

    ReceiveBudget m_budget;

    QMutex m_incomingMutex;
    QList<ReceivedBatch> m_incoming; // guarded by m_incomingMutex
    bool m_wakePosted = false;       // guarded by m_incomingMutex

    QQueue<ReceivedBatch> m_pending;
    qsizetype m_pendingOffset = 0; // where the next datagram starts in m_pending's first batch
    bool m_dispatching = false;
    bool m_dispatchScheduled = false;
};

} // namespace Ranvo
