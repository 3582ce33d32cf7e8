// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "setupsession.h"

#include <QEventLoop>
#include <QTimer>

using namespace std::chrono_literals;

namespace Ranvo::Cli {

namespace {

// The window's wait too: a device that takes a command answers well within it.
constexpr std::chrono::milliseconds AcknowledgementTimeout = 1s;

constexpr int AcknowledgedCode = 1;
constexpr int SendFailedCode = 2;

// How soon a watch ends after Ctrl+C.
constexpr std::chrono::milliseconds StopPollInterval = 100ms;

bool sendDiscoveryRequest(DatagramEndpoint &endpoint)
{
    return endpoint.broadcast(QByteArrayView(DiscoveryRequest.data(), qsizetype(DiscoveryRequest.size())));
}

} // namespace

SetupSession::Outcome SetupSession::discover(std::chrono::milliseconds wait, QList<DeviceAnnouncement> *devices)
{
    QEventLoop loop;
    // Our own broadcast comes back to the socket too; only 34-byte datagrams are
    // announcements.
    m_endpoint.connectReceiver(
        &loop,
        [devices](const QByteArray &datagram) {
            if (const std::optional<DeviceAnnouncement> announcement = ParseAnnouncement(datagram))
                devices->append(*announcement);
        });

    if (!sendDiscoveryRequest(m_endpoint))
        return Outcome::SocketFailure;
    QTimer::singleShot(wait, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return Outcome::Done;
}

SetupSession::Outcome SetupSession::watch(std::chrono::milliseconds interval, const WatchHandlers &handlers)
{
    QEventLoop loop;
    m_endpoint.connectReceiver(
        &loop,
        [&handlers](const QByteArray &datagram) {
            if (const std::optional<DeviceAnnouncement> announcement = ParseAnnouncement(datagram))
                handlers.heard(*announcement);
        });

    QTimer rounds;
    rounds.setTimerType(Qt::PreciseTimer);
    rounds.setInterval(interval);
    QObject::connect(&rounds, &QTimer::timeout, &loop, [this, &loop, &handlers] {
        handlers.roundEnded();
        if (!sendDiscoveryRequest(m_endpoint))
            loop.exit(SendFailedCode);
    });
    QTimer stopPoll;
    stopPoll.setInterval(StopPollInterval);
    QObject::connect(&stopPoll, &QTimer::timeout, &loop, [&loop, &handlers] {
        if (handlers.stopRequested())
            loop.exit(0);
    });

    if (!sendDiscoveryRequest(m_endpoint))
        return Outcome::SocketFailure;
    handlers.started();
    rounds.start();
    stopPoll.start();
    return loop.exec() == SendFailedCode ? Outcome::SocketFailure : Outcome::Done;
}

SetupSession::Outcome SetupSession::sendCommand(const DeviceCommand &command, Acknowledgement expected)
{
    QEventLoop loop;
    m_endpoint.connectReceiver(
        &loop,
        [&loop, expected](const QByteArray &datagram) {
            if (RecognizeAcknowledgement(datagram) == expected)
                loop.exit(AcknowledgedCode);
        });

    if (!m_endpoint.broadcast(command))
        return Outcome::SocketFailure;
    // The device's second starts once the command is on the wire.
    QTimer::singleShot(AcknowledgementTimeout, Qt::PreciseTimer, &loop, [&loop] { loop.exit(0); });
    return loop.exec() == AcknowledgedCode ? Outcome::Done : Outcome::NoAcknowledgement;
}

} // namespace Ranvo::Cli
