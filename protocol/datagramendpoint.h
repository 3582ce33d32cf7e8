// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QThread>

#include <QAbstractSocket>

namespace Ranvo {

// The program's one UDP socket: bound to port 9100 on every IPv4 interface at the
// first send, it sends every request to the limited broadcast address and hands
// each datagram it receives, whole, to datagramReceived().
//
// A limited broadcast leaves through one interface only, chosen by the routing
// table, so each request goes out once through every interface that can
// broadcast: devices on a second segment (a laptop's other adapter) are reached too.
//
// The socket lives in a receive thread of its own, so answers keep being read off
// the socket while the user interface is busy or a message box is open. Received
// datagrams are delivered on the endpoint's own thread, one at a time and in order:
// while a slot connected to datagramReceived() is still running (for example because
// it shows a modal box), later datagrams wait in a queue and follow when it returns.
class DatagramEndpoint : public QObject
{
    Q_OBJECT

public:
    // A datagram longer than this is dropped unread.
    static constexpr qsizetype MaxDatagramSize = 8192;

    explicit DatagramEndpoint(QObject *parent = nullptr);
    ~DatagramEndpoint() override;

    // Sends to 255.255.255.255:9100 from local port 9100, opening the socket first
    // when it is not open yet (or an earlier opening failed). On failure returns false
    // and errorString() holds the text to show.
    bool broadcast(QByteArrayView datagram);

    QString errorString() const { return m_errorString; }

Q_SIGNALS:
    // Connect directly: the hold while a slot runs depends on it.
    void datagramReceived(const QByteArray &datagram);

private:
    class Receiver;

    // Receive thread: adds to m_incoming, and wakes the endpoint's thread once until
    // it has taken them.
    void postIncoming(QList<QByteArray> &&datagrams);
    void takeIncoming();
    void dispatchPending();
    void scheduleDispatch();

    QThread m_thread;
    Receiver *m_receiver; // lives in m_thread, deleted when it finishes

    QMutex m_incomingMutex;
    QList<QByteArray> m_incoming; // guarded by m_incomingMutex
    bool m_wakePosted = false;    // guarded by m_incomingMutex

    QQueue<QByteArray> m_pending;
    bool m_dispatching = false;
    bool m_dispatchScheduled = false;
    QString m_errorString;
};

// The text shown for a socket failure, by kind.
QString SocketErrorText(QAbstractSocket::SocketError error, const QString &description);
QString NotAllBytesSentText();

} // namespace Ranvo
