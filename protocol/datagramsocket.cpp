// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "datagramsocket.h"

#include "datagramendpoint.h"
#include "datagramtrace.h"
#include "dispatchqueue.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(Q_OS_LINUX)
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

using namespace Qt::StringLiterals;

namespace Ranvo {

namespace {

// Devices answer a discovery within milliseconds, all at once. Ask for room for a
// burst of about ten thousand answers; the system may grant less.
constexpr int ReceiveBufferSize = 8 * 1024 * 1024;

// The receive thread hands datagrams on in batches of at most this many, so that
// dispatch starts on a long burst while the rest of it is still being read.
constexpr qsizetype PostBatchSize = 256;

// For the trace. Interface names come from this machine, never from the network.
QByteArray interfaceText(uint index, const QString &name)
{
    if (index == 0)
        return "an unknown interface";
    return (name.isEmpty() ? QByteArray("interface") : TraceText(name)) + " (index " + QByteArray::number(index) + ')';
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

bool isLimitedBroadcast(const QHostAddress &address)
{
    return address == QHostAddress(QHostAddress::Broadcast);
}

} // namespace

#if defined(Q_OS_LINUX)
// recvmmsg(): up to Slots datagrams for one system call, where the portable read
// costs a call (and a copy out of a QNetworkDatagram) for each.
class DatagramSocket::BatchedReader
{
public:
    static constexpr int Slots = 64;

    explicit BatchedReader(qsizetype slotSize)
        : m_slotSize(slotSize)
        , m_buffers(std::size_t(slotSize) * Slots)
    {
        for (int i = 0; i < Slots; ++i) {
            m_vectors[i] = {m_buffers.data() + std::size_t(i) * std::size_t(slotSize), std::size_t(slotSize)};
            m_headers[i].msg_hdr.msg_iov = &m_vectors[i];
            m_headers[i].msg_hdr.msg_iovlen = 1;
            m_headers[i].msg_hdr.msg_name = &m_names[i];
        }
    }

    // How many were read into the slots; 0 when the socket has none left or failed.
    int read(int descriptor, bool withPath)
    {
        for (int i = 0; i < Slots; ++i) {
            msghdr &header = m_headers[i].msg_hdr;
            header.msg_namelen = sizeof(sockaddr_in);
            header.msg_control = withPath ? m_controls[i].data() : nullptr;
            header.msg_controllen = withPath ? m_controls[i].size() : 0;
            header.msg_flags = 0;
        }
        int count = 0;
        do {
            count = ::recvmmsg(descriptor, m_headers.data(), Slots, MSG_DONTWAIT, nullptr);
        } while (count < 0 && errno == EINTR);
        return std::max(count, 0);
    }

    const char *bytes(int slot) const { return m_buffers.data() + std::size_t(slot) * std::size_t(m_slotSize); }

    void describe(int slot, bool withSender, bool withPath, Arrival &arrival) const
    {
        const mmsghdr &message = m_headers[slot];
        // A datagram longer than the slot fills it, and so shows itself as too long.
        arrival.size = qsizetype(message.msg_len);
        if (message.msg_hdr.msg_flags & MSG_TRUNC)
            arrival.size = m_slotSize;
        if (!withSender && !withPath)
            return;
        const sockaddr_in &name = m_names[slot];
        arrival.sender = ntohl(name.sin_addr.s_addr);
        arrival.senderPort = ntohs(name.sin_port);
        if (!withPath)
            return;
        arrival.destination = 0;
        arrival.interfaceIndex = 0;
        auto *header = const_cast<msghdr *>(&message.msg_hdr);
        for (cmsghdr *control = CMSG_FIRSTHDR(header); control; control = CMSG_NXTHDR(header, control)) {
            if (control->cmsg_level == IPPROTO_IP && control->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(control), sizeof info);
                arrival.destination = ntohl(info.ipi_addr.s_addr);
                arrival.interfaceIndex = uint(info.ipi_ifindex);
            }
        }
    }

private:
    using Control = std::array<char, CMSG_SPACE(sizeof(in_pktinfo)) + CMSG_SPACE(sizeof(int))>;

    qsizetype m_slotSize;
    std::vector<char> m_buffers;
    std::array<mmsghdr, Slots> m_headers{};
    std::array<iovec, Slots> m_vectors{};
    std::array<sockaddr_in, Slots> m_names{};
    std::array<Control, Slots> m_controls{};
};
#else
class DatagramSocket::BatchedReader
{
};
#endif

DatagramSocket::DatagramSocket(const EndpointSettings &settings, qsizetype maxDatagramSize, DispatchQueue *queue)
    : m_settings(settings)
    , m_maxDatagramSize(maxDatagramSize)
    , m_queue(queue)
    , m_answers(settings.devicesOnly)
{
}

DatagramSocket::~DatagramSocket() = default;

bool DatagramSocket::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::BoundState;
}

quint16 DatagramSocket::localPort() const
{
    return isOpen() ? m_socket->localPort() : 0;
}

DatagramSocket::Outcome DatagramSocket::open()
{
    if (isOpen())
        return {};
    delete m_socket;
    m_socket = new QUdpSocket(this);
    connect(m_socket, &QUdpSocket::readyRead, this, &DatagramSocket::drain);

    // Exclusive: another program already on our port must make us fail, not share
    // the port and split the devices' answers with it. An IPv4 address keeps the
    // socket IPv4-only, as the devices are.
    if (!m_socket->bind(m_settings.localAddress, m_settings.localPort, QAbstractSocket::DontShareAddress))
        return socketFailure();
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(ReceiveBufferSize));
    m_buffer.resize(m_maxDatagramSize + 1);
#if defined(Q_OS_LINUX)
    if (!m_settings.portableRead) {
        // Where each datagram came in is read with it, as Qt's own read does.
        const int on = 1;
        if (::setsockopt(int(m_socket->socketDescriptor()), IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0)
            m_batchedReader = std::make_unique<BatchedReader>(m_maxDatagramSize + 1);
    }
#endif
    return {};
}

DatagramSocket::Outcome DatagramSocket::socketFailure() const
{
    return {SendError::Socket, SocketErrorText(m_socket->error(), m_socket->errorString())};
}

// The same bytes once through every broadcast interface, so that devices on a second
// segment are reached too. The send counts as done when any interface took it;
// otherwise the first failure is reported.
DatagramSocket::Outcome DatagramSocket::send(const QByteArray &datagram)
{
    if (const Outcome opened = open(); !opened.ok())
        return opened;

    m_interfaceTexts.clear(); // names may have changed since
    if (!isLimitedBroadcast(m_settings.target)) {
        m_echoes.noteSend(1, EchoFilter::Clock::now());
        const Outcome sent = sendThrough(datagram, {});
        if (sent.ok())
            m_answers.noteSend();
        return sent;
    }

    QList<Interface> interfaces;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : all) {
        const auto flags = interface.flags();
        if (!flags.testFlags(QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanBroadcast)
            || flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        const auto entries = interface.addressEntries();
        if (std::any_of(entries.begin(), entries.end(), [](const QNetworkAddressEntry &entry) {
                return entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
            })) {
            interfaces.append({interface.index(), interface.name()});
        }
    }
    if (interfaces.isEmpty()) {
        // The routing table would pick some other way out, or none; either is not
        // the broadcast the devices listen for. Qt's words for a send that fails
        // are what the window shows.
        const Outcome none{
            SendError::NoUsableInterface,
            SocketErrorText(QAbstractSocket::NetworkError,
                            QCoreApplication::translate("QNativeSocketEngine", "Unable to send a message"))};
        qCDebug(lcDatagram, "could not send %lld bytes: no interface is up with an IPv4 address",
                qlonglong(datagram.size()));
        return none;
    }

    qsizetype sentThrough = 0;
    Outcome firstFailure;
    for (const Interface &interface : std::as_const(interfaces)) {
        const Outcome sent = sendThrough(datagram, interface);
        if (sent.ok())
            ++sentThrough;
        else if (firstFailure.ok())
            firstFailure = sent;
    }
    // Answers to this send may come back once per interface it left through.
    m_echoes.noteSend(sentThrough, EchoFilter::Clock::now());
    if (sentThrough > 0)
        m_answers.noteSend();
    return sentThrough > 0 ? Outcome{} : firstFailure;
}

DatagramSocket::Outcome DatagramSocket::sendThrough(const QByteArray &bytes, const Interface &interface)
{
    QNetworkDatagram datagram(bytes, m_settings.target, m_settings.targetPort);
    if (interface.index > 0)
        datagram.setInterfaceIndex(uint(interface.index));
    const qint64 sent = m_socket->writeDatagram(datagram);
    const Outcome outcome = sent < 0               ? socketFailure()
                            : sent != bytes.size() ? Outcome{SendError::Socket, NotAllBytesSentText()}
                                                   : Outcome{};
    if (lcDatagram().isDebugEnabled())
        traceSend(bytes, interface, outcome);
    return outcome;
}

void DatagramSocket::traceSend(const QByteArray &bytes, const Interface &interface, const Outcome &outcome)
{
    const QByteArray to = endpointText(m_settings.target, m_settings.targetPort);
    const QByteArray via = interface.index > 0 ? interfaceText(uint(interface.index), interface.name)
                                               : QByteArray("the routing table's choice");
    if (outcome.ok()) {
        qCDebug(lcDatagram, "sent %lld bytes to %s via %s%s", qlonglong(bytes.size()), to.constData(), via.constData(),
                bytesText(bytes).constData());
    } else {
        qCDebug(lcDatagram, "could not send %lld bytes to %s via %s: %s", qlonglong(bytes.size()), to.constData(),
                via.constData(), qUtf8Printable(outcome.errorString.simplified()));
    }
}

// Reads everything the socket holds before returning: readyRead is not emitted
// again for datagrams that were already queued when it fired.
void DatagramSocket::drain()
{
    const bool tracing = lcDatagram().isDebugEnabled();
    // Copies are told apart by when they came in; a drain lasts milliseconds at most.
    m_now = EchoFilter::Clock::now();
    // Where a datagram came in costs a little more to read; it is needed only to
    // tell copies apart, or to show it in the trace.
    const bool withPath = tracing || m_echoes.isActive(m_now);
    const bool withSender = withPath || m_answers.needsSender();
#if defined(Q_OS_LINUX)
    if (m_batchedReader) {
        const int descriptor = int(m_socket->socketDescriptor());
        for (;;) {
            const int count = m_batchedReader->read(descriptor, withPath);
            m_readInBatches.fetch_add(quint64(count), std::memory_order_relaxed);
            for (int slot = 0; slot < count; ++slot) {
                m_batchedReader->describe(slot, withSender, withPath, m_arrival);
                take(m_batchedReader->bytes(slot), m_arrival, tracing);
            }
            if (count == BatchedReader::Slots)
                continue;
            // Qt watches the socket again only after one of its own reads. That read
            // takes one datagram at most: one that came in since goes on, and what
            // follows it is read many at a time again, so that a steady stream is
            // never left to the read of one datagram per call.
            if (!(withPath ? readWithPath(m_arrival) : readPlain(m_arrival, withSender)))
                break;
            take(m_buffer.constData(), m_arrival, tracing);
        }
        postBatch();
        return;
    }
#endif
    // Qt's read, until it finds the socket empty: the portable way.
    while (withPath ? readWithPath(m_arrival) : readPlain(m_arrival, withSender))
        take(m_buffer.constData(), m_arrival, tracing);
    postBatch();
}

// One byte more than the largest datagram we accept is read, so that a longer one
// shows itself by filling the buffer and can be dropped.
bool DatagramSocket::readPlain(Arrival &arrival, bool withSender)
{
    if (!withSender) {
        arrival.size = m_socket->readDatagram(m_buffer.data(), m_buffer.size());
        return arrival.size >= 0;
    }
    QHostAddress sender;
    quint16 senderPort = 0;
    arrival.size = m_socket->readDatagram(m_buffer.data(), m_buffer.size(), &sender, &senderPort);
    arrival.sender = sender.toIPv4Address();
    arrival.senderPort = senderPort;
    return arrival.size >= 0;
}

bool DatagramSocket::readWithPath(Arrival &arrival)
{
    const QNetworkDatagram datagram = m_socket->receiveDatagram(m_buffer.size());
    if (!datagram.isValid())
        return false;
    // The datagram's own buffer is as large as the largest datagram; what is kept
    // for dispatch is copied out at its real size.
    const QByteArray data = datagram.data();
    arrival.size = data.size();
    std::copy_n(data.constData(), arrival.size, m_buffer.data());
    arrival.sender = datagram.senderAddress().toIPv4Address();
    arrival.senderPort = quint16(datagram.senderPort());
    arrival.destination = datagram.destinationAddress().toIPv4Address();
    arrival.interfaceIndex = datagram.interfaceIndex();
    return true;
}

// Passes the datagram on, unless it is too long, a copy, or finds the queue full.
void DatagramSocket::take(const char *data, const Arrival &arrival, bool tracing)
{
    const QByteArrayView bytes(data, arrival.size);
    QByteArray from;
    if (tracing) {
        from = endpointText(QHostAddress(arrival.sender), arrival.senderPort) + " to "
               + QHostAddress(arrival.destination).toString().toLatin1() + " on "
               + tracedInterface(arrival.interfaceIndex);
    }
    if (arrival.size > m_maxDatagramSize) {
        qCDebug(lcDatagram, "dropped a datagram of more than %lld bytes from %s", qlonglong(m_maxDatagramSize),
                from.constData());
        return;
    }
    qCDebug(lcDatagram, "received %lld bytes from %s%s", qlonglong(arrival.size), from.constData(),
            bytesText(bytes).constData());

    switch (m_answers.judge(arrival.senderPort)) {
    case AnswerRule::Verdict::Answer:
        break;
    case AnswerRule::Verdict::NotFromDevicePort:
        qCDebug(lcDatagram, "dropped those %lld bytes from %s: devices answer from port %u only",
                qlonglong(arrival.size), from.constData(), uint(DevicePort));
        return;
    case AnswerRule::Verdict::BeforeFirstRequest:
        qCDebug(lcDatagram,
                "dropped those %lld bytes from %s: nothing was sent yet, so it answers no request of this run",
                qlonglong(arrival.size), from.constData());
        return;
    }
    if (m_echoes.isActive(m_now)
        && !m_echoes.admit({arrival.sender, arrival.senderPort}, bytes, {arrival.destination, arrival.interfaceIndex},
                           m_now)) {
        m_droppedEchoes.fetch_add(1, std::memory_order_relaxed);
        qCDebug(lcDatagram,
                "dropped those %lld bytes from %s: the same datagram from the same sender came in through "
                "another interface or address shortly before",
                qlonglong(arrival.size), from.constData());
        return;
    }
    ReceiveBudget &budget = m_queue->budget();
    if (!budget.tryReserve(arrival.size)) {
        if (tracing) {
            const ReceiveBudget::Counts waiting = budget.counts();
            qCDebug(
                lcDatagram, "dropped those %lld bytes from %s: %lld datagrams (%lld bytes) already wait for dispatch",
                qlonglong(arrival.size), from.constData(), qlonglong(waiting.waiting), qlonglong(waiting.waitingBytes));
        }
        return;
    }
    m_batch.append(bytes);
    if (m_batch.count() >= PostBatchSize)
        postBatch();
}

void DatagramSocket::postBatch()
{
    if (!m_batch.isEmpty())
        m_queue->post(std::exchange(m_batch, {}));
}

// Looking a name up costs a few system calls; the trace names the interface of
// every datagram.
const QByteArray &DatagramSocket::tracedInterface(uint index)
{
    auto text = m_interfaceTexts.constFind(index);
    if (text == m_interfaceTexts.cend()) {
        const QString name = index == 0 ? QString() : QNetworkInterface::interfaceNameFromIndex(int(index));
        text = m_interfaceTexts.insert(index, interfaceText(index, name));
    }
    return *text;
}

} // namespace Ranvo
