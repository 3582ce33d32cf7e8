// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Which listed devices ranvo-setup marks: an address another device or this computer
// uses too, an address outside this computer's networks.

#include "protocol/addressmarks.h"

#include <QCoreApplication>
#include <QTest>

using namespace Ranvo;
using namespace Qt::StringLiterals;

namespace {

// Loopback and a wired card in 192.0.2.0/24.
LocalNetworks workstation()
{
    return LocalNetworks({
        {PackedAddress({127, 0, 0, 1}), PackedAddress({255, 0, 0, 0}), true},
        {PackedAddress({192, 0, 2, 1}), PackedAddress({255, 255, 255, 0}), false},
    });
}

DeviceAnnouncement device(const Ipv4Octets &address, quint8 macEnd, const QString &name = u"RV"_s)
{
    return {name, address, 80, {0x02, 0, 0, 0, 0, macEnd}};
}

} // namespace

class TestDeviceMarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void marks_data();
    void marks();
    void notes_data();
    void notes();
    void sharesAddress_data();
    void sharesAddress();
};

void TestDeviceMarks::marks_data()
{
    QTest::addColumn<QList<DeviceAnnouncement>>("devices");
    QTest::addColumn<QList<AddressMarks>>("marks");

    const Ipv4Octets factory{192, 168, 1, 100};
    QTest::newRow("nothing listed") << QList<DeviceAnnouncement>{} << QList<AddressMarks>{};
    QTest::newRow("a rack on the factory address, and one set already")
        << QList<DeviceAnnouncement>{device(factory, 1), device({192, 0, 2, 21}, 2), device(factory, 3)}
        << QList<AddressMarks>{{true, false, false}, {false, false, true}, {true, false, false}};
    // One device answering twice is not two devices on one address.
    QTest::newRow("the same device heard twice")
        << QList<DeviceAnnouncement>{device({192, 0, 2, 21}, 1), device({192, 0, 2, 21}, 1)}
        << QList<AddressMarks>{{false, false, true}, {false, false, true}};
    QTest::newRow("heard twice, and a second device on its address")
        << QList<DeviceAnnouncement>{device({192, 0, 2, 21}, 1), device({192, 0, 2, 21}, 1), device({192, 0, 2, 21}, 2)}
        << QList<AddressMarks>{{true, false, true}, {true, false, true}, {true, false, true}};
    QTest::newRow("one MAC announcing two addresses")
        << QList<DeviceAnnouncement>{device({192, 0, 2, 21}, 1), device({192, 0, 2, 22}, 1)}
        << QList<AddressMarks>{{false, false, true}, {false, false, true}};
    QTest::newRow("this computer's address")
        << QList<DeviceAnnouncement>{device({192, 0, 2, 1}, 1)} << QList<AddressMarks>{{false, true, true}};
    QTest::newRow("loopback is ours but not a network of ours")
        << QList<DeviceAnnouncement>{device({127, 0, 0, 1}, 1), device({127, 0, 0, 2}, 2)}
        << QList<AddressMarks>{{false, true, false}, {false, false, false}};
    QTest::newRow("a device heard twice beside this computer's address")
        << QList<DeviceAnnouncement>{device({192, 0, 2, 1}, 1), device({192, 0, 2, 1}, 1)}
        << QList<AddressMarks>{{false, true, true}, {false, true, true}};
    // No device can be at these, whatever it announces; nothing reaches it there.
    QTest::newRow("our network's address and broadcast")
        << QList<DeviceAnnouncement>{device({192, 0, 2, 0}, 1), device({192, 0, 2, 255}, 2)}
        << QList<AddressMarks>{{false, false, false, true}, {false, false, false, true}};
    QTest::newRow("same device, two names")
        << QList<DeviceAnnouncement>{device({192, 0, 2, 21}, 1, u"A"_s), device({192, 0, 2, 21}, 1, u"B"_s)}
        << QList<AddressMarks>{{false, false, true}, {false, false, true}};
}

void TestDeviceMarks::marks()
{
    QFETCH(QList<DeviceAnnouncement>, devices);
    QFETCH(QList<AddressMarks>, marks);
    QCOMPARE(MarkDevices(devices, workstation()), marks);
}

void TestDeviceMarks::notes_data()
{
    QTest::addColumn<AddressMarks>("marks");
    QTest::addColumn<QStringList>("notes");

    QTest::newRow("none") << AddressMarks{false, false, true} << QStringList{};
    QTest::newRow("all three") << AddressMarks{true, true, false}
                               << QStringList{u"Address also used by this computer"_s,
                                              u"Address also used by another device"_s,
                                              u"Not in this computer's networks"_s};
    QTest::newRow("network or broadcast")
        << AddressMarks{false, false, false, true}
        << QStringList{u"Network or broadcast address of this computer's network: no device's address"_s};
}

void TestDeviceMarks::notes()
{
    QFETCH(AddressMarks, marks);
    QFETCH(QStringList, notes);
    QCOMPARE(MarkNotes(marks), notes);
}

// One rule for a shared address, asked about one device (provision's planned address
// held by someone else) or judged over a list: both give the same answer.
void TestDeviceMarks::sharesAddress_data()
{
    QTest::addColumn<DeviceAnnouncement>("device");
    QTest::addColumn<DeviceAnnouncement>("other");
    QTest::addColumn<bool>("shared");

    const Ipv4Octets address{192, 0, 2, 21};
    QTest::newRow("another MAC at the address") << device(address, 1) << device(address, 2, u"stray"_s) << true;
    QTest::newRow("the same MAC, another name") << device(address, 1) << device(address, 1, u"renamed"_s) << false;
    QTest::newRow("another MAC elsewhere") << device(address, 1) << device({192, 0, 2, 22}, 2) << false;
}

void TestDeviceMarks::sharesAddress()
{
    QFETCH(DeviceAnnouncement, device);
    QFETCH(DeviceAnnouncement, other);
    QFETCH(bool, shared);

    QCOMPARE(SharesAddress(device.address, device.mac, other), shared);
    QCOMPARE(MarkDevices({device, other}, workstation()).constFirst().sharedAddress, shared);
}

QTEST_APPLESS_MAIN(TestDeviceMarks)
#include "tst_devicemarks.moc"
