// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "protocol/devicedatagrams.h"

#include <QTest>

using namespace Ranvo;
using namespace Qt::StringLiterals;

namespace {

// An announcement with the given name field (up to 21 bytes, rest NUL) and fixed
// address 10.1.2.3, port bytes 0x90 0x1F and MAC 0A:0B:0C:0D:0E:0F.
QByteArray announcementWithName(const QByteArray &nameField)
{
    QByteArray datagram(AnnouncementSize, '\0');
    datagram.replace(1, nameField.size(), nameField);
    datagram.replace(22, 12,
                     QByteArray::fromHex("0a010203"
                                         "901f"
                                         "0a0b0c0d0e0f"));
    return datagram;
}

} // namespace

class TestDeviceDatagrams : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void discoveryRequest();
    void announcementFields();
    void announcementName_data();
    void announcementName();
    void announcementPort_data();
    void announcementPort();
    void announcementOfWrongLength_data();
    void announcementOfWrongLength();
    void builtAnnouncement_data();
    void builtAnnouncement();
    void commands_data();
    void commands();
    void acknowledgement_data();
    void acknowledgement();
};

void TestDeviceDatagrams::discoveryRequest()
{
    QCOMPARE(QByteArray(DiscoveryRequest.data(), DiscoveryRequest.size()), QByteArray::fromHex("1b48454c4c4f1b"));
}

void TestDeviceDatagrams::announcementFields()
{
    QByteArray datagram = announcementWithName("Lab");
    datagram[0] = '\x7f'; // byte 0 belongs to the device and must not matter
    const auto announcement = ParseAnnouncement(datagram);
    QVERIFY(announcement);
    QCOMPARE(announcement->name, u"Lab"_s);
    QCOMPARE(announcement->address, (Ipv4Octets{10, 1, 2, 3}));
    QCOMPARE(announcement->port, quint16(8080));
    QCOMPARE(announcement->mac, (MacAddress{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}));
}

void TestDeviceDatagrams::announcementName_data()
{
    QTest::addColumn<QByteArray>("nameField");
    QTest::addColumn<QString>("name");

    QTest::newRow("21 characters, no NUL") << QByteArray("ABCDEFGHIJKLMNOPQRSTU") << u"ABCDEFGHIJKLMNOPQRSTU"_s;
    QTest::newRow("NUL at the first byte") << QByteArray("\0Hidden", 7) << QString();
    QTest::newRow("bytes after the NUL ignored") << QByteArray("Lab\0junk\xff", 9) << u"Lab"_s;
    // 8-bit names are Latin-1: 0xE9 is e-acute, and 0xC3 0xA9 are two characters, not one.
    QTest::newRow("Latin-1 byte") << QByteArray("Caf\xe9") << u"Caf\u00e9"_s;
    QTest::newRow("not decoded as UTF-8") << QByteArray("Caf\xc3\xa9") << u"Caf\u00c3\u00a9"_s;
    QTest::newRow("markup kept as text") << QByteArray("<b>x</b>") << u"<b>x</b>"_s;
}

void TestDeviceDatagrams::announcementName()
{
    QFETCH(QByteArray, nameField);
    QFETCH(QString, name);
    const auto announcement = ParseAnnouncement(announcementWithName(nameField));
    QVERIFY(announcement);
    QCOMPARE(announcement->name, name);
    // The name field never spills into the address that follows it.
    QCOMPARE(announcement->address, (Ipv4Octets{10, 1, 2, 3}));
}

void TestDeviceDatagrams::announcementPort_data()
{
    QTest::addColumn<QByteArray>("portBytes");
    QTest::addColumn<quint16>("port");

    QTest::newRow("80, low byte first") << QByteArray::fromHex("5000") << quint16(80);
    QTest::newRow("20480") << QByteArray::fromHex("0050") << quint16(20480);
    QTest::newRow("65535") << QByteArray::fromHex("ffff") << quint16(65535);
}

void TestDeviceDatagrams::announcementPort()
{
    QFETCH(QByteArray, portBytes);
    QFETCH(quint16, port);
    QByteArray datagram = announcementWithName("x");
    datagram.replace(26, 2, portBytes);
    QCOMPARE(ParseAnnouncement(datagram)->port, port);
}

void TestDeviceDatagrams::announcementOfWrongLength_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << 0;
    QTest::newRow("33 bytes") << 33;
    QTest::newRow("35 bytes") << 35;
}

void TestDeviceDatagrams::announcementOfWrongLength()
{
    QFETCH(int, length);
    QVERIFY(!ParseAnnouncement(QByteArray(length, 'A')));
}

void TestDeviceDatagrams::builtAnnouncement_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("nameField");

    QTest::newRow("short name, NUL-padded") << u"Lab"_s << QByteArray("Lab").leftJustified(NameFieldSize, '\0');
    QTest::newRow("21 characters fill the field") << u"Server Room Rack B-12"_s << QByteArray("Server Room Rack B-12");
    QTest::newRow("longer names are cut") << u"Server Room Rack B-12 and more"_s << QByteArray("Server Room Rack B-12");
    QTest::newRow("Latin-1") << u"Caf\u00e9"_s << QByteArray("Caf\xe9").leftJustified(NameFieldSize, '\0');
}

void TestDeviceDatagrams::builtAnnouncement()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, nameField);

    const DeviceAnnouncement announcement{name, {10, 1, 2, 3}, 8080, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}};
    const QByteArray datagram = BuildAnnouncement(announcement, 0x7f);
    QCOMPARE(datagram, QByteArray("\x7f" + nameField
                                  + QByteArray::fromHex("0a010203"
                                                        "901f"
                                                        "0a0b0c0d0e0f")));
    QCOMPARE(ParseAnnouncement(datagram)->name, name.left(NameFieldSize));
}

void TestDeviceDatagrams::commands_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("set address 02:00:00:01:02:03 to 10.0.0.7")
        << BuildSetAddressCommand({0x02, 0x00, 0x00, 0x01, 0x02, 0x03}, {10, 0, 0, 7})
        << QByteArray::fromHex("1b495020201b0200000102030a000007");
    QTest::newRow("factory defaults, all-zero MAC")
        << BuildFactoryDefaultsCommand({}) << QByteArray::fromHex("1b464143541b000000000000");
    QTest::newRow("factory defaults 00:0A:FF:10:02:9C")
        << BuildFactoryDefaultsCommand({0x00, 0x0A, 0xFF, 0x10, 0x02, 0x9C})
        << QByteArray::fromHex("1b464143541b000aff10029c");
}

void TestDeviceDatagrams::commands()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, bytes);
    QCOMPARE(command.toHex(), bytes.toHex());
}

void TestDeviceDatagrams::acknowledgement_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<Acknowledgement>("recognised");

    QTest::newRow("FACT") << QByteArray("FACT") << Acknowledgement::FactoryDefaults;
    QTest::newRow("IP and two spaces") << QByteArray("IP  ") << Acknowledgement::SetAddress;
    QTest::newRow("lower-case fact") << QByteArray::fromHex("66616374") << Acknowledgement::None;
    QTest::newRow("IP and two NULs") << QByteArray::fromHex("49500000") << Acknowledgement::None;
    QTest::newRow("FACT with trailing NUL") << QByteArray("FAC\0", 4) << Acknowledgement::None;
    QTest::newRow("FACT in five bytes") << QByteArray("FACT ") << Acknowledgement::None;
    QTest::newRow("FAC in three bytes") << QByteArray("FAC") << Acknowledgement::None;
}

void TestDeviceDatagrams::acknowledgement()
{
    QFETCH(QByteArray, payload);
    QFETCH(Acknowledgement, recognised);
    QCOMPARE(RecognizeAcknowledgement(payload), recognised);
}

QTEST_APPLESS_MAIN(TestDeviceDatagrams)
#include "tst_devicedatagrams.moc"
