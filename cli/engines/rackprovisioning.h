// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "cli/engines/devicewatch.h"
#include "cli/input/setupplan.h"
#include "cli/output/deviceprogress.h"
#include "protocol/devicedatagrams.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

#include <deque>
#include <optional>
#include <vector>

// The bookkeeping of `provision` for a whole bench. Pure: the caller says what was
// heard and when a round ended, sends what takeCommand() hands out as fast as its
// pacing allows, and prints what takeEvents() gives.
//
// Nothing queues behind an acknowledgement: an acknowledgement names no device, so
// it is only counted. A planned device heard at another address is sent its address
// at once and again in the next rounds, CopiesPerArrival copies in all while it is
// heard unchanged: the command is idempotent and a copy may be lost. It arrives
// anew when it is first heard, when it is heard at a new address, and when it is
// heard again after BackAfterSilentRounds rounds of silence (a power cycle, which
// may leave it at its old address when its window had closed): then it is sent
// copies again, inside its new window. Loss alone changes nothing that was sent or
// heard; a device is gone only after `goneAfterMissedRounds` silent rounds.
namespace Ranvo::Cli {

struct ProvisionEvent
{
    ProgressReport report = ProgressReport::NotFound;
    bool final = false; // a line left at the end of a run for a device not verified
    QDateTime time;
    MacAddress mac{};                         // none for PowerCycle
    std::optional<DeviceAnnouncement> device; // as heard; none when never heard
    std::optional<Ipv4Octets> planned;        // none for a device not in the plan
    std::optional<DeviceAnnouncement> holder; // AddressInUse: who announces the planned address
    QDateTime lastHeard;                      // Gone: when it was last heard
    qsizetype count = 0;                      // PowerCycle: the devices whose address waits

    friend bool operator==(const ProvisionEvent &, const ProvisionEvent &) = default;
};

class RackProvisioning
{
public:
    static constexpr int CopiesPerArrival = 3;
    // Two silent rounds in a row are a power cycle, not loss: with three requests a
    // round and 15 % of datagrams lost each way, a device that stays misses a round
    // about once in fifty, two in a row once in two thousand.
    static constexpr int BackAfterSilentRounds = 2;

    explicit RackProvisioning(const QList<PlanEntry> &plan,
                              int goneAfterMissedRounds = DeviceWatch::DefaultGoneAfterMissedRounds);

    // An announcement, as it arrives. A planned device that arrives at another
    // address is sent its address at once, from the second round on: the first
    // round first hears who is there, so that a box holding a planned address is
    // known before anything is sent.
    void hear(const DeviceAnnouncement &device, const QDateTime &time);
    // A round has ended: devices silent too long are gone, every present device is
    // judged, copies due are queued, and once no copy is due the bench is asked to
    // power-cycle the devices whose address waits.
    void endRound(const QDateTime &time);

    // The next set-address to send, counted as sent; none when nothing is due.
    std::optional<PlanEntry> takeCommand(const QDateTime &time);
    bool hasCommand();
    // A set-address acknowledgement arrived: counted, credited to nobody.
    void acknowledged() { ++m_acknowledgements; }

    // What happened since the last call, in order.
    QList<ProvisionEvent> takeEvents() { return std::exchange(m_events, {}); }
    // One line per device not verified, in plan order.
    QList<ProvisionEvent> finalEvents(const QDateTime &time) const;
    // The same lines for a dry run, which takes no command: a device whose address
    // is due "would send" rather than "heard".
    QList<ProvisionEvent> dryRunEvents(const QDateTime &time) const;

    bool allVerified() const { return count(DeviceProgress::State::Verified) == qsizetype(m_devices.size()); }
    qsizetype count(DeviceProgress::State state) const;
    qsizetype goneCount() const;
    qsizetype acknowledgements() const { return m_acknowledgements; }
    qsizetype commandsSent() const { return m_commandsSent; }
    // The count of the last PowerCycle event while devices still wait; 0 once none does.
    qsizetype powerCyclePrompt() const { return m_prompted; }
    const std::vector<DeviceProgress> &devices() const { return m_devices; }
    // The devices heard that are not in the plan and have not gone, first heard first.
    QList<DeviceAnnouncement> unplanned() const;

private:
    struct Present
    {
        DeviceAnnouncement device;
        int silentRounds = 0;
        bool heardThisRound = false;
        qint64 firstHeard = 0;            // order of arrival
        std::optional<Ipv4Octets> before; // the address it announced before its current one
    };

    void judge(DeviceProgress &progress, const QDateTime &time);
    void startSending(DeviceProgress &progress);
    void enqueue(qsizetype index);
    void report(ProgressReport report, const DeviceProgress &progress, const QDateTime &time);
    ProvisionEvent eventOf(ProgressReport report, const DeviceProgress &progress, const QDateTime &time) const;
    std::optional<DeviceAnnouncement> holderOf(const PlanEntry &entry) const;
    bool isMoving(const DeviceAnnouncement &device) const;

    int m_goneAfter;
    std::vector<DeviceProgress> m_devices;     // in plan order
    QHash<quint64, qsizetype> m_planned;       // by MAC
    QHash<quint64, Present> m_present;         // every device heard that has not gone, by MAC
    QHash<quint32, QSet<quint64>> m_byAddress; // the MACs of m_present by the address they announce
    QSet<quint64> m_unplannedReported;
    std::deque<qsizetype> m_queue;
    QList<ProvisionEvent> m_events;
    qint64 m_round = 0;
    qint64 m_arrivals = 0;
    qsizetype m_acknowledgements = 0;
    qsizetype m_commandsSent = 0;
    qsizetype m_prompted = 0; // the count of the last PowerCycle event, 0 once none waits
    qsizetype m_waiting = 0;  // devices whose address waited at the end of the round before
};

} // namespace Ranvo::Cli
