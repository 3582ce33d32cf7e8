// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "deviceprogress.h"
#include "protocol/devicedatagrams.h"
#include "setupplan.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

#include <optional>
#include <vector>

// The bookkeeping of `provision`: every planned device's progress (DeviceProgress),
// the devices heard that are not in the plan, and the set-address commands waiting
// for their turn. Pure: the caller says what a round heard and when, sends what
// takeCommand() hands out, and says whether its acknowledgement came.
//
// An acknowledgement names no device, so one command is on the wire at a time, and
// the next waits until the whole window of the one before has passed: a late copy
// of an acknowledgement (through a second card, from a device that answers twice)
// then falls into a window of its own command's, not into the next device's.
namespace Ranvo::Cli {

struct ProvisionEvent
{
    ProgressReport report = ProgressReport::NotFound;
    bool final = false; // a line left at the end of a run for a device not verified
    QDateTime time;
    MacAddress mac{};
    std::optional<DeviceAnnouncement> device; // as heard; none when never heard
    std::optional<Ipv4Octets> planned;        // none for a device not in the plan
    std::optional<DeviceAnnouncement> holder; // the device announcing the planned address (AddressInUse)

    friend bool operator==(const ProvisionEvent &, const ProvisionEvent &) = default;
};

class RackProvisioning
{
public:
    explicit RackProvisioning(const QList<PlanEntry> &plan);

    // A round has ended: what it heard, in arrival order (a device heard twice is
    // there twice), and when it ended. Events in plan order, devices not in the
    // plan first.
    QList<ProvisionEvent> endRound(const QList<DeviceAnnouncement> &heard, const QDateTime &time);

    // The next set-address to send, when no command is on the wire; it then is until
    // acknowledged() or windowClosed().
    std::optional<PlanEntry> takeCommand();
    bool isSending() const { return m_onTheWire.has_value(); }
    // A set-address acknowledgement arrived. Only the first one for the command on
    // the wire counts.
    QList<ProvisionEvent> acknowledged(const QDateTime &time);
    // The command's window has passed: no acknowledgement if none came; the next
    // command may go.
    QList<ProvisionEvent> windowClosed(const QDateTime &time);

    bool allVerified() const { return verifiedCount() == qsizetype(m_devices.size()); }
    qsizetype verifiedCount() const;
    // One line per device not verified, in plan order.
    QList<ProvisionEvent> finalEvents(const QDateTime &time) const;

    const std::vector<DeviceProgress> &devices() const { return m_devices; }

private:
    struct Present
    {
        DeviceAnnouncement device;
        int missedRounds = 0;
    };

    QList<ProvisionEvent> apply(qsizetype index, const DeviceProgress::Step &step, const QDateTime &time);
    ProvisionEvent eventOf(const DeviceProgress &progress, ProgressReport report, const QDateTime &time) const;
    std::optional<DeviceAnnouncement> holderOf(const PlanEntry &entry) const;

    std::vector<DeviceProgress> m_devices; // in plan order
    QHash<quint64, qsizetype> m_planned;   // by MacKey()
    QHash<quint64, Present> m_present;     // every device heard that has not gone, by MacKey()
    QSet<quint64> m_unplannedReported;
    QList<qsizetype> m_queue; // devices whose set-address waits for its turn
    std::optional<qsizetype> m_onTheWire;
    bool m_answered = false;
};

} // namespace Ranvo::Cli
