// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "deviceprogress.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

DeviceProgress::DeviceProgress(const PlanEntry &entry)
    : m_entry(entry)
{
}

DeviceProgress::Step DeviceProgress::endRound(const std::optional<DeviceAnnouncement> &heard,
                                              const std::optional<DeviceAnnouncement> &holder)
{
    if (!heard) {
        if (m_present && ++m_missedRounds >= GoneAfterMissedRounds)
            m_present = false;
        // The address came free while the device is still there: its turn now. One
        // that has gone meanwhile is sent its command when it comes back.
        if (m_present && m_state == State::AddressInUse && !holder)
            return waitOrSend(holder);
        return {};
    }

    const bool cameBack = m_lastHeard && !m_present;
    const bool arrived = !m_present;
    const bool moved = m_lastHeard && m_lastHeard->address != heard->address;
    m_present = true;
    m_missedRounds = 0;
    if (arrived || moved)
        return arrive(*heard, cameBack || moved, holder);

    m_lastHeard = heard;
    if (m_state == State::AddressInUse && (!holder || holder->mac != m_holder->mac))
        return waitOrSend(holder);
    return {};
}

// First heard, back after it was gone, or heard at a new address.
DeviceProgress::Step DeviceProgress::arrive(const DeviceAnnouncement &heard, bool cameBack,
                                            const std::optional<DeviceAnnouncement> &holder)
{
    const std::optional<DeviceAnnouncement> before = std::exchange(m_lastHeard, heard);
    if (heard.address == m_entry.address) {
        m_holder.reset();
        if (m_state == State::Verified)
            return {};
        m_state = State::Verified;
        return {false, {ProgressReport::Verified}};
    }
    // Neither the address it had nor the one it was given: a DHCP server's, most
    // likely, which the device may keep over our command.
    Step step;
    if (cameBack && before->address != heard.address)
        step.reports.append(ProgressReport::OtherAddress);
    const Step next = waitOrSend(holder);
    step.send = next.send;
    step.reports.append(next.reports);
    return step;
}

DeviceProgress::Step DeviceProgress::waitOrSend(const std::optional<DeviceAnnouncement> &holder)
{
    m_holder = holder;
    if (holder) {
        m_state = State::AddressInUse;
        return {false, {ProgressReport::AddressInUse}};
    }
    m_state = State::Sending;
    return {true, {}};
}

DeviceProgress::Step DeviceProgress::acknowledged()
{
    if (m_state != State::Sending)
        return {};
    m_state = State::Acknowledged;
    return {false, {ProgressReport::Acknowledged}};
}

DeviceProgress::Step DeviceProgress::acknowledgementMissed()
{
    if (m_state != State::Sending)
        return {};
    m_state = State::NoAcknowledgement;
    return {false, {ProgressReport::NoAcknowledgement}};
}

ProgressReport DeviceProgress::finalReport() const
{
    switch (m_state) {
    case State::NotFound:
        return ProgressReport::NotFound;
    case State::AddressInUse:
        return ProgressReport::AddressInUse;
    case State::Sending:
        return ProgressReport::Heard;
    case State::Acknowledged:
        return ProgressReport::Acknowledged;
    case State::NoAcknowledgement:
        return ProgressReport::NoAcknowledgement;
    case State::Verified:
        return ProgressReport::Verified;
    }
    Q_UNREACHABLE();
    return ProgressReport::NotFound;
}

QString ProgressReportName(ProgressReport report)
{
    switch (report) {
    case ProgressReport::Verified:
        return u"verified"_s;
    case ProgressReport::Acknowledged:
        return u"acknowledged"_s;
    case ProgressReport::NoAcknowledgement:
        return u"no acknowledgement"_s;
    case ProgressReport::OtherAddress:
        return u"other address"_s;
    case ProgressReport::AddressInUse:
        return u"address in use"_s;
    case ProgressReport::Unplanned:
        return u"unplanned"_s;
    case ProgressReport::NotFound:
        return u"not found"_s;
    case ProgressReport::Heard:
        return u"heard"_s;
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace Ranvo::Cli
