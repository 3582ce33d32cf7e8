// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "protocol/devicedatagrams.h"
#include "setupplan.h"

#include <QList>

#include <optional>

// How far one planned device of `provision` has come, round by round: what it was
// heard announcing decides whether its set-address goes out and what is reported.
// Pure: no socket, no clock. A round runs from one discovery request to the next.
//
// A device is gone once it has not been heard in two rounds in a row (switched off,
// a power cycle); one lost answer on a busy segment is not a device going away.
// Its set-address is sent the first time it is heard and again each time it comes
// back, unless it already announces its planned address, or another device does
// (then it waits until that address is free). A new address takes effect only at
// the device's next power cycle, so an acknowledgement is not the end: the device
// is verified only when it is heard announcing its planned address.
namespace Ranvo::Cli {

enum class ProgressReport {
    Verified,          // heard announcing its planned address
    Acknowledged,      // took the command; power-cycle it
    NoAcknowledgement, // outside its power-up window; sent again after its next power cycle
    OtherAddress,      // came back at an address neither its old nor its planned one
    AddressInUse,      // another device announces the planned address; nothing sent
    Unplanned,         // heard, but not in the plan
    NotFound,          // final: never heard
    Heard,             // final: heard, its command not answered yet
};

class DeviceProgress
{
public:
    enum class State {
        NotFound,
        AddressInUse, // waits for the holder to give up the planned address
        Sending,      // its set-address is due or on the wire
        Acknowledged,
        NoAcknowledgement,
        Verified,
    };

    // What a step asks for: send the set-address now, and report these, in order.
    struct Step
    {
        bool send = false;
        QList<ProgressReport> reports;

        friend bool operator==(const Step &, const Step &) = default;
    };

    // Rounds in a row without an answer after which a device is gone. Fewer than a
    // watch's (DeviceWatch::DefaultGoneAfterMissedRounds): a rack is wired and a
    // power cycle takes a few seconds, so two one-second rounds notice it where
    // three could miss it, and the device would never be sent its address again.
    // A device taken for gone on a lossy segment only gets its set-address once
    // more, to the same planned address.
    static constexpr int GoneAfterMissedRounds = 2;

    explicit DeviceProgress(const PlanEntry &entry);

    // The end of a round. `heard`: what the device announced in it (none when it was
    // not heard). `holder`: a device of another MAC that announces the planned address
    // and has not gone, if any.
    Step endRound(const std::optional<DeviceAnnouncement> &heard, const std::optional<DeviceAnnouncement> &holder);

    // The outcome of the set-address sent for a Sending step: acknowledged within the
    // window, or the window closed without an acknowledgement. Nothing in any other
    // state: a late or second copy of an acknowledgement changes nothing.
    Step acknowledged();
    Step acknowledgementMissed();

    // The line left at the end of a run that did not verify this device.
    ProgressReport finalReport() const;

    const PlanEntry &entry() const { return m_entry; }
    State state() const { return m_state; }
    bool isPresent() const { return m_present; }
    // As last heard; none if never heard.
    const std::optional<DeviceAnnouncement> &lastHeard() const { return m_lastHeard; }
    // The device that holds the planned address, while in AddressInUse.
    const std::optional<DeviceAnnouncement> &holder() const { return m_holder; }

private:
    Step arrive(const DeviceAnnouncement &heard, bool cameBack, const std::optional<DeviceAnnouncement> &holder);
    Step waitOrSend(const std::optional<DeviceAnnouncement> &holder);

    PlanEntry m_entry;
    State m_state = State::NotFound;
    bool m_present = false;
    int m_missedRounds = 0;
    std::optional<DeviceAnnouncement> m_lastHeard;
    std::optional<DeviceAnnouncement> m_holder;
};

// "verified", "acknowledged", "no acknowledgement", "other address",
// "address in use", "unplanned", "not found", "heard".
QString ProgressReportName(ProgressReport report);

} // namespace Ranvo::Cli
