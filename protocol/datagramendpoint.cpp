// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "datagramendpoint.h"

#include "datagramsocket.h"
#include "dispatchqueue.h"

using namespace Qt::StringLiterals;

namespace Ranvo {

static_assert(DatagramEndpoint::MaxDatagramSize <= ReceivedBatch::MaxDatagramSize);

QString SocketErrorText(QAbstractSocket::SocketError error, const QString &description)
{
    switch (error) {
    case QAbstractSocket::SocketResourceError:
        return u"Cannot allocate socket."_s;
    case QAbstractSocket::AddressInUseError:
        return u"Could not bind socket. Address and port are already in use."_s;
    case QAbstractSocket::DatagramTooLargeError:
        return u"Package Size Too Big."_s;
    default:
        return u"Socket Error # %1\n%2"_s.arg(int(error)).arg(description);
    }
}

QString NotAllBytesSentText()
{
    return u"Not all bytes sent."_s;
}

DatagramEndpoint::DatagramEndpoint(QObject *parent)
    : DatagramEndpoint(EndpointSettings{}, parent)
{
}

DatagramEndpoint::DatagramEndpoint(const EndpointSettings &settings, QObject *parent)
    : QObject(parent)
    , m_queue(std::make_unique<DispatchQueue>(MaxQueuedDatagrams, MaxQueuedBytes))
    , m_socket(new DatagramSocket(settings, MaxDatagramSize, m_queue.get()))
{
    m_thread.setObjectName(u"UDP receiver"_s);
    m_socket->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_socket, &QObject::deleteLater);
    m_thread.start();
}

DatagramEndpoint::~DatagramEndpoint()
{
    // The socket is deleted in the receive thread as it finishes, before the queue
    // it posts to.
    m_thread.quit();
    m_thread.wait();
}

bool DatagramEndpoint::open()
{
    DatagramSocket::Outcome outcome;
    quint16 port = 0;
    QMetaObject::invokeMethod(
        m_socket,
        [this, &port] {
            const DatagramSocket::Outcome opened = m_socket->open();
            port = m_socket->localPort();
            return opened;
        },
        Qt::BlockingQueuedConnection, &outcome);
    m_localPort = port;
    m_sendError = outcome.error;
    m_errorString = outcome.errorString;
    return outcome.ok();
}

bool DatagramEndpoint::broadcast(QByteArrayView datagram)
{
    DatagramSocket::Outcome outcome;
    quint16 port = 0;
    QMetaObject::invokeMethod(
        m_socket,
        [this, &port, bytes = datagram.toByteArray()] {
            const DatagramSocket::Outcome sent = m_socket->send(bytes);
            port = m_socket->localPort();
            return sent;
        },
        Qt::BlockingQueuedConnection, &outcome);
    m_localPort = port;
    m_sendError = outcome.error;
    m_errorString = outcome.errorString;
    return outcome.ok();
}

DatagramEndpoint::Statistics DatagramEndpoint::statistics() const
{
    const ReceiveBudget::Counts counts = m_queue->budget().counts();
    return {counts.waiting,           counts.waitingBytes, counts.peak,
            counts.peakBytes,         counts.dropped,      m_socket->droppedEchoes(),
            m_socket->readInBatches()};
}

QMetaObject::Connection DatagramEndpoint::connectReceiver(const QObject *context,
                                                          std::function<void(const QByteArray &)> handler)
{
    return connect(m_queue.get(), &DispatchQueue::datagramReady, context, std::move(handler), Qt::DirectConnection);
}

} // namespace Ranvo
