// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "simulateddevice.h"

namespace Ranvo::Simulator {

bool IsDiscoveryRequest(QByteArrayView datagram)
{
    return datagram == QByteArrayView(DiscoveryRequest.data(), DiscoveryRequest.size());
}

SimulatedDevice::SimulatedDevice(const DeviceAnnouncement &factory, AckPolicy ack, PowerWindow window, quint8 firstByte)
    : m_announcement(factory)
    , m_factoryAddress(factory.address)
    , m_ack(ack)
    , m_window(window)
    , m_firstByte(firstByte)
{
}

std::optional<Reply> SimulatedDevice::receive(QByteArrayView datagram, std::chrono::milliseconds now)
{
    if (m_silent)
        return std::nullopt;
    // Discovery is answered at any time: only the setup commands are tied to the
    // minutes after power-up.
    if (IsDiscoveryRequest(datagram))
        return Reply{BuildAnnouncement(m_announcement, m_firstByte)};
    if (!takesCommandsAt(now))
        return std::nullopt;
    return takeCommand(datagram);
}

std::optional<Reply> SimulatedDevice::takeCommand(QByteArrayView datagram)
{
    // A device that never acknowledges is one that does not take commands (its window
    // closed long ago, or it takes its address from elsewhere), so nothing changes.
    if (!m_ack.answers)
        return std::nullopt;

    if (datagram == BuildFactoryDefaultsCommand(m_announcement.mac)) {
        m_nextAddress = m_factoryAddress;
        return Reply{FactoryDefaultsTag.toByteArray(), m_ack.delay};
    }
    // The header and the MAC pick the device; the last four bytes are its new address.
    const QByteArray setAddress = BuildSetAddressCommand(m_announcement.mac, {});
    if (datagram.size() == setAddress.size() && datagram.startsWith(QByteArrayView(setAddress).chopped(4))) {
        const QByteArrayView address = datagram.last(4);
        m_nextAddress = Ipv4Octets{quint8(address[0]), quint8(address[1]), quint8(address[2]), quint8(address[3])};
        return Reply{SetAddressTag.toByteArray(), m_ack.delay};
    }
    return std::nullopt;
}

std::optional<QByteArray> SimulatedDevice::announce() const
{
    if (m_silent)
        return std::nullopt;
    return BuildAnnouncement(m_announcement, m_firstByte);
}

void SimulatedDevice::powerCycle(std::chrono::milliseconds now)
{
    if (m_nextAddress)
        m_announcement.address = *m_nextAddress;
    m_nextAddress.reset();
    m_poweredUpAt = now;
}

void SimulatedDevice::setSilent(bool silent)
{
    m_silent = silent;
}

bool SimulatedDevice::takesCommandsAt(std::chrono::milliseconds now) const
{
    return !m_window || now - m_poweredUpAt < *m_window;
}

} // namespace Ranvo::Simulator
