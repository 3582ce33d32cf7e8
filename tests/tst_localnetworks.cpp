// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "localnetworks.h"

#include <QTest>

using namespace Ranvo;

namespace {

// A laptop: loopback, a wired card in 192.0.2.0/24 and a point-to-point link.
LocalNetworks laptop()
{
    return LocalNetworks({
        {PackedAddress({127, 0, 0, 1}), PackedAddress({255, 0, 0, 0}), true},
        {PackedAddress({192, 0, 2, 10}), PackedAddress({255, 255, 255, 0}), false},
        {PackedAddress({198, 51, 100, 7}), PackedAddress({255, 255, 255, 255}), false},
    });
}

} // namespace

class TestLocalNetworks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classify_data();
    void classify();
    void conflicts();
};

void TestLocalNetworks::classify_data()
{
    QTest::addColumn<Ipv4Octets>("address");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("reachable");

    QTest::newRow("a neighbour on the wire") << Ipv4Octets{192, 0, 2, 77} << false << true;
    QTest::newRow("our own wired address") << Ipv4Octets{192, 0, 2, 10} << true << true;
    QTest::newRow("the factory address elsewhere") << Ipv4Octets{192, 168, 1, 100} << false << false;
    QTest::newRow("loopback is ours but reaches nothing") << Ipv4Octets{127, 0, 0, 1} << true << false;
    QTest::newRow("elsewhere in loopback") << Ipv4Octets{127, 1, 2, 3} << false << false;
    QTest::newRow("the far end of a /32") << Ipv4Octets{198, 51, 100, 8} << false << false;
    QTest::newRow("our end of a /32") << Ipv4Octets{198, 51, 100, 7} << true << true;
}

void TestLocalNetworks::classify()
{
    QFETCH(Ipv4Octets, address);
    QFETCH(bool, own);
    QFETCH(bool, reachable);

    const LocalNetworks local = laptop();
    QCOMPARE(local.isOwnAddress(address), own);
    QCOMPARE(local.reaches(address), reachable);
}

void TestLocalNetworks::conflicts()
{
    const QList<Ipv4Octets> addresses{
        {192, 168, 1, 100}, {192, 0, 2, 20}, {192, 168, 1, 100}, {192, 0, 2, 10}, {192, 0, 2, 21},
    };
    QCOMPARE(AddressConflicts(addresses, laptop()), (QList<bool>{true, false, true, true, false}));
    QCOMPARE(AddressConflicts({}, laptop()), QList<bool>{});
}

QTEST_APPLESS_MAIN(TestLocalNetworks)
#include "tst_localnetworks.moc"
