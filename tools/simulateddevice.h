// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "protocol/devicedatagrams.h"

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <optional>

namespace Ranvo::Simulator {

// How a device answers a command it takes: at once, after a delay, or never (then
// it does not take the command at all).
struct AckPolicy
{
    bool answers = true;
    std::chrono::milliseconds delay{0};

    friend bool operator==(const AckPolicy &, const AckPolicy &) = default;
};

// How long after powering up a device takes commands; no value: for as long as it runs.
using PowerWindow = std::optional<std::chrono::milliseconds>;

// What a device sends back to the sender of a datagram it heard.
struct Reply
{
    QByteArray datagram;
    std::chrono::milliseconds delay{0};

    friend bool operator==(const Reply &, const Reply &) = default;
};

// ESC "HELLO" ESC, exactly.
bool IsDiscoveryRequest(QByteArrayView datagram);

// One appliance as the setup utility meets it, with no socket and no clock of its
// own: the caller says when a datagram was heard, as time since the simulator
// started, which is also when every device first powered up.
//
// A device takes a command for its MAC only within its power window. It keeps
// announcing the address it powered up with: a new address, or its factory address
// after a factory-defaults command, takes effect at the next power cycle. Of several
// commands before a power cycle the last one wins.
class SimulatedDevice
{
public:
    SimulatedDevice(const DeviceAnnouncement &factory, AckPolicy ack = {}, PowerWindow window = std::nullopt,
                    quint8 firstByte = 0);

    // The answer to a discovery request, or the acknowledgement of a command for this
    // device taken within the window. Nothing for anything else, and nothing at all
    // while the device is silent.
    std::optional<Reply> receive(QByteArrayView datagram, std::chrono::milliseconds now);

    // The announcement sent unasked; none while silent.
    std::optional<QByteArray> announce() const;

    // Off and on again: the address a command gave takes effect, and the window opens
    // anew. A silent device stays silent.
    void powerCycle(std::chrono::milliseconds now);

    void setSilent(bool silent);
    bool isSilent() const { return m_silent; }

    bool takesCommandsAt(std::chrono::milliseconds now) const;

    // As the device announces itself now.
    const DeviceAnnouncement &announcement() const { return m_announcement; }
    const Ipv4Octets &factoryAddress() const { return m_factoryAddress; }
    // The address the next power cycle brings; none when no command is pending.
    const std::optional<Ipv4Octets> &nextAddress() const { return m_nextAddress; }

private:
    std::optional<Reply> takeCommand(QByteArrayView datagram);

    DeviceAnnouncement m_announcement;
    Ipv4Octets m_factoryAddress{};
    AckPolicy m_ack;
    PowerWindow m_window;
    quint8 m_firstByte = 0;
    std::chrono::milliseconds m_poweredUpAt{0};
    std::optional<Ipv4Octets> m_nextAddress;
    bool m_silent = false;
};

} // namespace Ranvo::Simulator
