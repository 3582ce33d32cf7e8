// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "protocol/devicedatagrams.h"

#include <QByteArray>
#include <QHostAddress>
#include <QStringView>

#include <optional>

// The small fields of the simulator's command line and input lines. Strict: what a
// test types wrong should stop it, not be guessed at.
namespace Ranvo::Simulator {

struct Endpoint
{
    QHostAddress address;
    quint16 port = 0;

    friend bool operator==(const Endpoint &, const Endpoint &) = default;
};

// 1 to maxDigits digits 0-9, nothing else.
bool IsDecimal(QStringView text, qsizetype maxDigits);

// Dotted quad only: the shorthand forms that inet_aton takes ("10.1") are almost
// always typing mistakes in a test's command line.
std::optional<Ipv4Octets> ParseDottedQuad(QStringView text);

// 0 to 65535.
std::optional<quint16> ParsePort(QStringView text);

// Pairs of hex digits, any case; empty text is zero bytes.
std::optional<QByteArray> ParseHex(QStringView text);

// "192.0.2.1:9100"; port 0 is refused, nothing can be sent there.
std::optional<Endpoint> ParseEndpoint(QStringView text);

} // namespace Ranvo::Simulator
