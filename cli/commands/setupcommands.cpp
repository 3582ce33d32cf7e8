// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/commands/setupcommands.h"

#include "cli/engines/devicewatch.h"
#include "cli/engines/portholder.h"
#include "cli/engines/setupsession.h"
#include "cli/engines/stopsignals.h"
#include "cli/output/consoleoutput.h"
#include "cli/output/devicelisting.h"
#include "cli/output/planlisting.h"
#include "cli/output/watchlisting.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

// The window shows this as a notice beside the list once a command is acknowledged.
const QString PowerCycleNotice = u"This Ranvo needs to be power cycled for the change to take effect."_s;

// How long apply and assign wait for a network that went away before giving up.
constexpr std::chrono::seconds PlanOutageLimit{30};

const QString LateAcknowledgementNote =
    u"The acknowledgement came late: after one second, within the two seconds in which it still counts."_s;

const QString SetAddressCauses = u"Possible causes: the device was powered up more than 2 minutes ago, "
                                 u"or a DHCP server has set its address."_s;

int socketError(const SetupSession &session)
{
    PrintError(CompanionSocketError(session.errorString()));
    return SocketErrorExit;
}

int noAcknowledgement(const QString &possibleCause)
{
    PrintError(u"No acknowledgement from the device within one second."_s);
    PrintLine(stderr, possibleCause);
    return NoAcknowledgementExit;
}

// The success lines of set-address and factory-defaults; an answer that came after
// the one-second wait still counts, and standard error says it was late.
int acknowledgedExit(const QString &success, SetupSession::Outcome outcome)
{
    PrintLine(stdout, success);
    PrintLine(stdout, PowerCycleNotice);
    if (outcome == SetupSession::Outcome::LateAcknowledgement)
        PrintLine(stderr, LateAcknowledgementNote);
    return SuccessExit;
}

// The lines of a run stopped by a signal at entry `stopped`: that one interrupted
// when its command is out (inFlight), the rest not sent. Exits as a shell reports
// the signal.
int interruptedPlan(const SetupPlan &plan, qsizetype stopped, bool inFlight, ListingFormat format)
{
    if (stopped == 0)
        Write(stdout, PlanHeader(format, false));
    for (qsizetype i = stopped; i < plan.entries.size(); ++i) {
        const bool sent = i == stopped && inFlight;
        Write(stdout, PlanResultLine(format, plan.entries[i], sent ? PlanResult::Interrupted : PlanResult::NotSent));
    }
    PrintError(u"Stopped: "_s + QString::number(plan.entries.size() - stopped) + u" of "_s
               + QString::number(plan.entries.size()) + u" devices have no result."_s);
    return StopSignalExitCode();
}

void writeEvents(ListingFormat format, const QList<WatchEvent> &events)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (const WatchEvent &event : events)
        Write(stdout, WatchEventLine(format, event, now));
}

} // namespace

int RunDiscover(std::chrono::milliseconds wait, ListingFormat format)
{
    SetupSession session;
    QList<DeviceAnnouncement> devices;
    if (session.discover(wait, &devices) != SetupSession::Outcome::Done)
        return socketError(session);
    Write(stdout, Listing(format, devices, MarkDevices(devices, LocalNetworks::current())));
    return SuccessExit;
}

int RunWatch(std::chrono::seconds interval, int goneAfterMissedRounds, ListingFormat format)
{
    CatchStopSignals();
    DeviceWatch watch(goneAfterMissedRounds);
    // This computer's networks are read again every round: a long watch may see a
    // cable plugged in or an address taken from DHCP.
    LocalNetworks local = LocalNetworks::current();
    SetupSession session;
    const SetupSession::WatchHandlers handlers{
        // Only once the socket is open, so that a failure to open it leaves standard
        // output empty, as it does for every other command.
        [format] { Write(stdout, WatchHeader(format)); },
        [&](const DeviceAnnouncement &device) { writeEvents(format, watch.hear(device, local)); },
        [&] {
            local = LocalNetworks::current();
            writeEvents(format, watch.endRound(local));
        },
        // One line when the network goes and one when it is back, on standard
        // error: standard output stays the events a script reads. Devices heard
        // from now on are judged by the networks that came back, not those of the
        // outage.
        [&local](bool usable, const QString &why) {
            local = LocalNetworks::current();
            if (usable)
                PrintError(u"the network is usable again"_s);
            else
                PrintError(u"the network is unusable, the watch goes on: "_s + why.split(u'\n').join(u" / "_s));
        },
        // Reporting is all a watch does: once its output is lost it ends.
        [] { return StopRequested() || OutputFailed(); },
    };
    if (session.watch(interval, handlers) != SetupSession::Outcome::Done)
        return socketError(session);
    return SuccessExit;
}

int RunSetAddress(const MacAddress &mac, const Ipv4Octets &address)
{
    SetupSession session;
    switch (const auto outcome =
                session.sendCommand(BuildSetAddressCommand(mac, address), Acknowledgement::SetAddress)) {
    case SetupSession::Outcome::Done:
    case SetupSession::Outcome::LateAcknowledgement:
        return acknowledgedExit(u"IP Address has been changed successfully"_s, outcome);
    case SetupSession::Outcome::NoAcknowledgement:
        return noAcknowledgement(SetAddressCauses);
    case SetupSession::Outcome::Interrupted: // not asked to stop
    case SetupSession::Outcome::SocketFailure:
        break;
    }
    return socketError(session);
}

int RunFactoryDefaults(const MacAddress &mac)
{
    SetupSession session;
    switch (const auto outcome =
                session.sendCommand(BuildFactoryDefaultsCommand(mac), Acknowledgement::FactoryDefaults)) {
    case SetupSession::Outcome::Done:
    case SetupSession::Outcome::LateAcknowledgement:
        return acknowledgedExit(u"Factory Defaults Set Successfully"_s, outcome);
    case SetupSession::Outcome::NoAcknowledgement:
        return noAcknowledgement(u"Factory Defaults must be set within 2 minutes of Ranvo powering up."_s);
    case SetupSession::Outcome::Interrupted: // not asked to stop
    case SetupSession::Outcome::SocketFailure:
        break;
    }
    return socketError(session);
}

int RunPlan(const SetupPlan &plan, ListingFormat format, bool dryRun)
{
    if (dryRun) {
        // Nothing is sent, and the socket is not even opened.
        if (!plan.note.isEmpty())
            PrintLine(stderr, plan.note);
        Write(stdout, PlanHeader(format, true));
        for (const PlanEntry &entry : plan.entries)
            Write(stdout, PlanDryRunLine(format, entry));
        return SuccessExit;
    }

    // Stopped half-way, the run still accounts for every device: the one whose
    // command is out and the ones never sent each get their line. A network that
    // goes away is waited for, as a watch waits; one that stays away ends the run,
    // again with a line for every device.
    CatchStopSignals();
    SetupSession session;
    SetupSession::OutageHandlers outage;
    outage.outageLimit = PlanOutageLimit;
    outage.stopRequested = StopRequested;
    // One line when the network goes and one when it is back, on standard error:
    // standard output stays the devices' lines a script reads.
    outage.networkChanged = [](bool usable, const QString &why) {
        if (usable)
            PrintError(u"the network is usable again"_s);
        else
            PrintError(u"the network is unusable, waiting: "_s + why.split(u'\n').join(u" / "_s));
    };
    // Stopped during the wait before the first command, nothing is sent at all.
    if (session.waitOutEarlierAnswers(StopRequested) == SetupSession::Outcome::SocketFailure) {
        PrintError(CompanionSocketError(session.errorString()));
        return SocketErrorExit;
    }
    qsizetype unacknowledged = 0;
    for (qsizetype i = 0; i < plan.entries.size(); ++i) {
        const PlanEntry &entry = plan.entries[i];
        if (StopRequested())
            return interruptedPlan(plan, i, false, format);
        const SetupSession::Outcome outcome = session.sendCommandThroughOutage(
            BuildSetAddressCommand(entry.mac, entry.address), Acknowledgement::SetAddress, outage);
        if (outcome == SetupSession::Outcome::Interrupted)
            return interruptedPlan(plan, i, true, format);
        if (outcome == SetupSession::Outcome::SocketFailure) {
            // Where nothing went out at all, standard output stays empty, as for
            // every command whose socket fails.
            PrintError(CompanionSocketError(session.errorString()));
            if (i > 0) {
                for (qsizetype rest = i; rest < plan.entries.size(); ++rest)
                    Write(stdout, PlanResultLine(format, plan.entries[rest], PlanResult::NotSent));
                PrintError(QString::number(plan.entries.size() - i) + u" of "_s + QString::number(plan.entries.size())
                           + u" devices were not sent their address."_s);
            }
            return SocketErrorExit;
        }
        if (i == 0)
            Write(stdout, PlanHeader(format, false));
        // A late answer counts as the window counts it; the result's words stay the
        // two a script reads.
        const bool acknowledged =
            outcome == SetupSession::Outcome::Done || outcome == SetupSession::Outcome::LateAcknowledgement;
        unacknowledged += acknowledged ? 0 : 1;
        Write(stdout,
              PlanResultLine(format, entry, acknowledged ? PlanResult::Acknowledged : PlanResult::NoAcknowledgement));
    }
    if (unacknowledged == 0)
        return SuccessExit;
    PrintError(QString::number(unacknowledged) + u" of "_s + QString::number(plan.entries.size())
               + u" devices did not acknowledge within one second."_s);
    PrintLine(stderr, SetAddressCauses);
    return NoAcknowledgementExit;
}

} // namespace Ranvo::Cli
