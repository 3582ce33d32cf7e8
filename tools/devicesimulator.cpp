// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// ranvo-device-simulator: plays one or more Ranvo devices on UDP port 9100 so that
// the program can be tested end to end without hardware. It answers discovery
// requests and commands the way the appliances do, logs every datagram it hears on
// standard output and takes commands on standard input to send datagrams of its own.

#include "devicedatagrams.h"
#include "devicerow.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(Q_OS_UNIX)
#include <poll.h>
#include <unistd.h>
#else
#include <QThread>
#endif

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int UsageExitCode = 2;

// Generated devices (--count) live in a documentation range and use locally
// administered MACs, so they can never be mistaken for real appliances.
constexpr quint32 GeneratedAddressBase = (198u << 24) | (51u << 16) | (100u << 8);
constexpr int MaxGeneratedDevices = 0xFFFF;

// Burst and flood devices come from the benchmarking range 198.18.0.0/15, one half
// each, and from MAC blocks of their own, so that no two generated devices share a
// MAC whichever options a test combines.
constexpr quint32 BurstAddressBase = (198u << 24) | (18u << 16);
constexpr quint32 FloodAddressBase = (198u << 24) | (19u << 16);
constexpr quint8 BurstMacBlock = 0x01;
constexpr quint8 FloodMacBlock = 0x02;
constexpr int MaxBurst = 1000000;

// A flood is junk of every length up to a jumbo frame with one announcement in ten,
// at a rate a busy segment can really carry: heavy enough to keep the program's
// receive path busy, light enough that the kernel need not drop any of it.
constexpr int FloodSocketCount = 4;
constexpr int FloodRatePerSecond = 3000;
constexpr int FloodValidOneIn = 10;
constexpr int FloodMaxJunkSize = 9000;
constexpr int FloodMaxSeconds = 3600;
constexpr int FloodMaxPerTick = 64; // after a stall, catch up gently, not in one gush

// How long a sender waits for the kernel to take a datagram it refused for lack of
// buffer room, before it calls the failure real.
constexpr std::chrono::milliseconds SendRetryLimit = 1000ms;

void printLine(std::FILE *stream, QByteArrayView line)
{
    // Flushed per line: the tests read this output while the simulator runs.
    std::fwrite(line.data(), 1, size_t(line.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void printError(const QString &message)
{
    printLine(stderr, QByteArray("ranvo-device-simulator: " + message.toLocal8Bit()));
}

// How a device answers a command for its MAC: at once, after a delay, or never.
struct AckPolicy
{
    bool answers = true;
    std::chrono::milliseconds delay{0};
};

struct SimulatedDevice
{
    Ranvo::DeviceAnnouncement announcement;
    AckPolicy ack;
};

bool isDecimal(QStringView text, qsizetype maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool isHex(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

// Dotted quad only: the shorthand forms that inet_aton takes ("10.1") are almost
// always typing mistakes in a test's command line.
std::optional<Ranvo::Ipv4Octets> parseIpv4(QStringView text)
{
    const QList<QStringView> parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    Ranvo::Ipv4Octets octets;
    for (std::size_t i = 0; i < octets.size(); ++i) {
        const QStringView part = parts[qsizetype(i)];
        if (!isDecimal(part, 3) || part.toUInt() > 255)
            return std::nullopt;
        octets[i] = quint8(part.toUInt());
    }
    return octets;
}

std::optional<quint16> parsePort(QStringView text)
{
    if (!isDecimal(text, 5) || text.toUInt() > 0xFFFF)
        return std::nullopt;
    return quint16(text.toUInt());
}

std::optional<AckPolicy> parseAck(QStringView text)
{
    if (text == u"now")
        return AckPolicy{};
    if (text == u"never")
        return AckPolicy{false, 0ms};
    if (text.endsWith(u"ms") && isDecimal(text.chopped(2), 9))
        return AckPolicy{true, std::chrono::milliseconds(text.chopped(2).toInt())};
    return std::nullopt;
}

std::optional<QByteArray> parseHex(QStringView text)
{
    if (text.size() % 2 != 0 || !isHex(text))
        return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

struct Endpoint
{
    QHostAddress address;
    quint16 port = 0;
};

// "192.0.2.1:9100"
std::optional<Endpoint> parseEndpoint(QStringView text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const std::optional<Ranvo::Ipv4Octets> octets = parseIpv4(text.first(colon));
    const std::optional<quint16> port = parsePort(text.sliced(colon + 1));
    if (!octets || !port || *port == 0)
        return std::nullopt;
    const quint32 address = (quint32((*octets)[0]) << 24) | (quint32((*octets)[1]) << 16)
        | (quint32((*octets)[2]) << 8) | quint32((*octets)[3]);
    return Endpoint{QHostAddress(address), *port};
}

// NAME,ADDRESS,PORT,MAC[,ACK]. The fields are taken from the right, so a name may
// itself contain commas ("Lab, floor 2,10.1.2.3,80,...").
std::optional<SimulatedDevice> parseDevice(const QString &argument, QString *error)
{
    QList<QStringView> fields = QStringView(argument).split(u',');
    const auto fail = [&](const QString &why) {
        *error = u"bad --device \""_s + argument + u"\": "_s + why;
        return std::nullopt;
    };
    if (fields.size() < 4)
        return fail(u"expected NAME,ADDRESS,PORT,MAC[,ACK]"_s);

    SimulatedDevice device;
    // A trailing field that is no MAC is the acknowledgement mode if a MAC stands
    // before it; otherwise it is a mistyped MAC and is reported as such.
    if (!Ranvo::ParseMac(fields.last()) && fields.size() >= 5 && Ranvo::ParseMac(fields[fields.size() - 2])) {
        const std::optional<AckPolicy> ack = parseAck(fields.takeLast());
        if (!ack)
            return fail(u"ACK must be now, never or a delay such as 1500ms"_s);
        device.ack = *ack;
    }

    const QStringView macText = fields.takeLast();
    const std::optional<Ranvo::MacAddress> mac = Ranvo::ParseMac(macText);
    if (!mac)
        return fail(u"\""_s + macText + u"\" is not a MAC address like 0A:0B:0C:0D:0E:0F"_s);
    const QStringView portText = fields.takeLast();
    const std::optional<quint16> port = parsePort(portText);
    if (!port)
        return fail(u"\""_s + portText + u"\" is not a port number (0 to 65535)"_s);
    const QStringView addressText = fields.takeLast();
    const std::optional<Ranvo::Ipv4Octets> address = parseIpv4(addressText);
    if (!address)
        return fail(u"\""_s + addressText + u"\" is not an IPv4 address like 10.1.2.3"_s);

    QString name;
    for (qsizetype i = 0; i < fields.size(); ++i)
        name += (i > 0 ? u","_s : QString()) + fields[i];
    if (name.size() > Ranvo::NameFieldSize)
        return fail(u"the name is longer than 21 characters"_s);
    for (QChar c : std::as_const(name)) {
        if (c.unicode() > 0xFF)
            return fail(u"the name has a character outside Latin-1"_s);
    }

    device.announcement = {name, *address, *port, *mac};
    return device;
}

SimulatedDevice generatedDevice(int number)
{
    const quint32 address = GeneratedAddressBase + quint32(number);
    SimulatedDevice device;
    device.announcement.name = u"Ranvo-"_s + QString::number(number).rightJustified(4, u'0');
    device.announcement.address = {quint8(address >> 24), quint8(address >> 16), quint8(address >> 8),
                                   quint8(address)};
    device.announcement.port = 80;
    device.announcement.mac = {0x02, 0x52, 0x00, 0x00, quint8(number >> 8), quint8(number)};
    return device;
}

// Burst and flood devices: a 24-bit number in the MAC, the low 16 bits in the address.
SimulatedDevice numberedDevice(QStringView prefix, quint32 addressBase, quint8 macBlock, int number)
{
    const quint32 address = addressBase + (quint32(number) & 0xFFFF);
    SimulatedDevice device;
    device.announcement.name = prefix + QString::number(number).rightJustified(7, u'0');
    device.announcement.address = {quint8(address >> 24), quint8(address >> 16), quint8(address >> 8),
                                   quint8(address)};
    device.announcement.port = 80;
    device.announcement.mac = {0x02, 0x52, macBlock, quint8(number >> 16), quint8(number >> 8), quint8(number)};
    return device;
}

// The acknowledgement a device with this MAC owes for the datagram; empty if the
// datagram is no command for it.
QByteArrayView acknowledgementFor(const QByteArray &datagram, const Ranvo::MacAddress &mac)
{
    if (datagram == Ranvo::BuildFactoryDefaultsCommand(mac))
        return Ranvo::FactoryDefaultsTag;
    // A set-address command ends with the new address, which a stateless device has
    // no use for: the header and the MAC before it are what pick the device.
    const QByteArray setAddress = Ranvo::BuildSetAddressCommand(mac, {});
    if (datagram.size() == setAddress.size() && datagram.startsWith(setAddress.chopped(4)))
        return Ranvo::SetAddressTag;
    return {};
}

// Whether a refused datagram may be offered again: the kernel had no buffer room
// for it just then, which a sender at full speed runs into.
bool isTransientSendFailure(const QUdpSocket &socket, int error)
{
#if defined(Q_OS_UNIX)
    if (error == ENOBUFS || error == EAGAIN)
        return true;
#else
    Q_UNUSED(error);
#endif
    return socket.error() == QAbstractSocket::TemporaryError;
}

void waitUntilWritable(const QUdpSocket &socket, std::chrono::milliseconds timeout)
{
#if defined(Q_OS_UNIX)
    pollfd descriptor{int(socket.socketDescriptor()), POLLOUT, 0};
    ::poll(&descriptor, 1, int(timeout.count()));
#else
    Q_UNUSED(socket);
    QThread::msleep(ulong(timeout.count()));
#endif
}

enum class SendResult { Sent, Busy, Failed };

// One attempt; errno is taken straight after the call, before anything can change it.
SendResult trySend(QUdpSocket &socket, const QByteArray &bytes, const QHostAddress &address, quint16 port)
{
    const qint64 sent = socket.writeDatagram(bytes, address, port);
    const int error = errno;
    if (sent == bytes.size())
        return SendResult::Sent;
    return sent < 0 && isTransientSendFailure(socket, error) ? SendResult::Busy : SendResult::Failed;
}

void printSendError(const QUdpSocket &socket, qsizetype size, const QHostAddress &address, quint16 port)
{
    printError(u"cannot send "_s + QString::number(size) + u" bytes to "_s + address.toString() + u':'
               + QString::number(port) + u": "_s + socket.errorString());
}

class DeviceSimulator : public QObject
{
public:
    // burst < 0: no burst, and no "sent" line either.
    DeviceSimulator(QList<SimulatedDevice> devices, quint8 firstByte, int burst)
        : m_devices(std::move(devices))
        , m_firstByte(firstByte)
        , m_burst(burst)
    {
        connect(&m_socket, &QUdpSocket::readyRead, this, &DeviceSimulator::readDatagrams);
        m_floodTimer.setTimerType(Qt::PreciseTimer);
        m_floodTimer.setInterval(1ms);
        connect(&m_floodTimer, &QTimer::timeout, this, &DeviceSimulator::floodSome);
        // Encoded once: a burst is timed by how fast it leaves, not by how fast it is made.
        for (int number = 1; number <= m_burst; ++number) {
            m_burstDatagrams.append(Ranvo::BuildAnnouncement(
                numberedDevice(u"Burst-", BurstAddressBase, BurstMacBlock, number).announcement, m_firstByte));
        }
    }

    bool listen()
    {
        // Exclusive: a second simulator (or the program) on the same port would
        // split the datagrams between them and make every test result a guess.
        if (!m_socket.bind(QHostAddress::AnyIPv4, Ranvo::DevicePort, QAbstractSocket::DontShareAddress)) {
            printError(u"cannot listen on UDP port "_s + QString::number(Ranvo::DevicePort) + u": "_s
                       + m_socket.errorString());
            return false;
        }
        watchStandardInput();
        printLine(stdout, "ready");
        return true;
    }

private:
    void readDatagrams()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket.receiveDatagram();
            if (!datagram.isValid()) {
                printError(u"cannot read a datagram: "_s + m_socket.errorString());
                return;
            }
            const QByteArray bytes = datagram.data();
            QByteArray line = "rx " + datagram.senderAddress().toString().toLatin1() + ':'
                + QByteArray::number(datagram.senderPort()) + ' ' + QByteArray::number(bytes.size());
            if (!bytes.isEmpty())
                line += ' ' + bytes.toHex();
            printLine(stdout, line);
            if (!isOwn(datagram))
                answer(bytes, datagram.senderAddress(), quint16(datagram.senderPort()));
        }
    }

    // A broadcast we send comes back to our own socket; answering it would make the
    // simulator talk to itself.
    bool isOwn(const QNetworkDatagram &datagram) const
    {
        return datagram.senderPort() == m_socket.localPort()
            && QNetworkInterface::allAddresses().contains(datagram.senderAddress());
    }

    void answer(const QByteArray &bytes, const QHostAddress &sender, quint16 senderPort)
    {
        if (bytes == QByteArrayView(Ranvo::DiscoveryRequest.data(), Ranvo::DiscoveryRequest.size())) {
            if (m_burst < 0) {
                for (const SimulatedDevice &device : std::as_const(m_devices))
                    send(Ranvo::BuildAnnouncement(device.announcement, m_firstByte), sender, senderPort);
                return;
            }
            QByteArrayList answers;
            for (const SimulatedDevice &device : std::as_const(m_devices))
                answers.append(Ranvo::BuildAnnouncement(device.announcement, m_firstByte));
            answers.append(m_burstDatagrams);
            printLine(stdout, QByteArray("sent " + QByteArray::number(sendBackToBack(answers, sender, senderPort))));
            return;
        }

        for (const SimulatedDevice &device : std::as_const(m_devices)) {
            const QByteArrayView ack = acknowledgementFor(bytes, device.announcement.mac);
            if (ack.isEmpty() || !device.ack.answers)
                continue;
            const QByteArray reply = ack.toByteArray();
            if (device.ack.delay == 0ms) {
                send(reply, sender, senderPort);
            } else {
                QTimer::singleShot(device.ack.delay, Qt::PreciseTimer, this,
                                   [this, reply, sender, senderPort] { send(reply, sender, senderPort); });
            }
        }
    }

    bool send(const QByteArray &bytes, const QHostAddress &address, quint16 port)
    {
        if (m_socket.writeDatagram(bytes, address, port) != bytes.size()) {
            printSendError(m_socket, bytes.size(), address, port);
            return false;
        }
        return true;
    }

    // As fast as the socket takes them, the way a whole segment of devices answers at
    // once. Returns how many really left; a hard failure ends the burst.
    qsizetype sendBackToBack(const QByteArrayList &datagrams, const QHostAddress &address, quint16 port)
    {
        qsizetype sent = 0;
        for (const QByteArray &datagram : datagrams) {
            QElapsedTimer refused;
            SendResult result;
            while ((result = trySend(m_socket, datagram, address, port)) == SendResult::Busy) {
                if (!refused.isValid())
                    refused.start();
                else if (refused.hasExpired(SendRetryLimit.count()))
                    break;
                waitUntilWritable(m_socket, 10ms);
            }
            if (result != SendResult::Sent) {
                printSendError(m_socket, datagram.size(), address, port);
                break;
            }
            ++sent;
        }
        return sent;
    }

    bool startFlood(const Endpoint &target, int seconds, quint32 seed)
    {
        if (m_floodTimer.isActive()) {
            printError(u"a flood is already running"_s);
            return false;
        }
        if (m_floodSockets.empty()) {
            for (int i = 0; i < FloodSocketCount; ++i) {
                auto socket = std::make_unique<QUdpSocket>();
                // Any free port: the program must take junk from several senders at once.
                if (!socket->bind(QHostAddress::AnyIPv4, 0)) {
                    printError(u"cannot open a flood socket: "_s + socket->errorString());
                    m_floodSockets.clear();
                    return false;
                }
                m_floodSockets.push_back(std::move(socket));
            }
        }
        m_floodTarget = target;
        m_floodRandom.seed(seed);
        m_floodDuration = std::chrono::seconds(seconds);
        m_floodHasNext = false;
        m_floodDevices = 0;
        m_floodAttempts = 0;
        m_floodValid = 0;
        m_floodTotal = 0;
        m_floodClock.start();
        m_floodTimer.start();
        return true;
    }

    // The next datagram of the flood, the same sequence for the same seed.
    void makeFloodDatagram()
    {
        m_floodHasNext = true;
        m_floodNextValid = m_floodRandom.bounded(FloodValidOneIn) == 0;
        if (m_floodNextValid) {
            m_floodNext = Ranvo::BuildAnnouncement(
                numberedDevice(u"Flood-", FloodAddressBase, FloodMacBlock, ++m_floodDevices).announcement,
                m_firstByte);
            return;
        }
        // Junk never has the length of an announcement, nor is it an acknowledgement,
        // so that the valid announcements counted are exactly the ones listed.
        qsizetype size = m_floodRandom.bounded(FloodMaxJunkSize + 1);
        if (size == Ranvo::AnnouncementSize)
            ++size;
        m_floodWords.resize(std::size_t((size + 3) / 4));
        m_floodNext = QByteArray(size, Qt::Uninitialized);
        if (size > 0) {
            m_floodRandom.fillRange(m_floodWords.data(), qsizetype(m_floodWords.size()));
            std::memcpy(m_floodNext.data(), m_floodWords.data(), std::size_t(size));
        }
        if (Ranvo::RecognizeAcknowledgement(m_floodNext) != Ranvo::Acknowledgement::None)
            m_floodNext[0] = char(~m_floodNext[0]);
    }

    void floodSome()
    {
        const std::chrono::nanoseconds elapsed(m_floodClock.nsecsElapsed());
        if (elapsed >= m_floodDuration) {
            m_floodTimer.stop();
            printLine(stdout, QByteArray("flooded " + QByteArray::number(m_floodValid) + ' '
                                         + QByteArray::number(m_floodTotal)));
            return;
        }
        const qint64 due = elapsed.count() * FloodRatePerSecond / 1000000000;
        for (int i = 0; i < FloodMaxPerTick && m_floodAttempts < due; ++i) {
            if (!m_floodHasNext)
                makeFloodDatagram();
            QUdpSocket &socket = *m_floodSockets[std::size_t(m_floodAttempts % FloodSocketCount)];
            switch (trySend(socket, m_floodNext, m_floodTarget.address, m_floodTarget.port)) {
            case SendResult::Busy:
                return; // the same datagram again at the next tick
            case SendResult::Failed:
                printSendError(socket, m_floodNext.size(), m_floodTarget.address, m_floodTarget.port);
                break;
            case SendResult::Sent:
                ++m_floodTotal;
                if (m_floodNextValid)
                    ++m_floodValid;
                break;
            }
            ++m_floodAttempts;
            m_floodHasNext = false;
        }
    }

    void watchStandardInput()
    {
#if defined(Q_OS_UNIX)
        m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_stdin, &QSocketNotifier::activated, this, &DeviceSimulator::readStandardInput);
#endif
    }

    void readStandardInput()
    {
#if defined(Q_OS_UNIX)
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (count <= 0) {
            // A test may close our input once it has nothing more to say; the
            // devices keep answering until we are terminated.
            m_stdin->setEnabled(false);
            return;
        }
        m_stdinBuffer.append(buffer, count);
        qsizetype newline;
        while ((newline = m_stdinBuffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_stdinBuffer.first(newline);
            m_stdinBuffer.remove(0, newline + 1);
            runCommand(QString::fromUtf8(line).simplified());
        }
#endif
    }

    void runCommand(const QString &line)
    {
        if (line.isEmpty())
            return;
        const QStringList words = line.split(u' ');
        const std::optional<Endpoint> target = words.size() >= 2 ? parseEndpoint(words[1]) : std::nullopt;
        if (words[0] == u"send" && target && words.size() <= 3) {
            // No HEX sends an empty datagram, which is a case worth testing too.
            if (const std::optional<QByteArray> bytes = parseHex(words.value(2))) {
                send(*bytes, target->address, target->port);
                return;
            }
        } else if (words[0] == u"announce" && target && words.size() == 2) {
            for (const SimulatedDevice &device : std::as_const(m_devices))
                send(Ranvo::BuildAnnouncement(device.announcement, m_firstByte), target->address, target->port);
            return;
        } else if (words[0] == u"flood" && target && words.size() == 4 && isDecimal(words[2], 4)
                   && isDecimal(words[3], 10)) {
            const int seconds = words[2].toInt();
            bool seedOk = false;
            const quint32 seed = words[3].toUInt(&seedOk);
            if (seconds >= 1 && seconds <= FloodMaxSeconds && seedOk) {
                startFlood(*target, seconds, seed);
                return;
            }
        }
        printError(u"ignored input line \""_s + line
                   + u"\": expected \"send ADDRESS:PORT HEX\", \"announce ADDRESS:PORT\" or "
                     "\"flood ADDRESS:PORT SECONDS SEED\""_s);
    }

    QList<SimulatedDevice> m_devices;
    quint8 m_firstByte = 0;
    int m_burst = -1;
    QByteArrayList m_burstDatagrams;
    QUdpSocket m_socket;
    QSocketNotifier *m_stdin = nullptr;
    QByteArray m_stdinBuffer;

    std::vector<std::unique_ptr<QUdpSocket>> m_floodSockets;
    QTimer m_floodTimer;
    QElapsedTimer m_floodClock;
    std::chrono::nanoseconds m_floodDuration{0};
    Endpoint m_floodTarget;
    QRandomGenerator m_floodRandom;
    std::vector<quint32> m_floodWords;
    QByteArray m_floodNext; // made but not yet taken by the kernel
    bool m_floodHasNext = false;
    bool m_floodNextValid = false;
    int m_floodDevices = 0;
    qint64 m_floodAttempts = 0;
    qint64 m_floodValid = 0;
    qint64 m_floodTotal = 0;
};

QString description()
{
    return uR"(Plays Ranvo devices on UDP port 9100 (all addresses) for tests of the setup utility.

Each device answers a discovery request with its announcement, sent to the
requester's address and port, and answers a factory-defaults or set-address
command for its MAC with "FACT" or "IP  " according to its ACK mode. Devices keep
no state: a set-address command does not change the address they announce.

Device: --device NAME,ADDRESS,PORT,MAC[,ACK]
  NAME     up to 21 Latin-1 characters (may contain commas)
  ADDRESS  IPv4 address announced, e.g. 10.1.2.3
  PORT     web port announced, 0 to 65535
  MAC      e.g. 0A:0B:0C:0D:0E:0F
  ACK      now (default), never, or a delay such as 1500ms

Burst: --burst N adds N generated devices Burst-0000001.. (198.18.0.0/16,
MAC 02:52:01:00:00:01 onwards) to every answer to a discovery request, and the
whole answer is sent back to back as fast as the socket takes it.

Standard output: "ready" once listening, then one line per datagram received,
including the simulator's own broadcasts, which it does not answer:
  rx SENDER_IP:SENDER_PORT LENGTH HEX      (no HEX for an empty datagram)
With --burst, after each answer to a discovery request:
  sent N                    how many announcements really left
After a flood:
  flooded VALID TOTAL       announcements, and datagrams in all, that left

Standard input, one command per line:
  send ADDRESS:PORT HEX     send these bytes (hex, may be empty)
  announce ADDRESS:PORT     send every device's announcement there
  flood ADDRESS:PORT SECONDS SEED
                            for SECONDS (1 to 3600) send about 3000 datagrams a
                            second there from 4 ports of their own: random junk of
                            0 to 9000 bytes, and one in ten an announcement of a
                            new device Flood-0000001.. (198.19.0.0/16, MAC
                            02:52:02:00:00:01 onwards). Junk is never 34 bytes
                            long nor "FACT" or "IP  ". The same SEED (0 to
                            4294967295) gives the same datagrams in the same order.

Exit code 2 on bad arguments or when the port cannot be bound.)"_s;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"ranvo-device-simulator"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption deviceOption(u"device"_s, u"Play this device (repeatable)."_s,
                                          u"NAME,ADDRESS,PORT,MAC[,ACK]"_s);
    const QCommandLineOption countOption(
        u"count"_s,
        u"Also play N generated devices Ranvo-0001.., announced at 198.51.100.1 onwards, "
        "port 80, MAC 02:52:00:00:00:01 onwards, acknowledging at once."_s,
        u"N"_s);
    const QCommandLineOption firstByteOption(
        u"first-byte"_s, u"Value of the first, uninterpreted byte of every announcement (default 0)."_s,
        u"0-255"_s, u"0"_s);
    const QCommandLineOption burstOption(
        u"burst"_s,
        u"Answer every discovery request with N more generated devices as well, sent back to back, "
        "and print \"sent N\" after each answer (N up to 1000000)."_s,
        u"N"_s);
    parser.addOptions({deviceOption, countOption, firstByteOption, burstOption});

    const auto usageError = [](const QString &message) {
        printError(message);
        printLine(stderr, "Try --help.");
        return UsageExitCode;
    };

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption))
        parser.showHelp(0);
    if (parser.isSet(u"help-all"_s))
        parser.process(QCoreApplication::arguments()); // prints the help with Qt's options and exits
    if (!parser.positionalArguments().isEmpty())
        return usageError(u"unexpected argument \""_s + parser.positionalArguments().constFirst() + u'"');

    QList<SimulatedDevice> devices;
    for (const QString &argument : parser.values(deviceOption)) {
        QString error;
        const std::optional<SimulatedDevice> device = parseDevice(argument, &error);
        if (!device)
            return usageError(error);
        devices.append(*device);
    }

    if (parser.isSet(countOption)) {
        const QString countText = parser.value(countOption);
        if (!isDecimal(countText, 5) || countText.toInt() > MaxGeneratedDevices)
            return usageError(u"--count must be a number from 0 to "_s
                              + QString::number(MaxGeneratedDevices));
        for (int number = 1; number <= countText.toInt(); ++number)
            devices.append(generatedDevice(number));
    }

    const QString firstByteText = parser.value(firstByteOption);
    if (!isDecimal(firstByteText, 3) || firstByteText.toUInt() > 255)
        return usageError(u"--first-byte must be a number from 0 to 255"_s);

    int burst = -1;
    if (parser.isSet(burstOption)) {
        const QString burstText = parser.value(burstOption);
        if (!isDecimal(burstText, 7) || burstText.toInt() > MaxBurst)
            return usageError(u"--burst must be a number from 0 to "_s + QString::number(MaxBurst));
        burst = burstText.toInt();
    }

    DeviceSimulator simulator(std::move(devices), quint8(firstByteText.toUInt()), burst);
    if (!simulator.listen())
        return UsageExitCode;
    return app.exec();
}
