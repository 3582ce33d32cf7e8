// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/engines/setupsession.h"

#include "protocol/commandledger.h"
#include "protocol/datagramtrace.h"
#include "protocol/echofilter.h"
#include "protocol/ipv4.h"

#include <QEventLoop>
#include <QNetworkInterface>
#include <QSet>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Ranvo::Cli {

namespace {

constexpr int InterruptedCode = 3;

// How soon a watch or a command's wait ends after Ctrl+C.
constexpr std::chrono::milliseconds StopPollInterval = 100ms;

// Beyond the late span, for the timers of both ends and the delivery on a loaded
// machine: an answer or a copy that left the device within the span is in.
constexpr std::chrono::milliseconds LateArrivalMargin = 250ms;

// The earliest a datagram arriving now may have left the device. The ledger judges
// acknowledgements, and how long answers may still come, by this time, so that a
// command's tail also covers an answer that left within the span and came in late.
CommandLedger::Clock::time_point EarliestDeparture()
{
    return CommandLedger::Clock::now() - LateArrivalMargin;
}

const QString NoInterfaceText = u"no network interface can send the broadcast (none is up with an IPv4 address)"_s;

// Waits out `span`, or less where `stopRequested` (if any) turns true on the way;
// whether it did.
bool waitUnlessStopped(std::chrono::milliseconds span, const std::function<bool()> &stopRequested)
{
    QEventLoop loop;
    QTimer::singleShot(span, Qt::PreciseTimer, &loop, [&loop] { loop.exit(0); });
    QTimer stopPoll;
    if (stopRequested) {
        QObject::connect(&stopPoll, &QTimer::timeout, &loop, [&loop, &stopRequested] {
            if (stopRequested())
                loop.exit(InterruptedCode);
        });
        stopPoll.start(StopPollInterval);
    }
    return loop.exec() == InterruptedCode;
}

} // namespace

QString SendFailureText(const DatagramEndpoint &endpoint)
{
    // Without an interface a broadcast has nowhere to go (cable pulled, address
    // flushed, adapter gone): said in words, not as the socket's error.
    return endpoint.sendError() == SendError::NoUsableInterface ? NoInterfaceText : endpoint.errorString();
}

bool SetupSession::broadcast(QByteArrayView datagram)
{
    if (m_endpoint.broadcast(datagram)) {
        m_errorString.clear();
        return true;
    }
    m_errorString = SendFailureText(m_endpoint);
    return false;
}

bool SetupSession::broadcastDiscoveryRequest()
{
    return broadcast(QByteArrayView(DiscoveryRequest.data(), qsizetype(DiscoveryRequest.size())));
}

SetupSession::Outcome SetupSession::discover(std::chrono::milliseconds wait, QList<DeviceAnnouncement> *devices)
{
    QEventLoop loop;
    // Our own broadcast comes back to the socket too; only 34-byte datagrams are
    // announcements. A device is its whole announcement, as in a watch: the answers
    // of one device to several requests are the same bytes.
    QSet<QByteArray> heard;
    m_endpoint.connectReceiver(&loop, [devices, &heard](const QByteArray &datagram) {
        const std::optional<DeviceAnnouncement> announcement = ParseAnnouncement(datagram);
        if (!announcement)
            return;
        const QByteArray key = BuildAnnouncement(*announcement);
        if (heard.contains(key))
            return;
        heard.insert(key);
        devices->append(*announcement);
    });

    if (!broadcastDiscoveryRequest())
        return Outcome::SocketFailure;
    // The repeats leave a third of the wait for the answers to the last one. One
    // that cannot go out is no failure: the first did.
    QTimer repeats;
    repeats.setTimerType(Qt::PreciseTimer);
    repeats.setInterval(wait * 2 / 3 / (DiscoverRequests - 1));
    int requestsSent = 1;
    QObject::connect(&repeats, &QTimer::timeout, &loop, [this, &repeats, &requestsSent] {
        broadcastDiscoveryRequest();
        if (++requestsSent == DiscoverRequests)
            repeats.stop();
    });
    if (wait > 0ms)
        repeats.start();
    QTimer::singleShot(wait, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return Outcome::Done;
}

SetupSession::Outcome SetupSession::watch(std::chrono::milliseconds interval, const WatchHandlers &handlers)
{
    QEventLoop loop;
    m_endpoint.connectReceiver(&loop, [&handlers](const QByteArray &datagram) {
        if (const std::optional<DeviceAnnouncement> announcement = ParseAnnouncement(datagram))
            handlers.heard(*announcement);
        else if (const Acknowledgement kind = RecognizeAcknowledgement(datagram);
                 kind != Acknowledgement::None && handlers.acknowledgement)
            handlers.acknowledgement(kind);
    });

    // With an interface to send through, a first request that fails means the
    // socket cannot be opened: that ends the watch before it starts. Without one,
    // the watch starts and waits for the network.
    const bool firstSent = broadcastDiscoveryRequest();
    if (!firstSent && m_endpoint.sendError() != SendError::NoUsableInterface)
        return Outcome::SocketFailure;
    handlers.started();

    bool usable = true;
    QString lastFailure;
    int requestsThisRound = 1;
    int sentThisRound = 0;
    const auto countRequest = [&](bool sent) {
        if (!sent) {
            lastFailure = m_errorString;
            return;
        }
        ++sentThisRound;
        if (!usable) {
            usable = true;
            handlers.networkChanged(true, {});
        }
    };
    countRequest(firstSent);
    if (!firstSent) {
        usable = false;
        handlers.networkChanged(false, lastFailure);
    }

    QTimer requests;
    requests.setTimerType(Qt::PreciseTimer);
    requests.setInterval(interval / RequestsPerRound);
    QObject::connect(&requests, &QTimer::timeout, &loop, [&] {
        if (requestsThisRound == RequestsPerRound) {
            // A round in which nothing went out is one in which nothing was heard.
            if (usable && sentThisRound == 0) {
                usable = false;
                handlers.networkChanged(false, lastFailure);
            }
            handlers.roundEnded();
            requestsThisRound = 0;
            sentThisRound = 0;
        }
        ++requestsThisRound;
        countRequest(broadcastDiscoveryRequest());
    });
    QTimer stopPoll;
    stopPoll.setInterval(StopPollInterval);
    QObject::connect(&stopPoll, &QTimer::timeout, &loop, [&loop, &handlers] {
        if (handlers.stopRequested())
            loop.exit(0);
    });

    requests.start();
    stopPoll.start();
    loop.exec();
    return Outcome::Done;
}

SetupSession::Outcome SetupSession::waitOutEarlierAnswers(const std::function<bool()> &stopRequested)
{
    if (std::exchange(m_earlierAnswersWaitedOut, true))
        return Outcome::Done;
    if (!InterfacesShareNetwork(QNetworkInterface::allInterfaces()))
        return Outcome::Done;
    if (!m_endpoint.open()) {
        m_errorString = m_endpoint.errorString();
        return Outcome::SocketFailure;
    }
    return waitUnlessStopped(EchoFilter::DefaultSpan, stopRequested) ? Outcome::Interrupted : Outcome::Done;
}

SetupSession::Outcome SetupSession::sendCommand(const DeviceCommand &command, Acknowledgement expected,
                                                const std::function<bool()> &stopRequested)
{
    if (const Outcome waited = waitOutEarlierAnswers(stopRequested); waited != Outcome::Done)
        return waited;
    QObject listening;
    Answer answer = Answer::None;
    listenFor(expected, &listening, &answer);
    if (!broadcast(command))
        return Outcome::SocketFailure;
    m_ledger.noteSent(expected, command, CommandLedger::Clock::now());
    return awaitAcknowledgement(expected, answer, stopRequested);
}

SetupSession::Outcome SetupSession::sendCommandThroughOutage(const DeviceCommand &command, Acknowledgement expected,
                                                             const OutageHandlers &handlers)
{
    if (const Outcome waited = waitOutEarlierAnswers(handlers.stopRequested); waited != Outcome::Done)
        return waited;
    QObject listening;
    Answer answer = Answer::None;
    listenFor(expected, &listening, &answer);
    if (broadcast(command)) {
        m_ledger.noteSent(expected, command, CommandLedger::Clock::now());
        return awaitAcknowledgement(expected, answer, handlers.stopRequested);
    }
    if (m_endpoint.sendError() != SendError::NoUsableInterface)
        return Outcome::SocketFailure;

    // Tried again a few times a second until an interface can take it, as a watch's
    // requests are.
    handlers.networkChanged(false, m_errorString);
    QEventLoop loop;
    constexpr int SentCode = 1;
    constexpr int GaveUpCode = 2;
    QTimer retries;
    QObject::connect(&retries, &QTimer::timeout, &loop, [&] {
        int code = 0;
        if (handlers.stopRequested && handlers.stopRequested())
            code = InterruptedCode;
        else if (broadcast(command))
            code = SentCode;
        else if (m_endpoint.sendError() != SendError::NoUsableInterface)
            code = GaveUpCode;
        if (code != 0) {
            retries.stop();
            loop.exit(code);
        }
    });
    QTimer::singleShot(handlers.outageLimit, Qt::PreciseTimer, &loop, [&loop] { loop.exit(GaveUpCode); });
    retries.start(StopPollInterval);
    switch (loop.exec()) {
    case SentCode:
        // Nothing that came before the send answers it: the ledger had no such
        // command then.
        m_ledger.noteSent(expected, command, CommandLedger::Clock::now());
        handlers.networkChanged(true, {});
        return awaitAcknowledgement(expected, answer, handlers.stopRequested);
    case InterruptedCode:
        return Outcome::Interrupted;
    default:
        return Outcome::SocketFailure;
    }
}

void SetupSession::listenFor(Acknowledgement expected, const QObject *context, Answer *answer)
{
    m_endpoint.connectReceiver(context, [this, answer, expected](const QByteArray &datagram) {
        const Acknowledgement kind = RecognizeAcknowledgement(datagram);
        if (kind == Acknowledgement::None)
            return;
        switch (m_ledger.take(kind, EarliestDeparture())) {
        case CommandLedger::Verdict::InTime:
            if (kind == expected)
                *answer = Answer::InTime;
            break;
        case CommandLedger::Verdict::Late:
            qCDebug(lcDatagram, "an acknowledgement came after the command's second: taken as its late answer");
            if (kind == expected)
                *answer = Answer::Late;
            break;
        case CommandLedger::Verdict::Repeat:
        case CommandLedger::Verdict::Unasked:
            break;
        }
    });
}

SetupSession::Outcome SetupSession::awaitAcknowledgement(Acknowledgement expected, const Answer &answer,
                                                         const std::function<bool()> &stopRequested)
{
    // The whole second is waited out even once the acknowledgement is in. An
    // acknowledgement names no device, so a second one from a device that answers
    // twice, a late one, or a copy through a slower card, must arrive while this
    // command is still the one on the wire: taken here, never for the next command's,
    // be it the next device of a plan or the next run of a script.
    if (waitUnlessStopped(AcknowledgementWait, stopRequested))
        return answer == Answer::InTime ? Outcome::Done : Outcome::Interrupted;
    m_ledger.noteTimedOut(expected);

    // What comes in now is this command's late answer or a copy of one, heard here
    // rather than by the next command or run, answered or not. A command not yet
    // answered may still be: the ledger takes its late answer as the window does, so
    // both say the same of the same device, and only once no answer can still come is
    // it known that none came.
    bool stopped = false;
    if (const auto remaining = m_ledger.holdUntilQuiet(EarliestDeparture()); remaining > 0ms)
        stopped = waitUnlessStopped(remaining, stopRequested);
    switch (answer) {
    case Answer::InTime:
        return Outcome::Done;
    case Answer::Late:
        return Outcome::LateAcknowledgement;
    case Answer::None:
        break;
    }
    return stopped ? Outcome::Interrupted : Outcome::NoAcknowledgement;
}

} // namespace Ranvo::Cli
