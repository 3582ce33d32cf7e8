// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "protocol/devicerow.h"

#include <QTest>

using namespace Ranvo;
using namespace Qt::StringLiterals;

class TestDeviceRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowTexts_data();
    void rowTexts();
    void macFromText_data();
    void macFromText();
    void parseMac_data();
    void parseMac();
    void macRefusal_data();
    void macRefusal();
    void addressFromLocation_data();
    void addressFromLocation();
};

void TestDeviceRow::rowTexts_data()
{
    QTest::addColumn<DeviceAnnouncement>("announcement");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("mac");

    QTest::newRow("Lab") << DeviceAnnouncement{u"Lab"_s, {10, 1, 2, 3}, 8080, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}}
                         << u"10.1.2.3:8080"_s << u"0A:0B:0C:0D:0E:0F"_s;
    QTest::newRow("no leading zeros, upper-case hex pairs")
        << DeviceAnnouncement{{}, {192, 168, 1, 20}, 80, {0x00, 0x0A, 0xFF, 0x10, 0x02, 0x9C}} << u"192.168.1.20:80"_s
        << u"00:0A:FF:10:02:9C"_s;
    QTest::newRow("extremes") << DeviceAnnouncement{{}, {0, 0, 0, 0}, 0, {}} << u"0.0.0.0:0"_s
                              << u"00:00:00:00:00:00"_s;
    QTest::newRow("largest") << DeviceAnnouncement{{}, {255, 255, 255, 255}, 65535, {255, 255, 255, 255, 255, 255}}
                             << u"255.255.255.255:65535"_s << u"FF:FF:FF:FF:FF:FF"_s;
}

void TestDeviceRow::rowTexts()
{
    QFETCH(DeviceAnnouncement, announcement);
    QFETCH(QString, location);
    QFETCH(QString, mac);
    const DeviceRow row = DeviceRowFromAnnouncement(announcement);
    QCOMPARE(row.name, announcement.name);
    QCOMPARE(row.location, location);
    QCOMPARE(row.mac, mac);
    // What the list shows must read back as the same MAC.
    QCOMPARE(MacFromText(row.mac), announcement.mac);
}

void TestDeviceRow::macFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<MacAddress>("mac");

    QTest::newRow("normal") << u"00:0A:FF:10:02:9C"_s << MacAddress{0x00, 0x0A, 0xFF, 0x10, 0x02, 0x9C};
    QTest::newRow("lower case") << u"0a:0b:0c:0d:0e:0f"_s << MacAddress{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    QTest::newRow("empty row") << QString() << MacAddress{};
    QTest::newRow("short: last pair has one digit")
        << u"01:02:03:04:05:6"_s << MacAddress{0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    QTest::newRow("short: only three pairs") << u"AA:BB:CC"_s << MacAddress{0xAA, 0xBB, 0xCC, 0, 0, 0};
    QTest::newRow("junk pairs give 0") << u"ZZ:1G:-1:+1: 1:0x"_s << MacAddress{};
    QTest::newRow("dollar prefix is not a number")
        << u"$1:$F:12:34:56:78"_s << MacAddress{0, 0, 0x12, 0x34, 0x56, 0x78};
    QTest::newRow("separators are not read")
        << u"11-22-33-44-55-66"_s << MacAddress{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    QTest::newRow("non-ASCII digits give 0")
        << u"\u0661\u0662:02:03:04:05:06"_s << MacAddress{0, 0x02, 0x03, 0x04, 0x05, 0x06};
}

void TestDeviceRow::macFromText()
{
    QFETCH(QString, text);
    QFETCH(MacAddress, mac);
    QCOMPARE(MacFromText(text), mac);
}

void TestDeviceRow::addressFromLocation_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<std::optional<Ipv4Octets>>("address");

    using Address = std::optional<Ipv4Octets>;
    QTest::newRow("Lab") << u"10.1.2.3:8080"_s << Address{{10, 1, 2, 3}};
    QTest::newRow("smallest") << u"0.0.0.0:0"_s << Address{{0, 0, 0, 0}};
    QTest::newRow("largest") << u"255.255.255.255:65535"_s << Address{{255, 255, 255, 255}};
    QTest::newRow("empty row") << QString() << Address{};
    QTest::newRow("no port") << u"10.1.2.3"_s << Address{};
    QTest::newRow("empty port") << u"10.1.2.3:"_s << Address{};
    QTest::newRow("port too large") << u"10.1.2.3:65536"_s << Address{};
    QTest::newRow("octet too large") << u"10.1.2.256:80"_s << Address{};
    QTest::newRow("four digits") << u"10.1.2.1000:80"_s << Address{};
    QTest::newRow("three octets") << u"10.1.2:80"_s << Address{};
    QTest::newRow("five octets") << u"10.1.2.3.4:80"_s << Address{};
    QTest::newRow("empty octet") << u"10..2.3:80"_s << Address{};
    QTest::newRow("sign") << u"+10.1.2.3:80"_s << Address{};
    QTest::newRow("trailing text") << u"10.1.2.3:80 "_s << Address{};
    QTest::newRow("marked name in the wrong column") << u"* 10.1.2.3:80"_s << Address{};
    QTest::newRow("non-ASCII digits") << u"\u0661\u0660.1.2.3:80"_s << Address{};
}

void TestDeviceRow::addressFromLocation()
{
    QFETCH(QString, location);
    QFETCH(std::optional<Ipv4Octets>, address);
    QCOMPARE(AddressFromLocation(location), address);
    // Every text the list writes reads back as the address it was written from.
    if (address)
        QCOMPARE(AddressFromLocation(DeviceRowFromAnnouncement({{}, *address, 80, {}}).location), address);
}

// A MAC as people type it and as spreadsheets and switch consoles write it; every
// digit in its place, nothing guessed.
void TestDeviceRow::parseMac_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<MacAddress>>("mac");

    const MacAddress lab{0x02, 0x52, 0x03, 0x00, 0x00, 0xAF};
    QTest::newRow("colons") << u"02:52:03:00:00:AF"_s << std::optional(lab);
    QTest::newRow("dashes, lower case") << u"02-52-03-00-00-af"_s << std::optional(lab);
    QTest::newRow("dotted groups of four") << u"0252.0300.00aF"_s << std::optional(lab);
    QTest::newRow("twelve digits") << u"0252030000AF"_s << std::optional(lab);
    const std::optional<MacAddress> none;
    QTest::newRow("mixed separators") << u"02:52-03:00:00:AF"_s << none;
    QTest::newRow("dots between pairs") << u"02.52.03.00.00.AF"_s << none;
    QTest::newRow("colons between groups of four") << u"0252:0300:00AF"_s << none;
    QTest::newRow("groups of four, one misplaced dot") << u"025.20300.00AF"_s << none;
    QTest::newRow("eleven digits") << u"0252030000A"_s << none;
    QTest::newRow("thirteen digits") << u"0252030000AF0"_s << none;
    QTest::newRow("twelve characters, one not a digit") << u"0252030000AG"_s << none;
    QTest::newRow("blanks around") << u" 0252030000AF"_s << none;
    QTest::newRow("non-ASCII digit") << u"0252030000A\u0661"_s << none;
    QTest::newRow("empty") << QString() << none;
}

void TestDeviceRow::parseMac()
{
    QFETCH(QString, text);
    QFETCH(std::optional<MacAddress>, mac);
    QCOMPARE(ParseMac(text), mac);
}

void TestDeviceRow::macRefusal_data()
{
    QTest::addColumn<MacAddress>("mac");
    QTest::addColumn<MacRefusal>("refusal");

    QTest::newRow("a device's") << MacAddress{0x02, 0x52, 0x03, 0x00, 0x00, 0x01} << MacRefusal::None;
    QTest::newRow("a vendor's, universal") << MacAddress{0x00, 0x0A, 0xFF, 0x10, 0x02, 0x9C} << MacRefusal::None;
    QTest::newRow("all zero") << MacAddress{} << MacRefusal::AllZero;
    QTest::newRow("broadcast") << MacAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF} << MacRefusal::Broadcast;
    QTest::newRow("IPv4 multicast") << MacAddress{0x01, 0x00, 0x5E, 0x00, 0x00, 0x01} << MacRefusal::Group;
    QTest::newRow("group bit, locally administered")
        << MacAddress{0x03, 0x52, 0x03, 0x00, 0x00, 0x01} << MacRefusal::Group;
    QTest::newRow("all but one byte ones") << MacAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE} << MacRefusal::Group;
}

void TestDeviceRow::macRefusal()
{
    QFETCH(MacAddress, mac);
    QFETCH(MacRefusal, refusal);
    QCOMPARE(DeviceMacRefusal(mac), refusal);
    QCOMPARE(MacRefusalReason(refusal).isEmpty(), refusal == MacRefusal::None);
}

QTEST_APPLESS_MAIN(TestDeviceRow)
#include "tst_devicerow.moc"
