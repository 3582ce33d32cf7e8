// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "receivebudget.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QThread>

#include <QAbstractSocket>

#include <atomic>

namespace Ranvo {

// The program's one UDP socket: bound to port 9100 on every IPv4 interface at the
// first send, it sends every request to the limited broadcast address and hands
// each datagram it receives, whole, to datagramReceived().
//
// A limited broadcast leaves through one interface only, chosen by the routing
// table, so each request goes out once through every interface that can
// broadcast: devices on a second segment (a laptop's other adapter) are reached too.
//
// When two of those interfaces sit on the same segment, each device hears every
// request twice and answers twice; the second answer is recognised as a copy and
// dropped (EchoFilter), so each answer is handed on once.
//
// The socket lives in a receive thread of its own, so answers keep being read off
// the socket while the user interface is busy or a message box is open. Received
// datagrams are delivered on the endpoint's own thread, one at a time and in order:
// while a slot connected to datagramReceived() is still running (for example because
// it shows a modal box), later datagrams wait in a queue and follow when it returns.
// That queue is bounded like a socket buffer: beyond MaxQueuedDatagrams datagrams or
// MaxQueuedBytes bytes, what arrives is dropped and counted.
//
// Every datagram sent and received is traced in the "ranvo.datagram" category
// (datagramtrace.h) when its debug messages are switched on.
class DatagramEndpoint : public QObject
{
    Q_OBJECT

public:
    // A datagram longer than this is dropped unread.
    static constexpr qsizetype MaxDatagramSize = 8192;
    // What may wait for dispatch: more than the socket's own buffer holds (about ten
    // thousand small datagrams), so that nothing the kernel took in is lost to this
    // queue while the program is not held, yet little enough that a flood while a
    // box is open costs a few megabytes.
    static constexpr qsizetype MaxQueuedDatagrams = 65536;
    static constexpr qsizetype MaxQueuedBytes = 16 * 1024 * 1024;

    // Readable from any thread; each figure is read on its own.
    struct Statistics
    {
        qsizetype queued = 0;       // waiting for dispatch now
        qsizetype queuedBytes = 0;
        qsizetype peakQueued = 0;   // the most that ever waited at once
        qsizetype peakQueuedBytes = 0;
        quint64 droppedQueueFull = 0; // arrived while the queue was full
        quint64 droppedEchoes = 0;    // copies of an answer that came in through another interface
    };

    explicit DatagramEndpoint(QObject *parent = nullptr);
    ~DatagramEndpoint() override;

    // Sends to 255.255.255.255:9100 from local port 9100, opening the socket first
    // when it is not open yet (or an earlier opening failed). On failure returns false
    // and errorString() holds the text to show.
    bool broadcast(QByteArrayView datagram);

    QString errorString() const { return m_errorString; }

    Statistics statistics() const;

Q_SIGNALS:
    // Connect directly: the hold while a slot runs depends on it.
    void datagramReceived(const QByteArray &datagram);

private:
    class Receiver;

    // Datagrams received one after the other, their bytes back to back in one block,
    // each after its length: one allocation for a whole batch rather than one for
    // every datagram.
    class Batch
    {
    public:
        void append(QByteArrayView datagram);
        bool isEmpty() const { return m_count == 0; }
        qsizetype count() const { return m_count; }
        // The datagram that starts at *offset; moves *offset on to the next one.
        QByteArrayView take(qsizetype *offset) const;
        bool atEnd(qsizetype offset) const { return offset >= m_bytes.size(); }

    private:
        using Length = quint16; // datagrams beyond MaxDatagramSize are never kept
        QByteArray m_bytes;
        qsizetype m_count = 0;
    };

    // Receive thread: adds to m_incoming, and wakes the endpoint's thread once until
    // it has taken them.
    void postIncoming(Batch &&batch);
    void takeIncoming();
    void dispatchPending();
    void scheduleDispatch();

    QThread m_thread;
    Receiver *m_receiver; // lives in m_thread, deleted when it finishes

    ReceiveBudget m_budget{MaxQueuedDatagrams, MaxQueuedBytes};
    std::atomic<quint64> m_droppedEchoes{0};

    QMutex m_incomingMutex;
    QList<Batch> m_incoming;   // guarded by m_incomingMutex
    bool m_wakePosted = false; // guarded by m_incomingMutex

    QQueue<Batch> m_pending;
    qsizetype m_pendingOffset = 0; // where the next datagram starts in m_pending's first batch
    bool m_dispatching = false;
    bool m_dispatchScheduled = false;
    QString m_errorString;
};

// The text shown for a socket failure, by kind.
QString SocketErrorText(QAbstractSocket::SocketError error, const QString &description);
QString NotAllBytesSentText();

} // namespace Ranvo
