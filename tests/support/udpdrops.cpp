// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "udpdrops.h"

#include <QByteArray>
#include <QFile>
#include <QList>

using namespace Qt::StringLiterals;

qint64 KernelUdpDrops(quint16 localPort)
{
    QFile table(u"/proc/net/udp"_s);
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    qint64 drops = 0;
    // "sl local_address rem_address ... drops": the local address is hex ADDRESS:PORT,
    // and the drop count is the last field.
    const QByteArray port = ':' + QByteArray::number(localPort, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 13 && fields[1].endsWith(port))
            drops += fields.last().toLongLong();
    }
    return drops;
}
