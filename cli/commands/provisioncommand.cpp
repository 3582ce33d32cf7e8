// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/commands/provisioncommand.h"

#include "cli/commands/setupcommands.h"
#include "cli/engines/portholder.h"
#include "cli/engines/rackprovisioning.h"
#include "cli/engines/setupsession.h"
#include "cli/engines/stopsignals.h"
#include "cli/output/consoleoutput.h"
#include "cli/output/provisionlisting.h"

#include <QDateTime>
#include <QTimer>

#include <cstdio>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Ranvo::Cli {

namespace {

// Rounds of a second, as a watch of one second has.
constexpr std::chrono::milliseconds RoundInterval = 1s;
// Set-address commands leave at most this many every PacingInterval: 400 a second,
// a thousand devices' first copies in under three seconds, and never a flood.
constexpr std::chrono::milliseconds PacingInterval = 5ms;
constexpr int CommandsPerPacing = 2;
// How often the status on a terminal is drawn again, and its size read.
constexpr std::chrono::milliseconds StatusInterval = 200ms;
constexpr qsizetype RecentEvents = 200;

bool isTerminal(std::FILE *stream)
{
#if defined(Q_OS_WIN)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

struct TerminalSize
{
    int columns = 80;
    int rows = 24;

    friend bool operator==(const TerminalSize &, const TerminalSize &) = default;
};

// Read again before every drawing, so that the status follows the terminal when it
// is resized.
TerminalSize terminalSize()
{
    TerminalSize size;
#if defined(Q_OS_WIN)
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        size.columns = info.srWindow.Right - info.srWindow.Left + 1;
        size.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    }
#else
    winsize window{};
    if (ioctl(fileno(stdout), TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
    }
#endif
    return size;
}

// Where the events go: lines to a pipe or a file, or the status drawn in place on a
// terminal, below whatever was printed before it.
class ProvisionOutput
{
public:
    // A dry run lasts a round: its lines are printed, never a status.
    ProvisionOutput(ListingFormat format, const RackProvisioning &rack, bool live)
        : m_format(format)
        , m_rack(rack)
        , m_live(live && format == ListingFormat::Table && isTerminal(stdout))
    {
        m_redraw.setInterval(StatusInterval);
        QObject::connect(&m_redraw, &QTimer::timeout, &m_redraw, [this] { redraw(); });
    }

    void start()
    {
        if (m_live) {
            redraw();
            m_redraw.start();
        } else {
            Write(stdout, ProvisionHeader(m_format));
        }
    }

    void report(const QList<ProvisionEvent> &events)
    {
        for (const ProvisionEvent &event : events) {
            if (m_live)
                m_recent.append(ProvisionEventSummary(event));
            else
                Write(stdout, ProvisionEventLine(m_format, event));
        }
        if (m_recent.size() > RecentEvents)
            m_recent.remove(0, m_recent.size() - RecentEvents);
    }

    // A line on standard error (the network went or came back) stays above the
    // status: the status is taken away, the line printed, the status drawn below it.
    void printAbove(const QString &message)
    {
        if (m_live)
            erase();
        PrintError(message);
        if (m_live)
            redraw();
    }

    // The last picture, then one line for each device not verified.
    void finish(const QList<ProvisionEvent> &finalEvents)
    {
        m_redraw.stop();
        if (m_live) {
            report(finalEvents);
            redraw();
            if (!finalEvents.isEmpty())
                Write(stdout, ProvisionHeader(m_format));
        }
        for (const ProvisionEvent &event : finalEvents)
            Write(stdout, ProvisionEventLine(m_format, event));
    }

private:
    void redraw()
    {
        const TerminalSize size = terminalSize();
        const QStringList lines = ProvisionStatus(m_rack, m_recent, size.columns, size.rows);
        if (lines == m_shown && size == m_size)
            return;
        // The rows the status took, as it wraps at the terminal's width now.
        Write(stdout, RedrawnStatus(lines, std::min(StatusRows(m_shown, size.columns), size.rows - 1)));
        m_shown = lines;
        m_size = size;
    }

    void erase()
    {
        const TerminalSize size = terminalSize();
        Write(stdout, RedrawnStatus({}, std::min(StatusRows(m_shown, size.columns), size.rows - 1)));
        std::fflush(stdout);
        m_shown.clear();
    }

    ListingFormat m_format;
    const RackProvisioning &m_rack;
    bool m_live = false;
    QStringList m_recent;
    QStringList m_shown;
    TerminalSize m_size;
    QTimer m_redraw;
};

} // namespace

int RunProvision(const SetupPlan &plan, ListingFormat format, std::chrono::seconds timeout, int goneAfterMissedRounds,
                 bool dryRun)
{
    CatchStopSignals();
    RackProvisioning rack(plan.entries, goneAfterMissedRounds);
    ProvisionOutput output(format, rack, !dryRun);
    SetupSession session;
    bool usable = true;
    bool allVerified = false;
    bool timedOut = false;
    bool roundEnded = false;

    // Commands go out as soon as they are due, a few every PacingInterval; none while
    // the network is unusable (the watch says when it is back).
    QTimer pacing;
    pacing.setTimerType(Qt::PreciseTimer);
    pacing.setInterval(PacingInterval);
    QObject::connect(&pacing, &QTimer::timeout, &pacing, [&] {
        for (int sent = 0; sent < CommandsPerPacing; ++sent) {
            const std::optional<PlanEntry> entry =
                usable ? rack.takeCommand(QDateTime::currentDateTime()) : std::nullopt;
            // One that cannot go out is one copy fewer; the next round's request
            // tells whether the network went.
            if (!entry || !session.sendCommandNow(BuildSetAddressCommand(entry->mac, entry->address))) {
                pacing.stop();
                break;
            }
        }
        output.report(rack.takeEvents());
    });
    const auto afterStep = [&] {
        output.report(rack.takeEvents());
        // A dry run judges the bench as a run does and leaves what is due unsent.
        if (!dryRun && usable && !pacing.isActive() && rack.hasCommand())
            pacing.start();
    };

    const SetupSession::WatchHandlers handlers{
        // Only once the socket is open, so that a failure to open it leaves standard
        // output empty, as it does for every other command.
        [&output] { output.start(); },
        [&](const DeviceAnnouncement &device) {
            rack.hear(device, QDateTime::currentDateTime());
            afterStep();
        },
        [&] {
            rack.endRound(QDateTime::currentDateTime());
            afterStep();
            allVerified = rack.allVerified();
            roundEnded = true;
        },
        // Like a watch, provisioning goes on through an outage (a switch restarting,
        // a cable pulled): one line when the network goes and one when it is back.
        [&](bool nowUsable, const QString &why) {
            usable = nowUsable;
            if (usable)
                output.printAbove(u"the network is usable again"_s);
            else
                output.printAbove(u"the network is unusable, provisioning goes on: "_s
                                  + why.split(u'\n').join(u" / "_s));
            afterStep();
        },
        [&] { return allVerified || timedOut || (dryRun && roundEnded) || StopRequested(); },
        [&rack](Acknowledgement kind) {
            if (kind == Acknowledgement::SetAddress)
                rack.acknowledged();
        },
    };

    QTimer timeLimit;
    timeLimit.setSingleShot(true);
    // A coarse timer may fire 5 % early: minutes early for a long time-out.
    timeLimit.setTimerType(Qt::PreciseTimer);
    timeLimit.setInterval(timeout);
    QObject::connect(&timeLimit, &QTimer::timeout, &timeLimit, [&timedOut] { timedOut = true; });
    timeLimit.start();

    if (session.watch(RoundInterval, handlers) != SetupSession::Outcome::Done) {
        PrintError(CompanionSocketError(session.errorString()));
        return SocketErrorExit;
    }
    output.report(rack.takeEvents());
    if (dryRun && !allVerified) {
        output.finish(rack.dryRunEvents(QDateTime::currentDateTime()));
        return StopRequested() ? StopSignalExitCode() : int(NoAcknowledgementExit);
    }
    if (allVerified) {
        output.finish({});
        return SuccessExit;
    }
    output.finish(rack.finalEvents(QDateTime::currentDateTime()));
    return StopRequested() ? StopSignalExitCode() : int(NoAcknowledgementExit);
}

} // namespace Ranvo::Cli
