// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "devicesimulator.h"

#include "generateddevices.h"
#include "protocol/devicerow.h"
#include "protocol/localnetworks.h"
#include "simulatoroutput.h"
#include "socketsending.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Ranvo::Simulator {

DeviceSimulator::DeviceSimulator(const SimulatorOptions &options)
    : m_firstByte(options.firstByte)
    , m_burst(options.burst)
    , m_lag(options.lag)
    , m_flood(options.firstByte)
    , m_lossPercent(options.lossPercent)
    , m_loss(options.lossSeed)
{
    m_devices.reserve(std::size_t(options.devices.size()));
    for (const DeviceSettings &device : options.devices)
        m_devices.emplace_back(device.factory, device.ack, options.powerWindow, options.firstByte);
    connect(&m_socket, &QUdpSocket::readyRead, this, &DeviceSimulator::readDatagrams);
    // Encoded once: a burst is timed by how fast it leaves, not by how fast it is made.
    for (int number = 1; number <= m_burst; ++number)
        m_burstDatagrams.append(BuildAnnouncement(BurstDevice(number), m_firstByte));
    m_clock.start();
}

DeviceSimulator::~DeviceSimulator() = default;

bool DeviceSimulator::listen()
{
    // Exclusive: a second simulator (or the program) on the same port would split
    // the datagrams between them and make every test result a guess.
    if (!m_socket.bind(QHostAddress::AnyIPv4, DevicePort, QAbstractSocket::DontShareAddress)) {
        PrintError(u"cannot listen on UDP port "_s + QString::number(DevicePort) + u": "_s + m_socket.errorString());
        return false;
    }
    watchStandardInput();
    PrintLine(stdout, "ready");
    return true;
}

void DeviceSimulator::readDatagrams()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid()) {
            PrintError(u"cannot read a datagram: "_s + m_socket.errorString());
            return;
        }
        const QByteArray bytes = datagram.data();
        QByteArray line = "rx " + datagram.senderAddress().toString().toLatin1() + ':'
                          + QByteArray::number(datagram.senderPort()) + ' ' + QByteArray::number(bytes.size());
        if (!bytes.isEmpty())
            line += ' ' + bytes.toHex();
        PrintLine(stdout, line);
        if (!isOwn(datagram))
            answer(bytes, datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

// A broadcast we send comes back to our own socket; answering it would make the
// simulator talk to itself.
bool DeviceSimulator::isOwn(const QNetworkDatagram &datagram) const
{
    return datagram.senderPort() == m_socket.localPort()
           && QNetworkInterface::allAddresses().contains(datagram.senderAddress());
}

void DeviceSimulator::answer(const QByteArray &bytes, const QHostAddress &sender, quint16 senderPort)
{
    if (m_burst >= 0 && IsDiscoveryRequest(bytes)) {
        answerWithBurst(bytes, sender, senderPort);
        return;
    }
    const std::chrono::milliseconds heardAt = now();
    const std::chrono::milliseconds lag =
        m_lag && sender.toIPv4Address() == PackedAddress(m_lag->address) ? m_lag->lag : 0ms;
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        if (lose(m_devices[i], "in"))
            continue;
        const std::optional<Reply> reply = m_devices[i].receive(bytes, heardAt);
        if (!reply)
            continue;
        if (reply->delay + lag == 0ms) {
            if (!lose(m_devices[i], "out"))
                send(reply->datagram, sender, senderPort);
            continue;
        }
        // A device that has gone silent meanwhile keeps the answer it owed to itself.
        QTimer::singleShot(reply->delay + lag, Qt::PreciseTimer, this,
                           [this, i, datagram = reply->datagram, sender, senderPort] {
                               if (!m_devices[i].isSilent() && !lose(m_devices[i], "out"))
                                   send(datagram, sender, senderPort);
                           });
    }
}

bool DeviceSimulator::lose(const SimulatedDevice &device, const char *way)
{
    if (m_lossPercent == 0 || int(m_loss.bounded(100)) >= m_lossPercent)
        return false;
    PrintLine(stdout, QByteArray(QByteArray("lost ") + way + ' ' + MacText(device.announcement().mac).toLatin1()));
    return true;
}

// The devices' answers and the burst's, back to back, then how many really left.
void DeviceSimulator::answerWithBurst(const QByteArray &request, const QHostAddress &sender, quint16 senderPort)
{
    const std::chrono::milliseconds heardAt = now();
    QByteArrayList answers;
    for (SimulatedDevice &device : m_devices) {
        if (const std::optional<Reply> reply = device.receive(request, heardAt))
            answers.append(reply->datagram);
    }
    answers.append(m_burstDatagrams);
    PrintLine(stdout, QByteArray("sent " + QByteArray::number(sendBackToBack(answers, sender, senderPort))));
}

bool DeviceSimulator::send(const QByteArray &bytes, const QHostAddress &address, quint16 port)
{
    if (m_socket.writeDatagram(bytes, address, port) != bytes.size()) {
        PrintSendError(m_socket, bytes.size(), address, port);
        return false;
    }
    return true;
}

// As fast as the socket takes them, the way a whole segment of devices answers at
// once. Returns how many really left; a hard failure ends the burst.
qsizetype DeviceSimulator::sendBackToBack(const QByteArrayList &datagrams, const QHostAddress &address, quint16 port)
{
    qsizetype sent = 0;
    for (const QByteArray &datagram : datagrams) {
        QElapsedTimer refused;
        SendResult result;
        while ((result = TrySend(m_socket, datagram, address, port)) == SendResult::Busy) {
            if (!refused.isValid())
                refused.start();
            else if (refused.hasExpired(SendRetryLimit.count()))
                break;
            WaitUntilWritable(m_socket, 10ms);
        }
        if (result != SendResult::Sent) {
            PrintSendError(m_socket, datagram.size(), address, port);
            break;
        }
        ++sent;
    }
    return sent;
}

void DeviceSimulator::watchStandardInput()
{
#if defined(Q_OS_UNIX)
    m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_stdin, &QSocketNotifier::activated, this, &DeviceSimulator::readStandardInput);
#endif
}

void DeviceSimulator::readStandardInput()
{
#if defined(Q_OS_UNIX)
    char buffer[4096];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) {
        // A test may close our input once it has nothing more to say; the devices
        // keep answering until we are terminated.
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

void DeviceSimulator::runCommand(const QString &line)
{
    if (line.isEmpty())
        return;
    const std::optional<InputCommand> command = ParseInputLine(line);
    if (!command) {
        PrintError(u"ignored input line \""_s + line + u"\": expected "_s + InputLineForms());
        return;
    }
    if (const auto *sendCommand = std::get_if<SendCommand>(&*command)) {
        send(sendCommand->bytes, sendCommand->target.address, sendCommand->target.port);
    } else if (const auto *announce = std::get_if<AnnounceCommand>(&*command)) {
        for (const SimulatedDevice &device : m_devices) {
            if (const std::optional<QByteArray> announcement = device.announce())
                send(*announcement, announce->target.address, announce->target.port);
        }
    } else if (const auto *flood = std::get_if<FloodCommand>(&*command)) {
        m_flood.start(flood->target, flood->seconds, flood->seed);
    } else if (const auto *controlCommand = std::get_if<ControlCommand>(&*command)) {
        control(*controlCommand, line);
    }
}

void DeviceSimulator::control(const ControlCommand &command, const QString &line)
{
    bool reached = false;
    for (SimulatedDevice &device : m_devices) {
        if (command.mac && device.announcement().mac != *command.mac)
            continue;
        reached = true;
        const QByteArray mac = MacText(device.announcement().mac).toLatin1();
        switch (command.action) {
        case ControlCommand::Action::PowerCycle:
            device.powerCycle(now());
            PrintLine(stdout,
                      QByteArray("power-cycled " + mac + ' ' + AddressText(device.announcement().address).toLatin1()));
            break;
        case ControlCommand::Action::Silence:
            device.setSilent(true);
            PrintLine(stdout, QByteArray("silent " + mac));
            break;
        case ControlCommand::Action::Resume:
            device.setSilent(false);
            PrintLine(stdout, QByteArray("resumed " + mac));
            break;
        }
    }
    if (!reached) {
        PrintError(u"ignored input line \""_s + line + u"\": "_s
                   + (command.mac ? u"no device has that MAC"_s : u"there are no devices"_s));
    }
}

std::chrono::milliseconds DeviceSimulator::now() const
{
    return std::chrono::milliseconds(m_clock.elapsed());
}

} // namespace Ranvo::Simulator
