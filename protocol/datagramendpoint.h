// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "datagramendpointsettings.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

namespace Ranvo {

class DatagramSocket;
class DispatchQueue;

// The program's one UDP socket, by default port 9100 on every IPv4 interface,
// opened at the first send. Requests go to the limited broadcast address once
// through every interface that can broadcast; answers are read in a receive thread
// of their own and handed, one at a time and in order, to the receivers connected
// with connectReceiver(), on the endpoint's thread. While a receiver runs (a modal
// box), later datagrams wait in a bounded queue. docs/architecture.md has the path.
class DatagramEndpoint : public QObject
{
    Q_OBJECT

public:
    // A datagram longer than this is dropped unread.
    static constexpr qsizetype MaxDatagramSize = 8192;
    // What may wait for dispatch: more than the socket's own buffer holds (about ten
    // thousand small datagrams), yet little enough that a flood while a box is open
    // costs a few megabytes.
    static constexpr qsizetype MaxQueuedDatagrams = 65536;
    static constexpr qsizetype MaxQueuedBytes = 16 * 1024 * 1024;

    // Readable from any thread; each figure is read on its own.
    struct Statistics
    {
        qsizetype queued = 0; // waiting for dispatch now
        qsizetype queuedBytes = 0;
        qsizetype peakQueued = 0; // the most that ever waited at once
        qsizetype peakQueuedBytes = 0;
        quint64 droppedQueueFull = 0; // arrived while the queue was full
        quint64 droppedEchoes = 0;    // copies of an answer that came in through another interface
        quint64 readInBatches = 0;    // datagrams read many at a time (Linux), not one by one
    };

    explicit DatagramEndpoint(QObject *parent = nullptr);
    explicit DatagramEndpoint(const EndpointSettings &settings, QObject *parent = nullptr);
    ~DatagramEndpoint() override;

    // Binds now rather than at the first send. On failure returns false and
    // errorString() holds the text to show.
    bool open();
    // The port bound; 0 before.
    quint16 localPort() const { return m_localPort; }

    // Sends to the target (by default 255.255.255.255:9100), opening the socket first
    // when it is not open yet (or an earlier opening failed). On failure returns
    // false; sendError() says why and errorString() holds the text the window shows.
    bool broadcast(QByteArrayView datagram);

    QString errorString() const { return m_errorString; }
    SendError sendError() const { return m_sendError; }

    Statistics statistics() const;

    // `handler` runs for every datagram received, on this endpoint's thread, until
    // `context` is destroyed. It is always called directly: the datagrams behind it
    // wait until it returns, even when it opens a modal box.
    QMetaObject::Connection connectReceiver(const QObject *context, std::function<void(const QByteArray &)> handler);
    template<typename Receiver>
    QMetaObject::Connection connectReceiver(Receiver *receiver, void (Receiver::*slot)(const QByteArray &))
    {
        return connectReceiver(receiver, [receiver, slot](const QByteArray &datagram) { (receiver->*slot)(datagram); });
    }

private:
    std::unique_ptr<DispatchQueue> m_queue;
    QThread m_thread;
    DatagramSocket *m_socket; // lives in m_thread, deleted when it finishes
    quint16 m_localPort = 0;
    SendError m_sendError = SendError::None;
    QString m_errorString;
};

// The text shown for a socket failure, by kind.
QString SocketErrorText(QAbstractSocket::SocketError error, const QString &description);
QString NotAllBytesSentText();

} // namespace Ranvo
