// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Which addresses a device can be given.

#include "protocol/deviceaddress.h"

#include <QTest>

using namespace Ranvo;

Q_DECLARE_METATYPE(Ranvo::AddressRefusal)

namespace {

// Loopback, a wired card in 192.0.2.0/24, a /31 link and a /32.
LocalNetworks workstation()
{
    return LocalNetworks({
        {PackedAddress({127, 0, 0, 1}), PackedAddress({255, 0, 0, 0}), true},
        {PackedAddress({192, 0, 2, 1}), PackedAddress({255, 255, 255, 0}), false},
        {PackedAddress({203, 0, 113, 8}), PackedAddress({255, 255, 255, 254}), false},
        {PackedAddress({198, 51, 100, 7}), PackedAddress({255, 255, 255, 255}), false},
    });
}

} // namespace

class TestDeviceAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusal_data();
    void refusal();
    void everyRefusalSaysWhy();
};

void TestDeviceAddress::refusal_data()
{
    QTest::addColumn<Ipv4Octets>("address");
    QTest::addColumn<AddressRefusal>("expected");

    using R = AddressRefusal;
    QTest::newRow("0.0.0.0") << Ipv4Octets{0, 0, 0, 0} << R::ThisNetwork;
    QTest::newRow("0.1.2.3") << Ipv4Octets{0, 1, 2, 3} << R::ThisNetwork;
    QTest::newRow("0.255.255.255") << Ipv4Octets{0, 255, 255, 255} << R::ThisNetwork;
    QTest::newRow("1.0.0.0, first usable") << Ipv4Octets{1, 0, 0, 0} << R::None;
    QTest::newRow("126.255.255.255") << Ipv4Octets{126, 255, 255, 255} << R::None;
    QTest::newRow("127.0.0.9") << Ipv4Octets{127, 0, 0, 9} << R::Loopback;
    QTest::newRow("127.255.255.255") << Ipv4Octets{127, 255, 255, 255} << R::Loopback;
    QTest::newRow("128.0.0.0") << Ipv4Octets{128, 0, 0, 0} << R::None;
    QTest::newRow("223.255.255.255, last unicast") << Ipv4Octets{223, 255, 255, 255} << R::None;
    QTest::newRow("224.0.0.1") << Ipv4Octets{224, 0, 0, 1} << R::Multicast;
    QTest::newRow("239.255.255.255") << Ipv4Octets{239, 255, 255, 255} << R::Multicast;
    QTest::newRow("240.0.0.1") << Ipv4Octets{240, 0, 0, 1} << R::Reserved;
    QTest::newRow("255.255.255.255") << Ipv4Octets{255, 255, 255, 255} << R::Reserved;
    QTest::newRow("our network's address") << Ipv4Octets{192, 0, 2, 0} << R::NetworkOrBroadcast;
    QTest::newRow("our broadcast") << Ipv4Octets{192, 0, 2, 255} << R::NetworkOrBroadcast;
    QTest::newRow("a neighbour") << Ipv4Octets{192, 0, 2, 254} << R::None;
    QTest::newRow("another network's .0 is someone's host") << Ipv4Octets{10, 1, 2, 0} << R::None;
    QTest::newRow("another network's .255 too") << Ipv4Octets{10, 1, 2, 255} << R::None;
    QTest::newRow("a /31 uses both its addresses") << Ipv4Octets{203, 0, 113, 9} << R::None;
    QTest::newRow("beside a /32") << Ipv4Octets{198, 51, 100, 8} << R::None;
    QTest::newRow("this computer's card") << Ipv4Octets{192, 0, 2, 1} << R::ThisComputer;
    QTest::newRow("this computer on a /31") << Ipv4Octets{203, 0, 113, 8} << R::ThisComputer;
    QTest::newRow("this computer's /32") << Ipv4Octets{198, 51, 100, 7} << R::ThisComputer;
}

void TestDeviceAddress::refusal()
{
    QFETCH(Ipv4Octets, address);
    QFETCH(AddressRefusal, expected);
    QCOMPARE(DeviceAddressRefusal(address, workstation()), expected);
}

void TestDeviceAddress::everyRefusalSaysWhy()
{
    QVERIFY(AddressRefusalReason(AddressRefusal::None).isEmpty());
    for (const AddressRefusal refusal :
         {AddressRefusal::ThisNetwork, AddressRefusal::Loopback, AddressRefusal::Multicast, AddressRefusal::Reserved,
          AddressRefusal::NetworkOrBroadcast, AddressRefusal::ThisComputer})
        QVERIFY(!AddressRefusalReason(refusal).isEmpty());
}

QTEST_APPLESS_MAIN(TestDeviceAddress)
#include "tst_deviceaddress.moc"
