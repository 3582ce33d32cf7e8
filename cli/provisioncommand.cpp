// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "provisioncommand.h"

#include "consoleoutput.h"
#include "protocol/datagramendpoint.h"
#include "protocol/ipv4.h"
#include "provisionlisting.h"
#include "rackprovisioning.h"
#include "setupcommands.h"
#include "setupsession.h"
#include "stopsignals.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Ranvo::Cli {

namespace {

// At least one discovery request a second; how many rounds make a device gone is
// DeviceProgress::GoneAfterMissedRounds.
constexpr std::chrono::milliseconds RoundInterval = 1s;
constexpr std::chrono::milliseconds StopPollInterval = 100ms;

constexpr int TimedOutCode = -2;

bool isTerminal(std::FILE *stream)
{
#if defined(Q_OS_WIN)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

bool sendDiscoveryRequest(DatagramEndpoint &endpoint)
{
    return endpoint.broadcast(QByteArrayView(DiscoveryRequest.data(), qsizetype(DiscoveryRequest.size())));
}

// Where the events go: lines to a pipe or a file, or the status redrawn on a
// terminal.
class ProvisionOutput
{
public:
    ProvisionOutput(ListingFormat format, const RackProvisioning &rack)
        : m_format(format)
        , m_rack(rack)
        , m_live(format == ListingFormat::Table && isTerminal(stdout))
    {
    }

    void start()
    {
        if (m_live)
            redraw();
        else
            Write(stdout, ProvisionHeader(m_format));
    }

    void report(const QList<ProvisionEvent> &events)
    {
        if (!m_live) {
            for (const ProvisionEvent &event : events)
                Write(stdout, ProvisionEventLine(m_format, event));
        }
    }

    // After every step: the status shows states that no event names ("sending").
    void refresh()
    {
        if (m_live)
            redraw();
    }

private:
    void redraw()
    {
        const QStringList lines = ProvisionStatus(m_rack);
        if (lines == m_shown)
            return;
        Write(stdout, RedrawnStatus(lines, m_shown.size()));
        m_shown = lines;
    }

    ListingFormat m_format;
    const RackProvisioning &m_rack;
    bool m_live = false;
    QStringList m_shown;
};

} // namespace

int RunProvision(const SetupPlan &plan, ListingFormat format, std::chrono::seconds timeout)
{
    CatchStopSignals();
    RackProvisioning rack(plan.entries);
    ProvisionOutput output(format, rack);
    DatagramEndpoint endpoint;
    QEventLoop loop;
    QList<DeviceAnnouncement> heard;

    // A rack's own switch may restart, a cable be pulled: like a watch, provisioning
    // goes on through it, and says once that the network went and once that it is
    // back. Rounds in which nothing went out hear nothing, and no command is sent.
    bool usable = true;
    const auto noteNetwork = [&](bool sent) {
        if (sent == usable)
            return;
        usable = sent;
        if (sent)
            PrintError(u"the network is usable again"_s);
        else
            PrintError(u"the network is unusable, provisioning goes on: "_s
                       + SendFailureText(endpoint).split(u'\n').join(u" / "_s));
    };

    QTimer acknowledgementWindow;
    acknowledgementWindow.setSingleShot(true);
    acknowledgementWindow.setTimerType(Qt::PreciseTimer);
    acknowledgementWindow.setInterval(AcknowledgementWait);
    const auto sendNext = [&] {
        if (!usable)
            return;
        const std::optional<PlanEntry> entry = rack.takeCommand();
        if (!entry)
            return;
        // The device's second starts once the command is on the wire. One that could
        // not go out (the network went since this round's request) gets its second
        // too, and with it no acknowledgement: it is sent again when the device is
        // heard after its next power cycle.
        noteNetwork(endpoint.broadcast(BuildSetAddressCommand(entry->mac, entry->address)));
        acknowledgementWindow.start();
        output.refresh();
    };
    QObject::connect(&acknowledgementWindow, &QTimer::timeout, &loop, [&] {
        output.report(rack.windowClosed(QDateTime::currentDateTime()));
        output.refresh();
        sendNext();
    });

    // Our own broadcasts come back to the socket too; only 34-byte datagrams are
    // announcements, and a set-address acknowledgement is four bytes.
    endpoint.connectReceiver(&loop, [&](const QByteArray &datagram) {
        if (const std::optional<DeviceAnnouncement> announcement = ParseAnnouncement(datagram)) {
            heard.append(*announcement);
        } else if (RecognizeAcknowledgement(datagram) == Acknowledgement::SetAddress) {
            output.report(rack.acknowledged(QDateTime::currentDateTime()));
            output.refresh();
        }
    });

    QTimer rounds;
    rounds.setTimerType(Qt::PreciseTimer);
    rounds.setInterval(RoundInterval);
    QObject::connect(&rounds, &QTimer::timeout, &loop, [&] {
        output.report(rack.endRound(std::exchange(heard, {}), QDateTime::currentDateTime()));
        output.refresh();
        if (rack.allVerified()) {
            loop.exit(SuccessExit);
            return;
        }
        noteNetwork(sendDiscoveryRequest(endpoint));
        sendNext();
    });
    QTimer stopPoll;
    stopPoll.setInterval(StopPollInterval);
    QObject::connect(&stopPoll, &QTimer::timeout, &loop, [&] {
        if (StopRequested())
            loop.exit(StopSignalExitCode());
    });
    QTimer timeLimit;
    timeLimit.setSingleShot(true);
    // A coarse timer may fire 5 % early: minutes early for a long time-out.
    timeLimit.setTimerType(Qt::PreciseTimer);
    timeLimit.setInterval(timeout);
    QObject::connect(&timeLimit, &QTimer::timeout, &loop, [&loop] { loop.exit(TimedOutCode); });

    // A socket that cannot be opened ends it before it starts; no network yet (a
    // machine still booting) is waited for.
    const bool firstSent = sendDiscoveryRequest(endpoint);
    if (!firstSent && endpoint.sendError() != SendError::NoUsableInterface) {
        PrintError(SendFailureText(endpoint));
        return SocketErrorExit;
    }
    // Only once the socket is open, so that a failure to open it leaves standard
    // output empty, as it does for every other command.
    output.start();
    noteNetwork(firstSent);
    rounds.start();
    stopPoll.start();
    timeLimit.start();
    const int code = loop.exec();
    if (code == SuccessExit)
        return SuccessExit;
    output.report(rack.finalEvents(QDateTime::currentDateTime()));
    output.refresh();
    return code == TimedOutCode ? int(NoAcknowledgementExit) : code;
}

} // namespace Ranvo::Cli
