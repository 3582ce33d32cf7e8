// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Any table at all, read as the kernel's table of UDP sockets (/proc/net/udp), for
// the sockets bound to a port: every inode found stands in the table's inode column
// of a line for that port, and a well-formed line added to the table is found
// whatever came before it. And any program name, in the message that names the
// port's holder: printable.
//
// Input: two bytes of port, then the table.

#include "cli/engines/portholder.h"

#include "fuzzcheck.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace Ranvo;
using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

namespace {

// A line as the kernel writes it for a socket bound to 0.0.0.0:PORT.
QByteArray socketLine(quint16 port, quint64 inode)
{
    return "  42: 00000000:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0')
           + " 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 " + QByteArray::number(inode)
           + " 2 0000000000000000 0\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const auto port = quint16(data[0] << 8 | data[1]);
    const QByteArray table(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const QList<quint64> inodes = UdpSocketInodes(table, port);
    for (const quint64 inode : inodes) {
        check(inode != 0);
        check(table.contains(QByteArray::number(inode)));
    }

    // A line of ours after whatever the table holds (which may lack its last line
    // end, or be nothing but a header) is found, and found once more than before.
    constexpr quint64 OurInode = 987654321;
    QByteArray extended = table.isEmpty() ? QByteArray("header\n") : table;
    if (!extended.endsWith('\n'))
        extended += '\n';
    extended += socketLine(port, OurInode);
    const QList<quint64> found = UdpSocketInodes(extended, port);
    check(found.size()
          == UdpSocketInodes(extended.first(extended.size() - socketLine(port, OurInode).size()), port).size() + 1);
    check(found.constLast() == OurInode);

    // The holder's name comes from the process table; any name is shown printably.
    const QString message = PortInUseMessage(port, PortHolder{QString::fromUtf8(table.left(64)), 4242});
    check(printable(message));
    return 0;
}
