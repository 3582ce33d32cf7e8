// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "protocol/localnetworks.h"

#include <QTest>

using namespace Ranvo;

namespace {

// A laptop: loopback, a wired card in 192.0.2.0/24, a point-to-point link, a /31
// link and a /30.
LocalNetworks laptop()
{
    return LocalNetworks({
        {PackedAddress({127, 0, 0, 1}), PackedAddress({255, 0, 0, 0}), true},
        {PackedAddress({192, 0, 2, 10}), PackedAddress({255, 255, 255, 0}), false},
        {PackedAddress({198, 51, 100, 7}), PackedAddress({255, 255, 255, 255}), false},
        {PackedAddress({203, 0, 113, 9}), PackedAddress({255, 255, 255, 254}), false},
        {PackedAddress({203, 0, 113, 17}), PackedAddress({255, 255, 255, 252}), false},
    });
}

} // namespace

class TestLocalNetworks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classify_data();
    void classify();
};

void TestLocalNetworks::classify_data()
{
    QTest::addColumn<Ipv4Octets>("address");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("edge"); // network or broadcast address

    QTest::newRow("a neighbour on the wire") << Ipv4Octets{192, 0, 2, 77} << false << true << false;
    QTest::newRow("our own wired address") << Ipv4Octets{192, 0, 2, 10} << true << true << false;
    QTest::newRow("the factory address elsewhere") << Ipv4Octets{192, 168, 1, 100} << false << false << false;
    QTest::newRow("loopback is ours but reaches nothing") << Ipv4Octets{127, 0, 0, 1} << true << false << false;
    QTest::newRow("elsewhere in loopback") << Ipv4Octets{127, 1, 2, 3} << false << false << false;
    QTest::newRow("the far end of a /32") << Ipv4Octets{198, 51, 100, 8} << false << false << false;
    QTest::newRow("our end of a /32") << Ipv4Octets{198, 51, 100, 7} << true << true << false;
    QTest::newRow("our network's address") << Ipv4Octets{192, 0, 2, 0} << false << true << true;
    QTest::newRow("our network's broadcast") << Ipv4Octets{192, 0, 2, 255} << false << true << true;
    QTest::newRow("next to the broadcast") << Ipv4Octets{192, 0, 2, 254} << false << true << false;
    QTest::newRow("loopback's network address") << Ipv4Octets{127, 0, 0, 0} << false << false << false;
    QTest::newRow("a /31 has no network address") << Ipv4Octets{203, 0, 113, 8} << false << true << false;
    QTest::newRow("a /31 has no broadcast") << Ipv4Octets{203, 0, 113, 9} << true << true << false;
    QTest::newRow("a /30's network address") << Ipv4Octets{203, 0, 113, 16} << false << true << true;
    QTest::newRow("a /30's broadcast") << Ipv4Octets{203, 0, 113, 19} << false << true << true;
}

void TestLocalNetworks::classify()
{
    QFETCH(Ipv4Octets, address);
    QFETCH(bool, own);
    QFETCH(bool, reachable);
    QFETCH(bool, edge);

    const LocalNetworks local = laptop();
    QCOMPARE(local.isOwnAddress(address), own);
    QCOMPARE(local.reaches(address), reachable);
    QCOMPARE(local.isNetworkOrBroadcast(address), edge);
}

QTEST_APPLESS_MAIN(TestLocalNetworks)
#include "tst_localnetworks.moc"
