// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "datagramendpoint.h"

#include "datagramtrace.h"
#include "devicedatagrams.h"
#include "echofilter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QScopedValueRollback>
#include <QUdpSocket>
#include <QVariant>

#include <cstring>
#include <limits>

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

// The receive thread hands datagrams on in batches of at most this many, so that
// dispatch starts on a long burst while the rest of it is still being read.
constexpr qsizetype PostBatchSize = 256;

struct BroadcastInterface
{
    int index = 0;
    QString name;
};

// Interfaces a limited broadcast can leave through: up, running, able to
// broadcast, not loopback, and with an IPv4 address.
QList<BroadcastInterface> broadcastInterfaces()
{
    QList<BroadcastInterface> found;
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
            found.append({interface.index(), interface.name()});
    }
    return found;
}

// For the trace. Interface names come from this machine, never from the network.
QByteArray interfaceText(uint index, const QString &name)
{
    if (index == 0)
        return "an unknown interface";
    return (name.isEmpty() ? QByteArray("interface") : name.toUtf8()) + " (index " + QByteArray::number(index) + ')';
}

QByteArray endpointText(const QHostAddress &address, quint16 port)
{
    return address.toString().toLatin1() + ':' + QByteArray::number(port);
}

// Datagram bytes reach the trace in hex only: a device's name may hold anything.
QByteArray bytesText(QByteArrayView bytes)
{
    return bytes.isEmpty() ? QByteArray() : ": " + bytes.toByteArray().toHex();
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

        const QList<BroadcastInterface> interfaces = broadcastInterfaces();
        m_interfaceTexts.clear(); // names may have changed since
        if (interfaces.isEmpty()) {
            // Through one interface at most: no answer can come back twice.
            m_echoes.startRound(false);
            return sendThrough(datagram, {});
        }
        qsizetype sentThrough = 0;
        SendOutcome firstFailure;
        for (const BroadcastInterface &interface : interfaces) {
            const SendOutcome sent = sendThrough(datagram, interface);
            if (sent.ok)
                ++sentThrough;
            else if (firstFailure.errorString.isEmpty())
                firstFailure = sent;
        }
        // Answers to this send may come back once per interface it left through.
        m_echoes.startRound(sentThrough >= 2);
        return sentThrough > 0 ? SendOutcome{true, {}} : firstFailure;
    }

private:
    // One received datagram's size and where it came from; the bytes are in
    // m_buffer. The addresses are known only when they were asked for
    // (readWithPath()).
    struct Arrival
    {
        qsizetype size = 0;
        QHostAddress sender;
        quint16 senderPort = 0;
        QHostAddress destination;
        uint interfaceIndex = 0;
    };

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

    SendOutcome sendThrough(const QByteArray &bytes, const BroadcastInterface &interface)
    {
        QNetworkDatagram datagram(bytes, QHostAddress(QHostAddress::Broadcast), DevicePort);
        if (interface.index > 0)
            datagram.setInterfaceIndex(uint(interface.index));
        const qint64 sent = m_socket->writeDatagram(datagram);
        const SendOutcome outcome = sent < 0 ? failure()
            : sent != bytes.size()           ? SendOutcome{false, NotAllBytesSentText()}
                                             : SendOutcome{true, {}};
        if (lcDatagram().isDebugEnabled())
            traceSend(bytes, interface, outcome);
        return outcome;
    }

    static void traceSend(const QByteArray &bytes, const BroadcastInterface &interface, const SendOutcome &outcome)
    {
        const QByteArray to = endpointText(QHostAddress(QHostAddress::Broadcast), DevicePort);
        const QByteArray via = interface.index > 0 ? interfaceText(uint(interface.index), interface.name)
                                                   : QByteArray("the routing table's choice");
        if (outcome.ok) {
            qCDebug(lcDatagram, "sent %lld bytes to %s via %s%s", qlonglong(bytes.size()), to.constData(),
                    via.constData(), bytesText(bytes).constData());
        } else {
            qCDebug(lcDatagram, "could not send %lld bytes to %s via %s: %s", qlonglong(bytes.size()),
                    to.constData(), via.constData(), qUtf8Printable(outcome.errorString.simplified()));
        }
    }

    SendOutcome failure() const
    {
        return {false, SocketErrorText(m_socket->error(), m_socket->errorString())};
    }

    // Reads everything the socket holds before returning: readyRead is not emitted
    // again for datagrams that were already queued when it fired. One read per
    // datagram into a reused buffer, until the socket has none left.
    void drain()
    {
        const bool tracing = lcDatagram().isDebugEnabled();
        // Where a datagram came in costs a little more to read; it is needed only to
        // tell copies apart, or to show it in the trace.
        const bool withPath = tracing || m_echoes.isActive();
        for (;;) {
            if (!(withPath ? readWithPath(m_arrival) : readPlain(m_arrival)))
                break;
            take(m_arrival, tracing);
            if (m_batch.count() >= PostBatchSize)
                m_endpoint->postIncoming(std::exchange(m_batch, {}));
        }
        if (!m_batch.isEmpty())
            m_endpoint->postIncoming(std::exchange(m_batch, {}));
    }

    // One byte more than the largest datagram we accept is read, so that a longer
    // one shows itself by filling the buffer and can be dropped.
    bool readPlain(Arrival &arrival)
    {
        arrival.size = m_socket->readDatagram(m_buffer.data(), m_buffer.size());
        return arrival.size >= 0;
    }

    bool readWithPath(Arrival &arrival)
    {
        const QNetworkDatagram datagram = m_socket->receiveDatagram(m_buffer.size());
        if (!datagram.isValid())
            return false;
        // The datagram's own buffer is as large as the largest datagram; what is
        // kept for dispatch is copied out at its real size.
        const QByteArray data = datagram.data();
        arrival.size = data.size();
        std::copy_n(data.constData(), arrival.size, m_buffer.data());
        arrival.sender = datagram.senderAddress();
        arrival.senderPort = quint16(datagram.senderPort());
        arrival.destination = datagram.destinationAddress();
        arrival.interfaceIndex = datagram.interfaceIndex();
        return true;
    }

    // Passes the datagram in m_buffer on, unless it is too long, a copy, or finds the
    // queue full.
    void take(const Arrival &arrival, bool tracing)
    {
        const QByteArrayView bytes(m_buffer.constData(), arrival.size);
        QByteArray from;
        if (tracing) {
            from = endpointText(arrival.sender, arrival.senderPort) + " to "
                + arrival.destination.toString().toLatin1() + " on " + tracedInterface(arrival.interfaceIndex);
        }
        if (arrival.size > MaxDatagramSize) {
            qCDebug(lcDatagram, "dropped a datagram of more than %lld bytes from %s", qlonglong(MaxDatagramSize),
                    from.constData());
            return;
        }
        qCDebug(lcDatagram, "received %lld bytes from %s%s", qlonglong(arrival.size), from.constData(),
                bytesText(bytes).constData());

        if (m_echoes.isActive()
            && !m_echoes.admit({arrival.sender.toIPv4Address(), arrival.senderPort}, bytes,
                               {arrival.destination.toIPv4Address(), arrival.interfaceIndex})) {
            m_endpoint->m_droppedEchoes.fetch_add(1, std::memory_order_relaxed);
            qCDebug(lcDatagram,
                    "dropped those %lld bytes from %s: the same datagram from the same sender came in through "
                    "another interface or address since the last send",
                    qlonglong(arrival.size), from.constData());
            return;
        }
        if (!m_endpoint->m_budget.tryReserve(arrival.size)) {
            if (tracing) {
                const ReceiveBudget::Counts waiting = m_endpoint->m_budget.counts();
                qCDebug(lcDatagram,
                        "dropped those %lld bytes from %s: %lld datagrams (%lld bytes) already wait for dispatch",
                        qlonglong(arrival.size), from.constData(), qlonglong(waiting.waiting),
                        qlonglong(waiting.waitingBytes));
            }
            return;
        }
        m_batch.append(bytes);
    }

    // Looking a name up costs a few system calls; the trace names the interface of
    // every datagram.
    const QByteArray &tracedInterface(uint index)
    {
        auto text = m_interfaceTexts.constFind(index);
        if (text == m_interfaceTexts.cend()) {
            const QString name = index == 0 ? QString() : QNetworkInterface::interfaceNameFromIndex(int(index));
            text = m_interfaceTexts.insert(index, interfaceText(index, name));
        }
        return *text;
    }

    DatagramEndpoint *m_endpoint;
    QUdpSocket *m_socket = nullptr;
    QHash<uint, QByteArray> m_interfaceTexts;
    QByteArray m_buffer;
    Arrival m_arrival; // reused: an address costs an allocation to make
    Batch m_batch;
    EchoFilter m_echoes;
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

DatagramEndpoint::Statistics DatagramEndpoint::statistics() const
{
    const ReceiveBudget::Counts counts = m_budget.counts();
    return {counts.waiting,     counts.waitingBytes,
            counts.peak,        counts.peakBytes,
            counts.dropped,     m_droppedEchoes.load(std::memory_order_relaxed)};
}

static_assert(DatagramEndpoint::MaxDatagramSize <= std::numeric_limits<quint16>::max(),
              "a batch keeps each datagram's length in 16 bits");

void DatagramEndpoint::Batch::append(QByteArrayView datagram)
{
    const Length length = Length(datagram.size());
    m_bytes.append(reinterpret_cast<const char *>(&length), qsizetype(sizeof length));
    m_bytes.append(datagram);
    ++m_count;
}

QByteArrayView DatagramEndpoint::Batch::take(qsizetype *offset) const
{
    Length length = 0;
    std::memcpy(&length, m_bytes.constData() + *offset, sizeof length);
    const QByteArrayView datagram(m_bytes.constData() + *offset + qsizetype(sizeof length), qsizetype(length));
    *offset += qsizetype(sizeof length) + qsizetype(length);
    return datagram;
}

void DatagramEndpoint::postIncoming(Batch &&batch)
{
    const QMutexLocker lock(&m_incomingMutex);
    m_incoming.append(std::move(batch));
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
    // Each datagram is copied into this one buffer, which serves the next one too
    // unless a slot kept a copy of it: a burst costs no allocation per datagram here.
    QByteArray datagram;
    while (!m_pending.isEmpty()) {
        const Batch &batch = m_pending.head();
        const QByteArrayView next = batch.take(&m_pendingOffset);
        datagram.resize(next.size());
        std::copy_n(next.data(), next.size(), datagram.data());
        // Done with the batch before the slot runs: a slot that opens a box lets
        // more batches in behind it.
        if (batch.atEnd(m_pendingOffset)) {
            m_pending.dequeue();
            m_pendingOffset = 0;
        }
        m_budget.release(datagram.size());
        Q_EMIT datagramReceived(datagram);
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
