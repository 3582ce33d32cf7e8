// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "devicedatagrams.h"

#include <QHostAddress>

namespace Ranvo {

// Where the endpoint listens and sends to. The program uses the defaults; tests over
// loopback bind 127.0.0.1 to a free port and send to a socket of their own.
struct EndpointSettings
{
    QHostAddress localAddress{QHostAddress::AnyIPv4};
    quint16 localPort = DevicePort; // 0: a free port of the system's choice
    // The limited broadcast leaves once through every interface that can broadcast;
    // any other target is sent to once, as the routing table says.
    QHostAddress target{QHostAddress::Broadcast};
    quint16 targetPort = DevicePort;
    // Read with Qt's portable calls even where the system has a faster one.
    bool portableRead = false;
    // Whose datagrams count as answers (AnswerRule): the window takes any, the
    // companion only what can be a device's answer to its own requests.
    bool devicesOnly = false;

    // The companion's: the defaults, with devicesOnly.
    static EndpointSettings companion()
    {
        EndpointSettings settings;
        settings.devicesOnly = true;
        return settings;
    }
};

// Why a send failed.
enum class SendError {
    None,
    Socket,            // the socket could not be opened or refused the datagram
    NoUsableInterface, // no interface is up, able to broadcast, with an IPv4 address
};

} // namespace Ranvo
