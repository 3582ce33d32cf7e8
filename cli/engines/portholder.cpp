// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/engines/portholder.h"

#include "cli/output/outputtext.h"
#include "protocol/datagramendpoint.h"
#include "protocol/devicedatagrams.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

#ifdef Q_OS_LINUX
QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    // /proc files report no size: read until the end.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The process that has one of the sockets open, found through the links in
// /proc/PID/fd, which name a socket "socket:[INODE]". Only the processes we may look
// into are searched: our own user's, or all as root.
std::optional<PortHolder> socketOwner(const QList<quint64> &inodes)
{
    QList<QByteArray> targets;
    for (const quint64 inode : inodes)
        targets.append("socket:[" + QByteArray::number(inode) + ']');
    const QStringList processes = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &process : processes) {
        bool isPid = false;
        const qint64 pid = process.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString fdDir = u"/proc/"_s + process + u"/fd"_s;
        for (const QString &fd : QDir(fdDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char link[64];
            const ssize_t length = ::readlink(QFile::encodeName(fdDir + u'/' + fd).constData(), link, sizeof link);
            if (length <= 0 || !targets.contains(QByteArray(link, length)))
                continue;
            const QString program = QString::fromUtf8(readProcFile(u"/proc/"_s + process + u"/comm"_s)).trimmed();
            return PortHolder{program.isEmpty() ? u"another program"_s : program, pid};
        }
    }
    return std::nullopt;
}
#endif

} // namespace

QList<quint64> UdpSocketInodes(QByteArrayView table, quint16 port)
{
    QList<quint64> inodes;
    const QList<QByteArray> lines = table.toByteArray().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
        if (fields.size() < 10)
            continue;
        const QByteArray &local = fields[1]; // ADDRESS:PORT, both in hex
        const qsizetype colon = local.lastIndexOf(':');
        bool portOk = false;
        bool inodeOk = false;
        const uint localPort = local.mid(colon + 1).toUInt(&portOk, 16);
        const quint64 inode = fields[9].toULongLong(&inodeOk);
        // Inode 0 is a socket on its way out, held by no process.
        if (colon > 0 && portOk && inodeOk && localPort == port && inode != 0)
            inodes.append(inode);
    }
    return inodes;
}

std::optional<PortHolder> FindUdpPortHolder(quint16 port)
{
#ifdef Q_OS_LINUX
    // An IPv6 socket on [::] takes the IPv4 port too.
    QList<quint64> inodes = UdpSocketInodes(readProcFile(u"/proc/net/udp"_s), port);
    inodes += UdpSocketInodes(readProcFile(u"/proc/net/udp6"_s), port);
    if (inodes.isEmpty())
        return std::nullopt;
    return socketOwner(inodes);
#else
    Q_UNUSED(port);
    return std::nullopt;
#endif
}

QString PortInUseMessage(quint16 port, const std::optional<PortHolder> &holder)
{
    const QString start = u"port "_s + QString::number(port) + u" is in use by "_s;
    if (holder)
        return start + PrintableText(holder->program) + u" (pid "_s + QString::number(holder->pid) + u')';
    return start
           + u"another program, usually another ranvo-setup (discover --watch) or the Ranvo Setup "
             u"Utility window (RanvoDiscover)"_s;
}

QString CompanionSocketError(const QString &endpointError)
{
    if (endpointError != SocketErrorText(QAbstractSocket::AddressInUseError, {}))
        return endpointError;
    return PortInUseMessage(DevicePort, FindUdpPortHolder(DevicePort));
}

} // namespace Ranvo::Cli
