// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/engines/devicewatch.h"

#include <algorithm>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Ranvo::Cli {

namespace {

// The announcement's own encoding names a device exactly: a decoded name is at most
// 21 Latin-1 characters without a NUL, so it encodes back to the same bytes.
QByteArray deviceKey(const DeviceAnnouncement &device)
{
    return BuildAnnouncement(device);
}

} // namespace

QList<WatchEvent> DeviceWatch::hear(const DeviceAnnouncement &device, const LocalNetworks &local)
{
    const QByteArray key = deviceKey(device);
    auto present = m_present.find(key);
    if (present != m_present.end() && present->heardThisRound)
        return {};
    m_heard.add(device.address, device.mac);
    if (present != m_present.end()) {
        // Judged again when the round ends, among the whole round.
        present->heardThisRound = true;
        return {};
    }

    present = m_present.insert(key, {device, m_nextSequence++, true, 0, {}});
    present->marks = marksOf(device, local);
    QList<WatchEvent> events{{WatchEvent::Kind::Appeared, device, present->marks}};
    if (!present->marks.sharedAddress && !present->marks.sharedMac)
        return events;
    // Devices heard this round that had the address, or the MAC, to themselves share
    // it now.
    const QList<Present *> sharing = inOrder([&](const Present &other) {
        return other.heardThisRound
               && (SharesAddress(device.address, device.mac, other.device)
                   || SharesMac(device.address, device.mac, other.device));
    });
    for (Present *other : sharing) {
        const AddressMarks marks = marksOf(other->device, local);
        if (marks != other->marks)
            events.append({WatchEvent::Kind::Changed, other->device, other->marks = marks});
    }
    return events;
}

QList<WatchEvent> DeviceWatch::endRound(const LocalNetworks &local)
{
    returnFreedMemory();
    QList<WatchEvent> events;
    for (Present *present : inOrder([](const Present &present) { return present.heardThisRound; })) {
        const AddressMarks marks = marksOf(present->device, local);
        if (marks != present->marks)
            events.append({WatchEvent::Kind::Changed, present->device, present->marks = marks});
    }
    m_heard.clear();

    QList<const Present *> going;
    for (Present &present : m_present) {
        present.missedRounds = present.heardThisRound ? 0 : present.missedRounds + 1;
        present.heardThisRound = false;
        if (present.missedRounds >= m_goneAfterMissedRounds)
            going.append(&present);
    }
    std::sort(going.begin(), going.end(), [](const Present *a, const Present *b) { return a->sequence < b->sequence; });

    // With the marks they were last reported with, so that devices going together
    // still show the conflict they had.
    const qsizetype changed = events.size();
    for (const Present *present : std::as_const(going))
        events.append({WatchEvent::Kind::Gone, present->device, present->marks});
    for (const WatchEvent &event : events.sliced(changed))
        m_present.remove(deviceKey(event.device));
    if (!events.isEmpty())
        releaseUnusedCapacity();
    return events;
}

// A hash table keeps the buckets of its largest size; after a crowd of devices has
// come and gone a long watch would hold them for good.
void DeviceWatch::releaseUnusedCapacity()
{
    constexpr qsizetype SmallTable = 64;
    if (m_present.capacity() <= SmallTable || m_present.size() * 4 >= m_present.capacity())
        return;
    m_present.squeeze();
    m_trimPending = true;
}

// The crowd's entries and the events that reported them gone were freed one by
// one; glibc keeps such scattered free pages from the system until asked, and a
// watch may run for weeks after. Asked a round later, once the events are gone too.
void DeviceWatch::returnFreedMemory()
{
    if (!std::exchange(m_trimPending, false))
        return;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

AddressMarks DeviceWatch::marksOf(const DeviceAnnouncement &device, const LocalNetworks &local) const
{
    return m_heard.marks(device.address, device.mac, local);
}

QList<DeviceWatch::Present *> DeviceWatch::inOrder(const std::function<bool(const Present &)> &wanted)
{
    QList<Present *> found;
    for (Present &present : m_present) {
        if (wanted(present))
            found.append(&present);
    }
    std::sort(found.begin(), found.end(), [](const Present *a, const Present *b) { return a->sequence < b->sequence; });
    return found;
}

} // namespace Ranvo::Cli
