// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "protocol/addressmarks.h"
#include "protocol/devicedatagrams.h"
#include "protocol/localnetworks.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <functional>

// The bookkeeping of `discover --watch`: which devices are there, round by round. A
// round runs from one round of discovery requests to the next; a device appears when
// it is first heard and is gone once it has not been heard in several rounds in a
// row (DefaultGoneAfterMissedRounds unless set): on a busy wireless segment a
// device may miss every request of a round, and that is not a device going away.
//
// A device is its whole announcement: name, address, port and MAC. A device whose
// address or name changes (set by us, by DHCP, after a factory reset) is reported
// as the old one going and a new one appearing, which is exactly what an integrator
// watching a rack needs to see.
//
// Marks are judged among the devices heard in the latest round (DeviceSightings): a
// device that has only not yet missed enough rounds to be gone shares nobody's
// address or MAC. A device whose marks change is reported again, so every device of a
// clash ends up marked, however the answers were ordered.
namespace Ranvo::Cli {

struct WatchEvent
{
    enum class Kind { Appeared, Changed, Gone };

    Kind kind = Kind::Appeared;
    DeviceAnnouncement device;
    // Appeared: judged among the devices heard so far in the round, this one
    // included. Changed: the new marks. Gone: the marks last reported.
    AddressMarks marks;

    friend bool operator==(const WatchEvent &, const WatchEvent &) = default;
};

class DeviceWatch
{
public:
    // With three requests a round and 15% of datagrams lost each way, a device that
    // stays misses a round about once in fifty; three in a row, once in a hundred
    // thousand rounds.
    static constexpr int DefaultGoneAfterMissedRounds = 3;
    static constexpr int MaxGoneAfterMissedRounds = 1000;

    explicit DeviceWatch(int goneAfterMissedRounds = DefaultGoneAfterMissedRounds)
        : m_goneAfterMissedRounds(goneAfterMissedRounds)
    {
    }

    // An announcement heard in the current round: the event when it is new, then
    // the devices heard in this round whose address or MAC it now shares.
    QList<WatchEvent> hear(const DeviceAnnouncement &device, const LocalNetworks &local);

    // Closes the current round: the devices heard in it whose marks changed, judged
    // among all of the round, then the devices that now have missed the set number
    // of rounds in a row, gone; each in the order they appeared.
    QList<WatchEvent> endRound(const LocalNetworks &local);

    qsizetype presentCount() const { return m_present.size(); }

private:
    struct Present
    {
        DeviceAnnouncement device;
        quint64 sequence = 0; // order of appearance
        bool heardThisRound = true;
        int missedRounds = 0;
        AddressMarks marks; // as last reported
    };

    AddressMarks marksOf(const DeviceAnnouncement &device, const LocalNetworks &local) const;
    QList<Present *> inOrder(const std::function<bool(const Present &)> &wanted);
    void releaseUnusedCapacity();
    void returnFreedMemory();

    QHash<QByteArray, Present> m_present; // by the announcement's bytes
    DeviceSightings m_heard;              // the devices heard in the current round
    quint64 m_nextSequence = 0;
    int m_goneAfterMissedRounds = DefaultGoneAfterMissedRounds;
    bool m_trimPending = false;
};

} // namespace Ranvo::Cli
