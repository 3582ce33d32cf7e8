// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/engines/rackprovisioning.h"

#include "protocol/addressmarks.h"
#include "protocol/ipv4.h"

#include <algorithm>

namespace Ranvo::Cli {

namespace {

using State = DeviceProgress::State;

} // namespace

RackProvisioning::RackProvisioning(const QList<PlanEntry> &plan, int goneAfterMissedRounds)
    : m_goneAfter(std::max(1, goneAfterMissedRounds))
{
    m_devices.reserve(std::size_t(plan.size()));
    for (const PlanEntry &entry : plan) {
        m_planned.insert(PackedMac(entry.mac), qsizetype(m_devices.size()));
        m_devices.emplace_back(entry);
    }
}

void RackProvisioning::hear(const DeviceAnnouncement &device, const QDateTime &time)
{
    const quint64 key = PackedMac(device.mac);
    auto present = m_present.find(key);
    // Back at the address it had before the last change, without a silent round in
    // between: two devices answer with this MAC. A device that takes a new address
    // when it starts never goes back to the old one unless it starts again.
    const bool sharedMac = present != m_present.end() && present->heardThisRound && present->before
                           && *present->before == device.address
                           && SharesMac(present->device.address, device.mac, device);
    const bool arrived = present == m_present.end() || present->silentRounds >= BackAfterSilentRounds
                         || present->device.address != device.address;
    if (present == m_present.end()) {
        m_present.insert(key, {device, 0, true, m_arrivals++, std::nullopt});
        m_byAddress[PackedAddress(device.address)].insert(key);
    } else {
        if (present->device.address != device.address) {
            present->before = present->device.address;
            m_byAddress[PackedAddress(present->device.address)].remove(key);
            m_byAddress[PackedAddress(device.address)].insert(key);
        }
        present->device = device;
        present->silentRounds = 0;
        present->heardThisRound = true;
    }

    const auto planned = m_planned.constFind(key);
    if (planned == m_planned.cend()) {
        if (!m_unplannedReported.contains(key)) {
            m_unplannedReported.insert(key);
            m_events.append(
                {ProgressReport::Unplanned, false, time, device.mac, device, std::nullopt, std::nullopt, {}, 0});
        }
        return;
    }
    DeviceProgress &progress = m_devices[std::size_t(*planned)];
    progress.m_lastHeard = device;
    progress.m_lastHeardTime = time;
    progress.m_present = true;
    if (!progress.m_firstAddress)
        progress.m_firstAddress = device.address;
    if (sharedMac && progress.m_state != State::SharedMac) {
        // A command names its device by MAC and would reach both: none is sent, the
        // device is reported once and keeps no prompt waiting.
        progress.m_state = State::SharedMac;
        progress.m_holder.reset();
        progress.m_atOtherAddress = false;
        progress.m_arrived = false;
        report(ProgressReport::SharedMac, progress, time);
    }
    if (!arrived || progress.m_state == State::SharedMac)
        return;
    progress.m_arrived = true;
    // Sent at once; one at its planned address is judged when the round has heard
    // whether another MAC announces that address too.
    if (m_round > 0 && device.address != progress.m_entry.address)
        judge(progress, time);
}

void RackProvisioning::endRound(const QDateTime &time)
{
    ++m_round;
    for (auto present = m_present.begin(); present != m_present.end();) {
        if (std::exchange(present->heardThisRound, false) || ++present->silentRounds < m_goneAfter) {
            ++present;
            continue;
        }
        const auto planned = m_planned.constFind(present.key());
        m_byAddress[PackedAddress(present->device.address)].remove(present.key());
        present = m_present.erase(present);
        if (planned != m_planned.cend()) {
            DeviceProgress &progress = m_devices[std::size_t(*planned)];
            progress.m_present = false;
            report(ProgressReport::Gone, progress, time);
        }
    }

    bool copiesDue = false;
    bool cycling = false;
    qsizetype waiting = 0;
    for (qsizetype index = 0; index < qsizetype(m_devices.size()); ++index) {
        DeviceProgress &progress = m_devices[std::size_t(index)];
        if (!progress.m_present || progress.m_state == State::SharedMac)
            continue;
        judge(progress, time);
        if (progress.m_state == State::Sending) {
            copiesDue = true;
            if (progress.m_copiesSent == 0 || progress.m_sentInRound + 1 < m_round)
                enqueue(index);
        } else if (progress.m_state == State::AddressWaiting) {
            ++waiting;
            // Silent for two rounds: being power-cycled, most likely.
            if (m_present.constFind(PackedMac(progress.m_entry.mac))->silentRounds >= BackAfterSilentRounds)
                cycling = true;
        }
    }

    // The administrator's part: one prompt for the bench, once every device heard
    // has had all its copies, none is in the middle of a power cycle, and the count
    // has held for a round (devices come back from a power cycle over a round or
    // two, and a count on the way is not asked for).
    const qsizetype waitingBefore = std::exchange(m_waiting, waiting);
    if (waiting == 0) {
        m_prompted = 0;
    } else if (!copiesDue && !cycling && waiting == waitingBefore && waiting != m_prompted) {
        m_prompted = waiting;
        m_events.append(
            {ProgressReport::PowerCycle, false, time, {}, std::nullopt, std::nullopt, std::nullopt, {}, waiting});
    }
}

bool RackProvisioning::hasCommand()
{
    // Those no longer due (verified or gone since) leave the front of the queue.
    while (!m_queue.empty()) {
        DeviceProgress &progress = m_devices[std::size_t(m_queue.front())];
        if (progress.m_state == State::Sending && progress.m_present)
            return true;
        progress.m_queued = false;
        m_queue.pop_front();
    }
    return false;
}

std::optional<PlanEntry> RackProvisioning::takeCommand(const QDateTime &time)
{
    while (!m_queue.empty()) {
        DeviceProgress &progress = m_devices[std::size_t(m_queue.front())];
        m_queue.pop_front();
        progress.m_queued = false;
        // Still due: it may have been verified, or have gone, since.
        if (progress.m_state != State::Sending || !progress.m_present)
            continue;
        if (progress.m_copiesSent == 0)
            report(ProgressReport::Sent, progress, time);
        ++progress.m_copiesSent;
        ++progress.m_commandsSent;
        ++m_commandsSent;
        progress.m_sentInRound = m_round;
        if (progress.m_copiesSent >= CopiesPerArrival)
            progress.m_state = State::AddressWaiting;
        return progress.m_entry;
    }
    return std::nullopt;
}

QList<ProvisionEvent> RackProvisioning::finalEvents(const QDateTime &time) const
{
    QList<ProvisionEvent> events;
    for (const DeviceProgress &progress : m_devices) {
        ProgressReport report = ProgressReport::AddressWaiting;
        switch (progress.m_state) {
        case State::Verified:
            continue;
        case State::NotFound:
            report = ProgressReport::NotFound;
            break;
        case State::AddressInUse:
            report = ProgressReport::AddressInUse;
            break;
        case State::SharedMac:
            report = ProgressReport::SharedMac;
            break;
        case State::Sending:
        case State::AddressWaiting:
            if (progress.m_copiesSent == 0)
                report = ProgressReport::Heard;
            else if (progress.m_atOtherAddress)
                report = ProgressReport::OtherAddress;
            break;
        }
        if (progress.m_lastHeard && !progress.m_present)
            report = ProgressReport::Gone;
        ProvisionEvent event = eventOf(report, progress, time);
        event.final = true;
        events.append(event);
    }
    return events;
}

QList<ProvisionEvent> RackProvisioning::dryRunEvents(const QDateTime &time) const
{
    QList<ProvisionEvent> events = finalEvents(time);
    for (ProvisionEvent &event : events) {
        if (event.report == ProgressReport::Heard
            && m_devices[std::size_t(*m_planned.constFind(PackedMac(event.mac)))].m_state == State::Sending)
            event.report = ProgressReport::WouldSend;
    }
    return events;
}

qsizetype RackProvisioning::count(DeviceProgress::State state) const
{
    return std::count_if(m_devices.cbegin(), m_devices.cend(),
                         [state](const DeviceProgress &progress) { return progress.m_state == state; });
}

qsizetype RackProvisioning::goneCount() const
{
    return std::count_if(m_devices.cbegin(), m_devices.cend(),
                         [](const DeviceProgress &progress) { return progress.m_lastHeard && !progress.m_present; });
}

QList<DeviceAnnouncement> RackProvisioning::unplanned() const
{
    QList<const Present *> present;
    for (auto device = m_present.cbegin(); device != m_present.cend(); ++device) {
        if (!m_planned.contains(device.key()))
            present.append(&*device);
    }
    std::sort(present.begin(), present.end(),
              [](const Present *a, const Present *b) { return a->firstHeard < b->firstHeard; });
    QList<DeviceAnnouncement> devices;
    for (const Present *device : std::as_const(present))
        devices.append(device->device);
    return devices;
}

// A present device's latest announcement, and whether it arrived anew since it was
// last judged: verified, address in use, or copies of its address due.
void RackProvisioning::judge(DeviceProgress &progress, const QDateTime &time)
{
    const DeviceAnnouncement &heard = *progress.m_lastHeard;
    const bool arrived = std::exchange(progress.m_arrived, false);
    const std::optional<DeviceAnnouncement> holder = holderOf(progress.m_entry);
    const auto inUse = [&] {
        const bool changed =
            progress.m_state != State::AddressInUse || !progress.m_holder || progress.m_holder->mac != holder->mac;
        progress.m_state = State::AddressInUse;
        progress.m_holder = holder;
        if (changed)
            report(ProgressReport::AddressInUse, progress, time);
    };

    if (heard.address == progress.m_entry.address) {
        progress.m_atOtherAddress = false;
        if (holder) {
            inUse();
            return;
        }
        progress.m_holder.reset();
        if (progress.m_state != State::Verified) {
            progress.m_state = State::Verified;
            report(ProgressReport::Verified, progress, time);
        }
        return;
    }
    if (arrived) {
        // Neither the address it was first heard at nor the planned one: a DHCP
        // server's, most likely, which the device may keep over the command.
        progress.m_atOtherAddress = heard.address != *progress.m_firstAddress;
        if (progress.m_atOtherAddress)
            report(ProgressReport::OtherAddress, progress, time);
    }
    // A device that holds the planned address and stays there keeps it from being
    // sent; a planned device on its way to its own planned address does not (two
    // that hold each other's are both sent).
    if (holder && !isMoving(*holder)) {
        inUse();
        return;
    }
    if (arrived || progress.m_state == State::NotFound || progress.m_state == State::AddressInUse
        || progress.m_state == State::Verified)
        startSending(progress);
}

void RackProvisioning::startSending(DeviceProgress &progress)
{
    progress.m_state = State::Sending;
    progress.m_holder.reset();
    progress.m_copiesSent = 0;
    progress.m_sentInRound = -1;
    // The prompt is given again once this device's copies are out too.
    m_prompted = 0;
    enqueue(qsizetype(&progress - m_devices.data()));
}

void RackProvisioning::enqueue(qsizetype index)
{
    DeviceProgress &progress = m_devices[std::size_t(index)];
    if (std::exchange(progress.m_queued, true))
        return;
    m_queue.push_back(index);
}

void RackProvisioning::report(ProgressReport report, const DeviceProgress &progress, const QDateTime &time)
{
    m_events.append(eventOf(report, progress, time));
}

ProvisionEvent RackProvisioning::eventOf(ProgressReport report, const DeviceProgress &progress,
                                         const QDateTime &time) const
{
    ProvisionEvent event{
        report, false, time, progress.m_entry.mac, progress.m_lastHeard, progress.m_entry.address, std::nullopt, {}, 0};
    if (report == ProgressReport::AddressInUse)
        event.holder = progress.m_holder;
    if (report == ProgressReport::Gone)
        event.lastHeard = progress.m_lastHeardTime;
    return event;
}

// Another MAC announcing the planned address, of the devices that have not gone:
// the rule that marks a shared address.
std::optional<DeviceAnnouncement> RackProvisioning::holderOf(const PlanEntry &entry) const
{
    const auto there = m_byAddress.constFind(PackedAddress(entry.address));
    if (there == m_byAddress.cend())
        return std::nullopt;
    QList<DeviceAnnouncement> devices;
    devices.reserve(there->size());
    for (const quint64 key : *there)
        devices.append(m_present.constFind(key)->device);
    return AddressSharer(entry.address, entry.mac, devices);
}

// A planned device that announces an address other than its planned one is sent
// its own and leaves the address it has at its next power cycle.
bool RackProvisioning::isMoving(const DeviceAnnouncement &device) const
{
    const auto planned = m_planned.constFind(PackedMac(device.mac));
    return planned != m_planned.cend() && m_devices[std::size_t(*planned)].m_entry.address != device.address;
}

} // namespace Ranvo::Cli
