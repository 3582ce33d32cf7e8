// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "cli/input/setupplan.h"
#include "protocol/devicedatagrams.h"

#include <QDateTime>

#include <optional>

// What `provision` knows of one planned device. RackProvisioning keeps it up to date;
// this is what it reports and what the status shows.
//
// The truth is what a device announces: a set-address acknowledgement names no
// device, so it is counted for the whole bench and never credited to one. A device
// is sent its address a few times while it announces another one, and is verified
// once it announces the planned address and no device of another MAC announces it.
namespace Ranvo::Cli {

enum class ProgressReport {
    Verified,       // announces its planned address, and no other MAC does
    Sent,           // the first copy of its set-address went out; more follow
    OtherAddress,   // came back at an address neither its first nor its planned one
    AddressInUse,   // another MAC announces the planned address (holder)
    SharedMac,      // its MAC answers from two addresses at once: nothing is sent to it
    Unplanned,      // heard, but not in the plan
    Gone,           // not heard in --gone-after rounds in a row
    PowerCycle,     // names no device: `count` devices were sent their address
    NotFound,       // final: never heard
    Heard,          // final: heard, nothing sent yet
    AddressWaiting, // final: its address went out; a power cycle shows whether it took it
    WouldSend,      // final, in a dry run: heard at another address, its address would go out
};

class DeviceProgress
{
public:
    enum class State {
        NotFound,
        Sending,        // copies of its set-address still to go out
        AddressWaiting, // every copy went out: a power cycle is due
        AddressInUse,   // another MAC announces the planned address (holder())
        SharedMac,      // two devices answer with its MAC: a command would reach both
        Verified,
    };

    explicit DeviceProgress(const PlanEntry &entry)
        : m_entry(entry)
    {
    }

    const PlanEntry &entry() const { return m_entry; }
    State state() const { return m_state; }
    // Heard and not gone.
    bool isPresent() const { return m_present; }
    // As last heard, and when; none if never heard.
    const std::optional<DeviceAnnouncement> &lastHeard() const { return m_lastHeard; }
    const QDateTime &lastHeardTime() const { return m_lastHeardTime; }
    // The device of another MAC that announces the planned address, in AddressInUse.
    const std::optional<DeviceAnnouncement> &holder() const { return m_holder; }
    // Back at an address that is neither the one it was first heard at nor the
    // planned one (a DHCP server's, most likely).
    bool isAtOtherAddress() const { return m_atOtherAddress; }
    // Copies of its set-address sent since it last arrived (first heard, back from a
    // power cycle, heard at a new address), and in all.
    int copiesSent() const { return m_copiesSent; }
    int commandsSent() const { return m_commandsSent; }

private:
    friend class RackProvisioning;

    PlanEntry m_entry;
    State m_state = State::NotFound;
    bool m_present = false;
    bool m_arrived = false; // an arrival not yet judged
    bool m_atOtherAddress = false;
    bool m_queued = false;
    std::optional<DeviceAnnouncement> m_lastHeard;
    QDateTime m_lastHeardTime;
    std::optional<Ipv4Octets> m_firstAddress;
    std::optional<DeviceAnnouncement> m_holder;
    int m_copiesSent = 0;
    int m_commandsSent = 0;
    qint64 m_sentInRound = -1;
};

// "verified", "sent", "other address", "address in use", "shared MAC", "unplanned",
// "gone", "power-cycle", "not found", "heard", "address waiting", "would send".
QString ProgressReportName(ProgressReport report);

} // namespace Ranvo::Cli
