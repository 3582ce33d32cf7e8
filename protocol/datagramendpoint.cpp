#include "datagramendpoint.h"

#include "devicedatagrams.h"

#include <QHostAddress>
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

    SendOutcome send(const QByteArray &datagram)
    {
        if (!isOpen() && !open())
            return failure();

        const qint64 sent = m_socket->writeDatagram(datagram, QHostAddress(QHostAddress::Broadcast), DevicePort);
        if (sent < 0)
            return failure();
        if (sent != datagram.size())
            return {false, NotAllBytesSentText()};
        return {true, {}};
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

    SendOutcome failure() const
    {
        return {false, SocketErrorText(m_socket->error(), m_socket->errorString())};
    }

    // Reads everything the socket holds before returning: readyRead is not emitted
    // again for datagrams that were already queued when it fired.
    void drain()
    {
        QList<QByteArray> batch;
        while (m_socket->hasPendingDatagrams()) {
            // One byte more than the largest datagram we accept, so that a longer
            // one shows itself by filling the buffer and can be dropped.
            const qint64 size = m_socket->readDatagram(m_buffer.data(), m_buffer.size());
            if (size < 0 || size > MaxDatagramSize)
                continue;
            batch.append(QByteArray(m_buffer.constData(), size));
        }
        if (batch.isEmpty())
            return;
        DatagramEndpoint *endpoint = m_endpoint;
        QMetaObject::invokeMethod(
            endpoint, [endpoint, batch = std::move(batch)]() mutable { endpoint->deliver(std::move(batch)); },
            Qt::QueuedConnection);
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

bool DatagramEndpoint::isOpen() const
{
    bool open = false;
    QMetaObject::invokeMethod(
        m_receiver, [this] { return m_receiver->isOpen(); }, Qt::BlockingQueuedConnection, &open);
    return open;
}

void DatagramEndpoint::deliver(QList<QByteArray> datagrams)
{
    m_pending.append(std::move(datagrams));
    dispatchPending();
}

void DatagramEndpoint::dispatchPending()
{
    // A slot that opens a modal box re-enters the event loop, and more datagrams may
    // arrive in it. They stay queued: the outer loop below hands them on once the
    // slot has returned.
    if (m_dispatching)
        return;
    const QScopedValueRollback guard(m_dispatching, true);
    while (!m_pending.isEmpty())
        Q_EMIT datagramReceived(m_pending.dequeue());
}

} // namespace Ranvo
