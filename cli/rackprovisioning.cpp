// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "rackprovisioning.h"

#include "protocol/addressmarks.h"

#include <algorithm>

namespace Ranvo::Cli {

namespace {

quint64 macKey(const MacAddress &mac)
{
    quint64 key = 0;
    for (const quint8 byte : mac)
        key = (key << 8) | byte;
    return key;
}

} // namespace

RackProvisioning::RackProvisioning(const QList<PlanEntry> &plan)
{
    m_devices.reserve(std::size_t(plan.size()));
    for (const PlanEntry &entry : plan) {
        m_planned.insert(macKey(entry.mac), qsizetype(m_devices.size()));
        m_devices.emplace_back(entry);
    }
}

QList<ProvisionEvent> RackProvisioning::endRound(const QList<DeviceAnnouncement> &heard, const QDateTime &time)
{
    // Who is there: a device stays until it has missed as many rounds in a row as
    // make a planned device gone. Of two answers of one device in a round the later
    // one counts.
    QHash<quint64, DeviceAnnouncement> heardNow;
    for (const DeviceAnnouncement &device : heard)
        heardNow.insert(macKey(device.mac), device);
    for (auto present = m_present.begin(); present != m_present.end();) {
        if (!heardNow.contains(present.key()) && ++present->missedRounds >= DeviceProgress::GoneAfterMissedRounds)
            present = m_present.erase(present);
        else
            ++present;
    }
    for (auto device = heardNow.cbegin(); device != heardNow.cend(); ++device)
        m_present.insert(device.key(), {*device, 0});

    QList<ProvisionEvent> events;
    for (const DeviceAnnouncement &device : heard) {
        const quint64 key = macKey(device.mac);
        if (m_planned.contains(key) || m_unplannedReported.contains(key))
            continue;
        m_unplannedReported.insert(key);
        events.append({ProgressReport::Unplanned, false, time, device.mac, device, std::nullopt, std::nullopt});
    }
    for (qsizetype index = 0; index < qsizetype(m_devices.size()); ++index) {
        DeviceProgress &progress = m_devices[std::size_t(index)];
        const quint64 key = macKey(progress.entry().mac);
        const std::optional<DeviceAnnouncement> device =
            heardNow.contains(key) ? std::optional(heardNow.value(key)) : std::nullopt;
        events.append(apply(index, progress.endRound(device, holderOf(progress.entry())), time));
    }
    return events;
}

std::optional<PlanEntry> RackProvisioning::takeCommand()
{
    if (m_onTheWire)
        return std::nullopt;
    while (!m_queue.isEmpty()) {
        const qsizetype index = m_queue.takeFirst();
        // Still due: it may have been verified, or be waiting for its address, since.
        if (m_devices[std::size_t(index)].state() != DeviceProgress::State::Sending)
            continue;
        m_onTheWire = index;
        m_answered = false;
        return m_devices[std::size_t(index)].entry();
    }
    return std::nullopt;
}

QList<ProvisionEvent> RackProvisioning::acknowledged(const QDateTime &time)
{
    if (!m_onTheWire || std::exchange(m_answered, true))
        return {};
    return apply(*m_onTheWire, m_devices[std::size_t(*m_onTheWire)].acknowledged(), time);
}

QList<ProvisionEvent> RackProvisioning::windowClosed(const QDateTime &time)
{
    if (!m_onTheWire)
        return {};
    const qsizetype index = *std::exchange(m_onTheWire, std::nullopt);
    if (m_answered)
        return {};
    return apply(index, m_devices[std::size_t(index)].acknowledgementMissed(), time);
}

qsizetype RackProvisioning::verifiedCount() const
{
    return std::count_if(m_devices.cbegin(), m_devices.cend(), [](const DeviceProgress &progress) {
        return progress.state() == DeviceProgress::State::Verified;
    });
}

QList<ProvisionEvent> RackProvisioning::finalEvents(const QDateTime &time) const
{
    QList<ProvisionEvent> events;
    for (const DeviceProgress &progress : m_devices) {
        if (progress.state() == DeviceProgress::State::Verified)
            continue;
        ProvisionEvent event = eventOf(progress, progress.finalReport(), time);
        event.final = true;
        events.append(event);
    }
    return events;
}

QList<ProvisionEvent> RackProvisioning::apply(qsizetype index, const DeviceProgress::Step &step, const QDateTime &time)
{
    if (step.send && !m_queue.contains(index) && m_onTheWire != index)
        m_queue.append(index);
    QList<ProvisionEvent> events;
    for (const ProgressReport report : step.reports)
        events.append(eventOf(m_devices[std::size_t(index)], report, time));
    return events;
}

ProvisionEvent RackProvisioning::eventOf(const DeviceProgress &progress, ProgressReport report,
                                         const QDateTime &time) const
{
    ProvisionEvent event{report,      false, time, progress.entry().mac, progress.lastHeard(), progress.entry().address,
                         std::nullopt};
    if (report == ProgressReport::AddressInUse)
        event.holder = progress.holder();
    return event;
}

// The planned address is in use when a device that has not gone would share it
// with the planned device announcing it: the rule that marks a conflict.
std::optional<DeviceAnnouncement> RackProvisioning::holderOf(const PlanEntry &entry) const
{
    for (const Present &present : m_present) {
        if (SharesAddress(entry.address, entry.mac, present.device))
            return present.device;
    }
    return std::nullopt;
}

} // namespace Ranvo::Cli
