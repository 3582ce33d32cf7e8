// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// Who holds the UDP port that ranvo-setup could not bind. Usually another
// ranvo-setup (a --watch left running) or the window; naming it saves the user a
// search. Linux tells: the socket's inode is in /proc/net/udp, and the process
// holding it has that inode among its open files, as `ss -p` finds it. Elsewhere,
// or when the process is not ours to look into, the message names the programs
// that usually hold the port.
namespace Ranvo::Cli {

struct PortHolder
{
    QString program;
    qint64 pid = 0;
};

// The process holding a UDP socket bound to `port`, when it can be found.
std::optional<PortHolder> FindUdpPortHolder(quint16 port);

// The inodes of the sockets bound to local port `port` in a table laid out as
// /proc/net/udp is (a header line, then "sl local_address rem_address st ... inode").
QList<quint64> UdpSocketInodes(QByteArrayView table, quint16 port);

// `port 9100 is in use by ranvo-setup (pid 4242)`, or the usual holders.
QString PortInUseMessage(quint16 port, const std::optional<PortHolder> &holder);

// The text to show for a socket failure of ranvo-setup: the port's holder when the
// port is in use, the endpoint's own text otherwise.
QString CompanionSocketError(const QString &endpointError);

} // namespace Ranvo::Cli
