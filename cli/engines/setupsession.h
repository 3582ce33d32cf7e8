// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "protocol/commandledger.h"
#include "protocol/datagramendpoint.h"
#include "protocol/devicedatagrams.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>

namespace Ranvo::Cli {

// Why a broadcast of `endpoint` failed, in the words every command prints: without
// an interface to send through it says so, rather than the socket's error.
QString SendFailureText(const DatagramEndpoint &endpoint);

// One run of ranvo-setup on the segment: the window's socket (port 9100, every IPv4
// interface, opened at the first send) and its waits, without the window.
class SetupSession
{
public:
    enum class Outcome {
        Done,
        LateAcknowledgement, // a command's answer came after its second, within the late span
        NoAcknowledgement,
        SocketFailure, // errorString() says why
        Interrupted,   // stopRequested() said so before an acknowledgement came
    };

    // A broadcast is sent once and a busy wireless segment loses many, so discover
    // sends its request this many times, spread over the first two thirds of its
    // wait (once only when the wait is 0), and a watch this many times a round.
    static constexpr int DiscoverRequests = 5;
    static constexpr int RequestsPerRound = 3;

    // Broadcasts the discovery request and collects the announcements that arrive
    // within `wait`, in the order they were first heard: a device that answers
    // several requests is listed once. SocketFailure when the first request cannot
    // go out.
    Outcome discover(std::chrono::milliseconds wait, QList<DeviceAnnouncement> *devices);

    struct WatchHandlers
    {
        std::function<void()> started;                         // the watch is running
        std::function<void(const DeviceAnnouncement &)> heard; // every announcement, as it arrives
        std::function<void()> roundEnded;                      // just before the next round's first request
        // The network became unusable (no request of a round could go out; `why`
        // says what failed) or usable again. Called on each change only.
        std::function<void(bool usable, const QString &why)> networkChanged;
        std::function<bool()> stopRequested; // polled a few times a second
        // Every acknowledgement, as it arrives; may be left empty.
        std::function<void(Acknowledgement)> acknowledgement = {};
    };

    // Rounds of `interval`, each with RequestsPerRound discovery requests spread
    // over it, until stopRequested() says so. A request that cannot go out (cable
    // pulled, address lost, interface gone) is not sent, and a round in which none
    // went out simply hears nothing: the watch goes on and the network may come
    // back. Done when stopped; SocketFailure only when the very first request fails
    // although an interface could send it, that is when the socket cannot be opened.
    Outcome watch(std::chrono::milliseconds interval, const WatchHandlers &handlers);

    // Broadcasts a command and waits one second for the acknowledgement of its kind.
    // An acknowledgement names no device: the whole second is waited out, and one of
    // that kind within it counts, however many come (Done). Then it listens on until
    // the ledger says no answer can still come (LateAnswerSpan from the send), so
    // that a late answer or copy is heard as this command's and never as the next
    // command's or the next run's. Without an answer within the second, the ledger's
    // late answer counts as the window counts it (LateAcknowledgement); with none
    // by then, NoAcknowledgement. Interrupted returns at once: during the second, or
    // during the wait after it with no answer yet. stopRequested, when given, is
    // polled a few times a second during the wait.
    // Before the first command of a run, when two cards share a network, the copy
    // window is waited out with the socket open (waitOutEarlierAnswers).
    Outcome sendCommand(const DeviceCommand &command, Acknowledgement expected,
                        const std::function<bool()> &stopRequested = {});

    // As sendCommand, but a command that finds no usable interface (cable pulled,
    // address lost) waits for one, as a watch rides out an outage: it is sent once
    // the network is back, and SocketFailure comes only after `outageLimit` without
    // it, or at once for any other failure. networkChanged is called once when the
    // wait starts (usable false, `why` says what failed) and once when it ends with
    // the network back.
    // An acknowledgement names no device, and where two cards share a network a
    // device's answer comes back twice, the copy up to EchoFilter::DefaultSpan later.
    // The copy of an answer to the run before this one (the previous command of a
    // script) may still be on its way: the socket is opened and that long is waited
    // before the first command goes out, and what arrives meanwhile is dropped as
    // sent before this run's first request. With one card there is no copy to wait
    // for. Done at once after the first call; Interrupted when stopRequested() says
    // so during the wait, and nothing is sent then.
    Outcome waitOutEarlierAnswers(const std::function<bool()> &stopRequested = {});

    struct OutageHandlers
    {
        std::chrono::milliseconds outageLimit{30000};
        std::function<void(bool usable, const QString &why)> networkChanged;
        std::function<bool()> stopRequested;
    };
    Outcome sendCommandThroughOutage(const DeviceCommand &command, Acknowledgement expected,
                                     const OutageHandlers &handlers);

    // Broadcasts a command and returns at once, for a caller that keeps its own
    // account of acknowledgements (watch's acknowledgement handler). False when it
    // could not go out; errorString() says why.
    bool sendCommandNow(const DeviceCommand &command) { return broadcast(command); }

    QString errorString() const { return m_errorString; }

private:
    // The one way out for every datagram: refuses, with its own text, when no
    // interface is up with an IPv4 address, rather than let the system try a route
    // that does not exist.
    bool broadcast(QByteArrayView datagram);
    bool broadcastDiscoveryRequest();
    // What the ledger made of the `expected` command's answer so far.
    enum class Answer {
        None,
        InTime,
        Late,
    };
    // Hands every acknowledgement to the ledger until `context` is destroyed, and sets
    // *answer once it takes one as the `expected` command's answer, in time or late.
    void listenFor(Acknowledgement expected, const QObject *context, Answer *answer);
    // Waits the one second from a command's send, then until the ledger says no
    // answer can still come; `answer` is listenFor's.
    Outcome awaitAcknowledgement(Acknowledgement expected, const Answer &answer,
                                 const std::function<bool()> &stopRequested);

    // Only answers from the devices' port, and none before this run's first request.
    DatagramEndpoint m_endpoint{EndpointSettings::companion()};
    // Whose an acknowledgement is, and how long a command's tail lasts: one command at
    // a time, each followed by the quiet after it, so the next one (of either kind)
    // and the next run start with no answer still to come.
    CommandLedger m_ledger;
    bool m_earlierAnswersWaitedOut = false;
    QString m_errorString;
};

} // namespace Ranvo::Cli
