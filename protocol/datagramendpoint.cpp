// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "datagramendpoint.h"

#include "devicedatagrams.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QScopedValueRollback>
#include <QUdpSocket>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace Ranvo {

namespace {

// What the receive thread reports back for one send.
struct SendOutcome
{
    bool ok = false;
    QString errorString;
};

// Devices answer a discovery within milliseconds, all at once. Ask for room for a
// burst of about ten thousand answers; the system may grant less.
constexpr int ReceiveBufferSize = 8 * 1024 * 1024;

// Dispatch gives the event loop a turn this often, so that a burst of thousands of
// answers neither freezes the window nor holds back its timers.
constexpr qint64 DispatchSliceMs = 8;

// Interfaces a limited broadcast can leave through: up, running, able to
// broadcast, not loopback, and with an IPv4 address.
QList<int> broadcastInterfaceIndexes()
{
    QList<int> indexes;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlags(QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanBroadcast)
            || flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        const auto entries = interface.addressEntries();
        const bool hasIPv4 = std::any_of(entries.begin(), entries.end(), [](const QNetworkAddressEntry &entry) {
            return entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
        });
        if (hasIPv4)
            indexes.append(interface.index());
    }
    return indexes;
}

} // namespace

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

// Owns the socket. Every member runs in the receive thread.
class DatagramEndpoint::Receiver : public QObject
{
public:
    explicit Receiver(DatagramEndpoint *endpoint)
        : m_endpoint(endpoint)
    {
    }

    bool isOpen() const { return m_socket && m_socket->state() == QAbstractSocket::BoundState; }

    // The same bytes once through every broadcast interface. Where none qualifies,
    // the system routes the one datagram and says why it cannot. The send counts as
    // done when any interface took it; otherwise the first failure is reported.
    SendOutcome send(const QByteArray &datagram)
    {
        if (!isOpen() && !open())
            return failure();

        const QList<int> interfaces = broadcastInterfaceIndexes();
        if (interfaces.isEmpty())
            return sendThrough(datagram, 0);
        bool sentSomewhere = false;
        SendOutcome firstFailure;
        for (int interface : interfaces) {
            const SendOutcome sent = sendThrough(datagram, interface);
            sentSomewhere = sentSomewhere || sent.ok;
            if (!sent.ok && firstFailure.errorString.isEmpty())
                firstFailure = sent;
        }
        return sentSomewhere ? SendOutcome{true, {}} : firstFailure;
    }

private:
    bool open()
    {
        // A socket left over from a failed opening is replaced by a new one.
        delete m_socket;
        m_socket = new QUdpSocket(this);
        connect(m_socket, &QUdpSocket::readyRead, this, &Receiver::drain);

        // Exclusive: another program already on 9100 must make us fail, not share
        // the port and split the devices' answers with it. AnyIPv4 keeps the socket
        // IPv4-only, as the devices are.
        if (!m_socket->bind(QHostAddress(QHostAddress::AnyIPv4), DevicePort, QAbstractSocket::DontShareAddress))
            return false;
        m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(ReceiveBufferSize));
        m_buffer.resize(MaxDatagramSize + 1);
        return true;
    }

    SendOutcome sendThrough(const QByteArray &bytes, int interfaceIndex)
    {
        QNetworkDatagram datagram(bytes, QHostAddress(QHostAddress::Broadcast), DevicePort);
        if (interfaceIndex > 0)
            datagram.setInterfaceIndex(uint(interfaceIndex));
        const qint64 sent = m_socket->writeDatagram(datagram);
        if (sent < 0)
            return failure();
        if (sent != bytes.size())
            return {false, NotAllBytesSentText()};
        return {true, {}};
    }

    SendOutcome failure() const
    {
        return {false, SocketErrorText(m_socket->error(), m_socket->errorString())};
    }

    // Reads everything the socket holds before returning: readyRead is not emitted
    // again for datagrams that were already queued when it fired. One read per
    // datagram, straight into a reused buffer, until the socket has none left.
    void drain()
    {
        QList<QByteArray> batch;
        for (;;) {
            // One byte more than the largest datagram we accept, so that a longer
            // one shows itself by filling the buffer and can be dropped.
            const qint64 size = m_socket->readDatagram(m_buffer.data(), m_buffer.size());
            if (size < 0)
                break;
            if (size <= MaxDatagramSize)
                batch.append(QByteArray(m_buffer.constData(), size));
        }
        if (!batch.isEmpty())
            m_endpoint->postIncoming(std::move(batch));
    }

    DatagramEndpoint *m_endpoint;
    QUdpSocket *m_socket = nullptr;
    QByteArray m_buffer;
};

DatagramEndpoint::DatagramEndpoint(QObject *parent)
    : QObject(parent)
    , m_receiver(new Receiver(this))
{
    m_thread.setObjectName(u"UDP receiver"_s);
    m_receiver->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_receiver, &QObject::deleteLater);
    m_thread.start();
}

DatagramEndpoint::~DatagramEndpoint()
{
    // The receiver and its socket are deleted in the receive thread as it finishes.
    m_thread.quit();
    m_thread.wait();
}

bool DatagramEndpoint::broadcast(QByteArrayView datagram)
{
    SendOutcome outcome;
    QMetaObject::invokeMethod(
        m_receiver, [this, bytes = datagram.toByteArray()] { return m_receiver->send(bytes); },
        Qt::BlockingQueuedConnection, &outcome);
    m_errorString = outcome.errorString;
    return outcome.ok;
}

void DatagramEndpoint::postIncoming(QList<QByteArray> &&datagrams)
{
    const QMutexLocker lock(&m_incomingMutex);
    m_incoming.append(std::move(datagrams));
    if (std::exchange(m_wakePosted, true))
        return;
    QMetaObject::invokeMethod(this, &DatagramEndpoint::takeIncoming, Qt::QueuedConnection);
}

void DatagramEndpoint::takeIncoming()
{
    {
        const QMutexLocker lock(&m_incomingMutex);
        m_pending.append(std::move(m_incoming));
        m_incoming.clear();
        m_wakePosted = false;
    }
    dispatchPending();
}

void DatagramEndpoint::dispatchPending()
{
    // A slot that opens a modal box re-enters the event loop, and more datagrams may
    // arrive in it. They stay queued: the loop below hands them on once the slot
    // has returned.
    if (m_dispatching)
        return;
    const QScopedValueRollback guard(m_dispatching, true);
    QElapsedTimer slice;
    slice.start();
    while (!m_pending.isEmpty()) {
        Q_EMIT datagramReceived(m_pending.dequeue());
        if (slice.elapsed() >= DispatchSliceMs && !m_pending.isEmpty()) {
            scheduleDispatch();
            return;
        }
    }
}

void DatagramEndpoint::scheduleDispatch()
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
