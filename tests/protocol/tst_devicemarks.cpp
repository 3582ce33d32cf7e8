// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Which listed devices the window and ranvo-setup mark: an address another device or
// this computer uses too, a MAC heard from two addresses, an address outside this
// computer's networks.

#include "protocol/addressmarks.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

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
    void countsAgreeWithThePairRules_data();
    void countsAgreeWithThePairRules();
    void sightingsSayWhatBecameShared_data();
    void sightingsSayWhatBecameShared();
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
    // Two devices answer to the MAC: each of its commands reaches both.
    QTest::newRow("one MAC announcing two addresses")
        << QList<DeviceAnnouncement>{device({192, 0, 2, 21}, 1), device({192, 0, 2, 22}, 1)}
        << QList<AddressMarks>{{false, false, true, false, true}, {false, false, true, false, true}};
    QTest::newRow("one MAC from two addresses, one of them shared")
        << QList<DeviceAnnouncement>{device({192, 0, 2, 21}, 1), device({192, 0, 2, 22}, 2), device({192, 0, 2, 22}, 1)}
        << QList<AddressMarks>{
               {false, false, true, false, true}, {true, false, true, false, false}, {true, false, true, false, true}};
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
    QTest::newRow("a MAC from two addresses, out of reach")
        << AddressMarks{false, false, false, false, true}
        << QStringList{u"two devices answer with this MAC: a command reaches both"_s,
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

// The counts a list is marked by say, for every device, what asking each other
// device of the list by the pair rules says, however many devices share an address
// or a MAC and however large the counts grow.
void TestDeviceMarks::countsAgreeWithThePairRules_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("macs");
    QTest::addColumn<quint32>("seed");

    QTest::newRow("a few, crowded") << 12 << 3 << 4 << 1u;
    QTest::newRow("mostly alone") << 200 << 150 << 180 << 2u;
    QTest::newRow("a rack on one address") << 64 << 1 << 64 << 3u;
    QTest::newRow("one MAC everywhere") << 64 << 40 << 1 << 4u;
    QTest::newRow("thousands, neighbours") << 2000 << 800 << 1600 << 5u;
}

void TestDeviceMarks::countsAgreeWithThePairRules()
{
    QFETCH(int, devices);
    QFETCH(int, addresses);
    QFETCH(int, macs);
    QFETCH(quint32, seed);

    QRandomGenerator random(seed);
    QList<DeviceAnnouncement> list;
    for (int i = 0; i < devices; ++i) {
        // Neighbouring addresses and MACs, as a rack numbered in a row has them.
        const auto address = quint32(random.bounded(addresses));
        const auto mac = quint32(random.bounded(macs));
        list.append({u"RV"_s,
                     UnpackedAddress(PackedAddress({192, 0, 2, 0}) + address),
                     80,
                     {0x02, 0x52, 0x03, quint8(mac >> 16), quint8(mac >> 8), quint8(mac)}});
    }
    const QList<AddressMarks> marks = MarkDevices(list, workstation());
    QCOMPARE(marks.size(), list.size());
    int sharedAddresses = 0;
    int sharedMacs = 0;
    for (int i = 0; i < devices; ++i) {
        const DeviceAnnouncement &one = list[i];
        const auto sharesAddress = [&one](const DeviceAnnouncement &other) {
            return SharesAddress(one.address, one.mac, other);
        };
        const auto sharesMac = [&one](const DeviceAnnouncement &other) {
            return SharesMac(one.address, one.mac, other);
        };
        const bool address = std::any_of(list.cbegin(), list.cend(), sharesAddress);
        const bool mac = std::any_of(list.cbegin(), list.cend(), sharesMac);
        QCOMPARE(marks[i].sharedAddress, address);
        QCOMPARE(marks[i].sharedMac, mac);
        QCOMPARE(AddressSharer(one.address, one.mac, list).has_value(), address);
        sharedAddresses += address;
        sharedMacs += mac;
    }
    // Where the pools force devices to meet, some do: the rows test what they say.
    if (addresses < devices && macs > 1)
        QVERIFY(sharedAddresses > 0);
    if (macs < devices && addresses > 1)
        QVERIFY(sharedMacs > 0);
}

// Each sighting says whether it made its address or its MAC shared just now, and
// which one sighting had it before, where there was only one: the window repaints
// that row alone.
void TestDeviceMarks::sightingsSayWhatBecameShared_data()
{
    QTest::addColumn<QList<DeviceAnnouncement>>("heard");
    QTest::addColumn<QStringList>("changes");

    const Ipv4Octets here{192, 0, 2, 21};
    const Ipv4Octets there{192, 0, 2, 22};
    QTest::newRow("a second device at an address")
        << QList{device(here, 1), device(there, 2), device(here, 3)} << QStringList{u""_s, u""_s, u"address 0"_s};
    QTest::newRow("after one device heard twice")
        << QList{device(here, 1), device(here, 1), device(here, 2), device(here, 3)}
        << QStringList{u""_s, u""_s, u"address -1"_s, u""_s};
    QTest::newRow("a MAC from a second address") << QList{device(here, 1), device(there, 1), device({192, 0, 2, 23}, 1)}
                                                 << QStringList{u""_s, u"mac 0"_s, u""_s};
    QTest::newRow("both at once") << QList{device(here, 1), device(there, 2), device(there, 1)}
                                  << QStringList{u""_s, u""_s, u"address 1 mac 0"_s};
}

void TestDeviceMarks::sightingsSayWhatBecameShared()
{
    QFETCH(QList<DeviceAnnouncement>, heard);
    QFETCH(QStringList, changes);

    DeviceSightings sightings;
    QStringList said;
    for (int i = 0; i < heard.size(); ++i) {
        const DeviceSightings::Change change = sightings.add(heard[i].address, heard[i].mac, i);
        QStringList words;
        if (change.addressShared)
            words << u"address %1"_s.arg(change.addressTag);
        if (change.macShared)
            words << u"mac %1"_s.arg(change.macTag);
        said << words.join(u' ');
    }
    QCOMPARE(said, changes);

    // Forgotten, as a watch's round ends: nothing is shared any more.
    sightings.clear();
    for (const DeviceAnnouncement &each : std::as_const(heard)) {
        QVERIFY(!sightings.sharedAddress(each.address));
        QVERIFY(!sightings.sharedMac(each.mac));
    }
}

QTEST_APPLESS_MAIN(TestDeviceMarks)
#include "tst_devicemarks.moc"
