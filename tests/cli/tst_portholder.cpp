// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Who holds the port when ranvo-setup cannot bind it: the sockets bound to it in a
// table laid out as /proc/net/udp is, and the message that names the holder.

#include "cli/engines/portholder.h"

#include <QTest>

#include <optional>

using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

class TestPortHolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void udpSocketInodes_data();
    void udpSocketInodes();
    void portInUseMessage_data();
    void portInUseMessage();
};

void TestPortHolder::udpSocketInodes_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QList<quint64>>("inodes");

    const QByteArray header = "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
                              "timeout inode ref pointer drops\n";
    QTest::newRow("bound to 9100 (0x238C)") << header
                                                   + "  123: 00000000:238C 00000000:0000 07 00000000:00000000 "
                                                     "00:00000000 00000000     0        0 54321 2 0000000000000000 0\n"
                                            << QList<quint64>{54321};
    QTest::newRow("another port, and 9100 as the remote port")
        << header
               + "  124: 0100007F:0035 00000000:238C 07 00000000:00000000 00:00000000 00000000   101        0 777 2 "
                 "0000000000000000 0\n"
        << QList<quint64>{};
    QTest::newRow("IPv6, two sockets, one on its way out")
        << header
               + "  5: 00000000000000000000000000000000:238C 00000000000000000000000000000000:0000 07 "
                 "00000000:00000000 00:00000000 00000000  1000        0 42 2 0 0\n"
                 "  6: 00000000000000000000000001000000:238C 00000000000000000000000000000000:0000 07 "
                 "00000000:00000000 00:00000000 00000000  1000        0 0 2 0 0\n"
        << QList<quint64>{42};
    QTest::newRow("the header alone") << header << QList<quint64>{};
    QTest::newRow("a line cut short") << header + "  7: 00000000:238C 00000000:0000 07\n" << QList<quint64>{};
}

void TestPortHolder::udpSocketInodes()
{
    QFETCH(QByteArray, table);
    QFETCH(QList<quint64>, inodes);

    QCOMPARE(UdpSocketInodes(table, 9100), inodes);
}

void TestPortHolder::portInUseMessage_data()
{
    QTest::addColumn<std::optional<PortHolder>>("holder");
    QTest::addColumn<QString>("expected");

    QTest::newRow("found") << std::optional<PortHolder>(PortHolder{u"ranvo-setup"_s, 4242})
                           << u"port 9100 is in use by ranvo-setup (pid 4242)"_s;
    QTest::newRow("a name with an escape")
        << std::optional<PortHolder>(PortHolder{u"x\u001b[2J"_s, 7}) << u"port 9100 is in use by x\\x1b[2J (pid 7)"_s;
    QTest::newRow("not found")
        << std::optional<PortHolder>()
        << u"port 9100 is in use by another program, usually another ranvo-setup (discover --watch) or the Ranvo "
           u"Setup Utility window (RanvoDiscover)"_s;
}

void TestPortHolder::portInUseMessage()
{
    QFETCH(std::optional<PortHolder>, holder);
    QFETCH(QString, expected);

    QCOMPARE(PortInUseMessage(9100, holder), expected);
}

QTEST_APPLESS_MAIN(TestPortHolder)
#include "tst_portholder.moc"
