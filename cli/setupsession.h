// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "datagramendpoint.h"
#include "devicedatagrams.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>

namespace Ranvo::Cli {

// One run of ranvo-setup on the segment: the window's socket (port 9100, every IPv4
// interface, opened at the first send) and its waits, without the window.
class SetupSession
{
public:
    enum class Outcome {
        Done,
        NoAcknowledgement,
        SocketFailure, // errorString() says why
    };

    // Broadcasts the discovery request and collects the announcements that arrive
    // within `wait`, in arrival order. A device heard twice is listed twice.
    Outcome discover(std::chrono::milliseconds wait, QList<DeviceAnnouncement> *devices);

    struct WatchHandlers
    {
        std::function<void()> started;                        // the first request is out
        std::function<void(const DeviceAnnouncement &)> heard; // every announcement, as it arrives
        std::function<void()> roundEnded;                     // just before the next request goes out
        std::function<bool()> stopRequested;                  // polled a few times a second
    };

    // Broadcasts the discovery request every `interval` until stopRequested() says
    // so. Done when stopped, SocketFailure as soon as a request cannot be sent.
    Outcome watch(std::chrono::milliseconds interval, const WatchHandlers &handlers);

    // Broadcasts a command and waits one second for the acknowledgement of its kind.
    // An acknowledgement names no device, so the first one of that kind counts.
    Outcome sendCommand(const DeviceCommand &command, Acknowledgement expected);

    QString errorString() const { return m_endpoint.errorString(); }
    // Why the last send failed: NoUsableInterface when no interface is up with an IPv4 address.
    SendError sendError() const { return m_endpoint.sendError(); }

private:
    DatagramEndpoint m_endpoint;
};

} // namespace Ranvo::Cli
