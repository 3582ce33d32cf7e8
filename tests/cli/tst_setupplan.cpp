// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Plans for a rack of devices: the plan file of `apply` and the numbering of
// `assign`, and every fault that must stop a plan before anything is sent.

#include "cli/input/setupplan.h"

#include <QStringEncoder>
#include <QTest>

using namespace Ranvo;
using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

namespace {

// Loopback and a wired card at 192.0.2.1/24.
LocalNetworks workstation()
{
    return LocalNetworks({
        {PackedAddress({127, 0, 0, 1}), PackedAddress({255, 0, 0, 0}), true},
        {PackedAddress({192, 0, 2, 1}), PackedAddress({255, 255, 255, 0}), false},
        {PackedAddress({198, 51, 100, 1}), PackedAddress({255, 255, 255, 128}), false},
    });
}

MacAddress mac(quint8 last)
{
    return {0x02, 0, 0, 0, 0, last};
}

const QString BadMacHint = u"\": expected six hex pairs separated by ':' or '-', like 00:0A:FF:10:02:9C, three "
                           u"groups of four like 000A.FF10.029C, or 12 hex digits"_s;
const QString NoSingleDevice = u"\" names no single device: "_s;
const QString GroupHint =
    NoSingleDevice + u"its group bit is set (the lowest bit of the first byte), so it names a group of devices"_s;

// `count` lines of a plan, each with a MAC no device has and a good address.
QString groupMacLines(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += u"01:00:5E:00:00:%1,10.0.0.%2\n"_s.arg(i, 2, 16, QChar(u'0')).arg(i);
    return text;
}

QStringList groupMacErrors(int count)
{
    QStringList errors;
    for (int i = 1; i <= count; ++i)
        errors.append(u"plan.csv:%1: MAC address \"01:00:5E:00:00:%2"_s.arg(i).arg(
                          QString::number(i, 16).rightJustified(2, u'0').toUpper())
                      + GroupHint);
    return errors;
}
const QString BadAddressHint = u"\": expected four numbers from 0 to 255 separated by dots, like 192.168.1.20"_s;
const QString Unusable = u"\": no device can use it; "_s;
const QString ThisNetworkHint = Unusable + u"0.0.0.0/8 means \"this network\" and is no device's address"_s;
const QString LoopbackHint = Unusable + u"127.0.0.0/8 is loopback, inside every computer"_s;
const QString MulticastHint = Unusable + u"224.0.0.0/4 is for multicast groups, not for a device"_s;
const QString ReservedHint = Unusable + u"240.0.0.0/4 is reserved, and 255.255.255.255 is the broadcast address"_s;
const QString EdgeHint = Unusable + u"it is the network or broadcast address of one of this computer's networks"_s;

} // namespace

class TestSetupPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acceptsPlan_data();
    void acceptsPlan();
    void refusesPlan_data();
    void refusesPlan();
    void saysOtherColumnsAreIgnored_data();
    void saysOtherColumnsAreIgnored();
    void sequential_data();
    void sequential();
    void decode_data();
    void decode();
};

void TestSetupPlan::acceptsPlan_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<PlanEntry>>("entries");

    const QList<PlanEntry> two{{mac(1), {192, 0, 2, 21}}, {mac(2), {192, 0, 2, 22}}};
    QTest::newRow("bare lines") << u"02:00:00:00:00:01,192.0.2.21\n02:00:00:00:00:02,192.0.2.22\n"_s << two;
    QTest::newRow("no line feed at the end") << u"02:00:00:00:00:01,192.0.2.21\n02:00:00:00:00:02,192.0.2.22"_s << two;
    QTest::newRow("CR line ends") << u"mac,address\r02:00:00:00:00:01,192.0.2.21\r02:00:00:00:00:02,192.0.2.22\r"_s
                                  << two;
    QTest::newRow("LF, CRLF and CR in one file")
        << u"mac,address\r\n02:00:00:00:00:01,192.0.2.21\r02:00:00:00:00:02,192.0.2.22\n"_s << two;
    QTest::newRow("header, comments, blank lines, CRLF")
        << u"MAC,Address\r\n# rack 3, top to bottom\r\n\r\n  # indented comment\r\n"
           u"02:00:00:00:00:01,192.0.2.21\r\n   \r\n02:00:00:00:00:02,192.0.2.22\r\n"_s
        << two;
    QTest::newRow("trailing comments, blanks, quotes, dashes, lower case")
        << u"\"mac\" , \"address\"\n02-00-00-00-00-01 , 192.0.2.21 # top\n\t\"02:00:00:00:00:02\",\"192.0.2.22\"#\n"_s
        << two;
    // Spreadsheets write one when they save UTF-8.
    QTest::newRow("byte order mark before the header")
        << u"\ufeffmac,address\n02:00:00:00:00:01,192.0.2.21\n02:00:00:00:00:02,192.0.2.22\n"_s << two;
    QTest::newRow("lower-case MAC") << u"0a:0b:0c:0d:0e:0f,10.0.0.7\n"_s
                                    << QList<PlanEntry>{{{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}, {10, 0, 0, 7}}};
    // As spreadsheets and switch consoles save and head them.
    QTest::newRow("header in other words, semicolons, trailing empty fields")
        << u"MAC Address;IP Address;;\n02:00:00:00:00:01;192.0.2.21;;\n02:00:00:00:00:02;192.0.2.22;;\n"_s << two;
    QTest::newRow("tabs, the columns in another order among others")
        << u"Notes\tIP\tmac_address\nspare\t192.0.2.21\t02:00:00:00:00:01\n\t192.0.2.22\t02:00:00:00:00:02\n"_s << two;
    QTest::newRow("header ip, MAC in upper case")
        << u"\"MAC\",\"IPv4\"\n02:00:00:00:00:01,192.0.2.21\n02:00:00:00:00:02,192.0.2.22\n"_s << two;
    QTest::newRow("a notes column without a header")
        << u"02:00:00:00:00:01,192.0.2.21,top; cabled\n02:00:00:00:00:02,192.0.2.22,\n"_s << two;
    QTest::newRow("trailing commas") << u"02:00:00:00:00:01,192.0.2.21,,\n02:00:00:00:00:02,192.0.2.22,,\n"_s << two;
    QTest::newRow("MACs in dotted groups and bare digits")
        << u"0200.0000.0001,192.0.2.21\n020000000002,192.0.2.22\n"_s << two;
    QTest::newRow("edges of what a device can use")
        << u"02:00:00:00:00:01,1.0.0.0\n02:00:00:00:00:02,223.255.255.255\n02:00:00:00:00:03,192.0.2.254\n"_s
        << QList<PlanEntry>{{mac(1), {1, 0, 0, 0}}, {mac(2), {223, 255, 255, 255}}, {mac(3), {192, 0, 2, 254}}};
}

void TestSetupPlan::acceptsPlan()
{
    QFETCH(QString, text);
    QFETCH(QList<PlanEntry>, entries);

    const SetupPlan plan = ParsePlan(text, u"plan.csv"_s, workstation());
    QCOMPARE(plan.errors, QStringList());
    QCOMPARE(plan.entries, entries);
}

void TestSetupPlan::refusesPlan_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("errors");

    QTest::newRow("duplicate MAC, written differently")
        << u"02:00:00:00:00:01,10.0.0.1\n02:00:00:00:00:02,10.0.0.2\n02-00-00-00-00-01,10.0.0.3\n"_s
        << QStringList{u"plan.csv:3: duplicate MAC 02:00:00:00:00:01 (first on line 1)"_s};
    QTest::newRow("duplicate address, line numbers count comments and blank lines")
        << u"mac,address\n# first\n02:00:00:00:00:01,10.0.0.1\n\n02:00:00:00:00:02,10.0.0.1\n"_s
        << QStringList{u"plan.csv:5: duplicate address 10.0.0.1 (first on line 3)"_s};
    QTest::newRow("this computer's addresses, loopback too")
        << u"02:00:00:00:00:01,192.0.2.1\n02:00:00:00:00:02,127.0.0.1\n02:00:00:00:00:03,192.0.2.2\n"_s
        << QStringList{u"plan.csv:1: 192.0.2.1 is an address of this computer"_s,
                       u"plan.csv:2: invalid IP address \"127.0.0.1"_s + LoopbackHint};
    QTest::newRow("addresses no device can use")
        << u"02:00:00:00:00:01,0.0.0.0\n02:00:00:00:00:02,255.0.0.1\n02:00:00:00:00:03,0.1.2.3\n"
           u"02:00:00:00:00:04,127.0.0.9\n02:00:00:00:00:05,224.0.0.1\n02:00:00:00:00:06,239.255.255.255\n"
           u"02:00:00:00:00:07,240.0.0.1\n02:00:00:00:00:08,255.255.255.255\n"
           u"02:00:00:00:00:09,192.0.2.0\n02:00:00:00:00:0A,192.0.2.255\n02:00:00:00:00:0B,198.51.100.127\n"_s
        << QStringList{u"plan.csv:1: invalid IP address \"0.0.0.0"_s + ThisNetworkHint,
                       u"plan.csv:2: invalid IP address \"255.0.0.1"_s + ReservedHint,
                       u"plan.csv:3: invalid IP address \"0.1.2.3"_s + ThisNetworkHint,
                       u"plan.csv:4: invalid IP address \"127.0.0.9"_s + LoopbackHint,
                       u"plan.csv:5: invalid IP address \"224.0.0.1"_s + MulticastHint,
                       u"plan.csv:6: invalid IP address \"239.255.255.255"_s + MulticastHint,
                       u"plan.csv:7: invalid IP address \"240.0.0.1"_s + ReservedHint,
                       u"plan.csv:8: invalid IP address \"255.255.255.255"_s + ReservedHint,
                       u"plan.csv:9: invalid IP address \"192.0.2.0"_s + EdgeHint,
                       u"plan.csv:10: invalid IP address \"192.0.2.255"_s + EdgeHint,
                       u"plan.csv:11: invalid IP address \"198.51.100.127"_s + EdgeHint};
    QTest::newRow("malformed fields, each reported")
        << u"02:00:00:00:00,10.0.0.1\n02:00:00:00:00:02,10.0.0\n02:00:00:00:00:03,10.00.0.3\nzz,10.0.0.256\n"_s
        << QStringList{u"plan.csv:1: invalid MAC address \"02:00:00:00:00"_s + BadMacHint,
                       u"plan.csv:2: invalid IP address \"10.0.0"_s + BadAddressHint,
                       u"plan.csv:3: invalid IP address \"10.00.0.3"_s + BadAddressHint,
                       u"plan.csv:4: invalid MAC address \"zz"_s + BadMacHint,
                       u"plan.csv:4: invalid IP address \"10.0.0.256"_s + BadAddressHint};
    QTest::newRow("too few fields, the separator from the first line")
        << u"02:00:00:00:00:01\n02:00:00:00:00:02,10.0.0.2,rack 3\n02:00:00:00:00:03;10.0.0.3\n"_s
        << QStringList{u"plan.csv:1: expected \"mac,address\", not \"02:00:00:00:00:01\""_s,
                       u"plan.csv:3: expected \"mac,address\", not \"02:00:00:00:00:03;10.0.0.3\""_s};
    QTest::newRow("a header's columns are needed on every line")
        << u"notes\tmac\taddress\nspare\t02:00:00:00:00:01\n"_s
        << QStringList{u"plan.csv:2: expected \"mac\\x09address\", not \"spare\\x0902:00:00:00:00:01\""_s};
    // Each would reach every device of a group, or every device at all.
    QTest::newRow("MACs that name no single device")
        << u"ff:ff:ff:ff:ff:ff,10.0.0.1\n01:00:5e:00:00:01,10.0.0.2\n000000000000,10.0.0.3\n"
           u"0300.0000.0001,10.0.0.4\n"_s
        << QStringList{u"plan.csv:1: MAC address \"FF:FF:FF:FF:FF:FF"_s + NoSingleDevice
                           + u"it is the broadcast MAC, which every device takes"_s,
                       u"plan.csv:2: MAC address \"01:00:5E:00:00:01"_s + GroupHint,
                       u"plan.csv:3: MAC address \"00:00:00:00:00:00"_s + NoSingleDevice
                           + u"no device has the all-zero MAC"_s,
                       u"plan.csv:4: MAC address \"03:00:00:00:00:01"_s + GroupHint};
    QTest::newRow("twenty faults are printed") << groupMacLines(20) << groupMacErrors(20);
    QTest::newRow("the rest are counted by line")
        << groupMacLines(25) + u"02:00:00:00:00:01,10.0.0\n02:00:00:00:00:02,10.0.0.254\n"_s
        << groupMacErrors(20) + QStringList{u"plan.csv: … and 6 more lines are wrong"_s};
    QStringList twoFaultsEach;
    for (int line = 1; line <= 10; ++line) {
        twoFaultsEach << u"plan.csv:%1: invalid MAC address \"zz"_s.arg(line) + BadMacHint
                      << u"plan.csv:%1: invalid IP address \"10.0.0"_s.arg(line) + BadAddressHint;
    }
    QTest::newRow("two faults on one line count once")
        << u"zz,10.0.0\n"_s.repeated(21) << twoFaultsEach + QStringList{u"plan.csv: … and 11 more lines are wrong"_s};
    QTest::newRow("a header anywhere but first")
        << u"02:00:00:00:00:01,10.0.0.1\nmac,address\n"_s
        << QStringList{u"plan.csv:2: invalid MAC address \"mac"_s + BadMacHint,
                       u"plan.csv:2: invalid IP address \"address"_s + BadAddressHint};
    QTest::newRow("a duplicate is still found after a malformed line")
        << u"02:00:00:00:00:01,10.0.0.1\n02:00:00:00:00:01,10.0.0\n"_s
        << QStringList{u"plan.csv:2: duplicate MAC 02:00:00:00:00:01 (first on line 1)"_s,
                       u"plan.csv:2: invalid IP address \"10.0.0"_s + BadAddressHint};
    // What a file holds reaches the terminal escaped, as a device's name does.
    QTest::newRow("control characters in a field")
        << u"\u001b[2J02:00:00:00:00:01,10.0.0.1\n"_s
        << QStringList{u"plan.csv:1: invalid MAC address \"\\x1b[2J02:00:00:00:00:01"_s + BadMacHint};
    // Pasted from a web page, or two files joined: what spoils the field is shown.
    QTest::newRow("zero-width space, byte order mark and no-break space inside fields")
        << u"02:00:00:00:00:01\u200b,10.0.0.1\n\ufeff02:00:00:00:00:02,10.0.0.2\n02:00:00:00:00:03,10.0.\u00a00.3\n"_s
        << QStringList{u"plan.csv:1: invalid MAC address \"02:00:00:00:00:01\\u200b"_s + BadMacHint,
                       u"plan.csv:2: invalid MAC address \"\\ufeff02:00:00:00:00:02"_s + BadMacHint,
                       u"plan.csv:3: invalid IP address \"10.0.\\u00a00.3"_s + BadAddressHint};
    QTest::newRow("line numbers after CR line ends")
        << u"02:00:00:00:00:01,10.0.0.1\r\r02:00:00:00:00:01,10.0.0.2\r"_s
        << QStringList{u"plan.csv:3: duplicate MAC 02:00:00:00:00:01 (first on line 1)"_s};
    QTest::newRow("empty file") << QString() << QStringList{u"plan.csv: the plan names no device"_s};
    QTest::newRow("only a header and comments")
        << u"\ufeffmac,address\r\n# nothing yet\r\n"_s << QStringList{u"plan.csv: the plan names no device"_s};
}

void TestSetupPlan::refusesPlan()
{
    QFETCH(QString, text);
    QFETCH(QStringList, errors);

    const SetupPlan plan = ParsePlan(text, u"plan.csv"_s, workstation());
    QCOMPARE(plan.errors, errors);
    // Nothing of a faulty plan may be sent, not even its good lines.
    QCOMPARE(plan.entries, QList<PlanEntry>());
}

void TestSetupPlan::saysOtherColumnsAreIgnored_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("note");

    const QString ignored = u"plan.csv: only the MAC and address columns are read; the others are ignored"_s;
    QTest::newRow("two columns") << u"mac,address\n02:00:00:00:00:01,10.0.0.1\n"_s << QString();
    QTest::newRow("empty fields after the last") << u"02:00:00:00:00:01,10.0.0.1,,\n"_s << QString();
    QTest::newRow("a notes column") << u"02:00:00:00:00:01,10.0.0.1,\n02:00:00:00:00:02,10.0.0.2,spare\n"_s << ignored;
    QTest::newRow("a header with a third column, no notes in it")
        << u"mac;address;notes\n02:00:00:00:00:01;10.0.0.1\n"_s << ignored;
    QTest::newRow("a header with empty fields after the last")
        << u"MAC Address;IP Address;;\n02:00:00:00:00:01;10.0.0.1;;\n"_s << QString();
    QTest::newRow("nothing noted for a plan refused")
        << u"02:00:00:00:00:01,10.0.0.1,spare\n02:00:00:00:00:01,10.0.0.2\n"_s << QString();
}

void TestSetupPlan::saysOtherColumnsAreIgnored()
{
    QFETCH(QString, text);
    QFETCH(QString, note);

    QCOMPARE(ParsePlan(text, u"plan.csv"_s, workstation()).note, note);
}

void TestSetupPlan::sequential_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("macs");
    QTest::addColumn<QList<PlanEntry>>("entries");
    QTest::addColumn<QStringList>("errors");

    const QString one = u"02:00:00:00:00:01"_s;
    const QString two = u"02:00:00:00:00:02"_s;
    const QString three = u"02:00:00:00:00:03"_s;

    QTest::newRow("in the order given") << u"10.0.0.20"_s << QStringList{three, one, two}
                                        << QList<PlanEntry>{{mac(3), {10, 0, 0, 20}},
                                                            {mac(1), {10, 0, 0, 21}},
                                                            {mac(2), {10, 0, 0, 22}}}
                                        << QStringList{};
    QTest::newRow("up to .254 exactly") << u"10.0.0.253"_s << QStringList{one, two}
                                        << QList<PlanEntry>{{mac(1), {10, 0, 0, 253}}, {mac(2), {10, 0, 0, 254}}}
                                        << QStringList{};
    QTest::newRow("one past .254 refuses the whole run")
        << u"10.0.0.253"_s << QStringList{one, two, three} << QList<PlanEntry>{}
        << QStringList{u"--first: 10.0.0.253 leaves room for 2 devices up to 10.0.0.254, not 3"_s};
    QTest::newRow("starting at .255")
        << u"10.0.0.255"_s << QStringList{one} << QList<PlanEntry>{}
        << QStringList{u"--first: 10.0.0.255 leaves room for 0 devices up to 10.0.0.254, not 1"_s};
    QTest::newRow("the run starts on this computer's address")
        << u"192.0.2.1"_s << QStringList{one, two, three} << QList<PlanEntry>{}
        << QStringList{u"--first: 192.0.2.1 is an address of this computer"_s};
    QTest::newRow("first is this computer's network address")
        << u"192.0.2.0"_s << QStringList{one, two} << QList<PlanEntry>{}
        << QStringList{u"--first: invalid IP address \"192.0.2.0"_s + EdgeHint};
    QTest::newRow("the run crosses a broadcast address")
        << u"198.51.100.126"_s << QStringList{one, two, three} << QList<PlanEntry>{}
        << QStringList{u"MAC 2: invalid IP address \"198.51.100.127"_s + EdgeHint};
    QTest::newRow("room for one device")
        << u"10.0.0.254"_s << QStringList{one, two} << QList<PlanEntry>{}
        << QStringList{u"--first: 10.0.0.254 leaves room for 1 device up to 10.0.0.254, not 2"_s};
    QTest::newRow("duplicate and malformed MACs")
        << u"10.0.0.1"_s << QStringList{one, u"02:00:00:00:00:1"_s, u"02-00-00-00-00-01"_s} << QList<PlanEntry>{}
        << QStringList{u"MAC 2: invalid MAC address \"02:00:00:00:00:1"_s + BadMacHint,
                       u"MAC 3: duplicate MAC 02:00:00:00:00:01 (first as MAC 1)"_s};
    QTest::newRow("a group MAC") << u"10.0.0.1"_s << QStringList{one, u"01-00-5e-7f-00-01"_s} << QList<PlanEntry>{}
                                 << QStringList{u"MAC 2: MAC address \"01:00:5E:7F:00:01"_s + GroupHint};
    QTest::newRow("malformed first address") << u"10.0.0"_s << QStringList{one} << QList<PlanEntry>{}
                                             << QStringList{u"--first: invalid IP address \"10.0.0"_s + BadAddressHint};
    QTest::newRow("first address no device can take")
        << u"0.0.0.0"_s << QStringList{one} << QList<PlanEntry>{}
        << QStringList{u"--first: invalid IP address \"0.0.0.0"_s + ThisNetworkHint};
    QTest::newRow("first address multicast")
        << u"224.0.0.1"_s << QStringList{one} << QList<PlanEntry>{}
        << QStringList{u"--first: invalid IP address \"224.0.0.1"_s + MulticastHint};
}

void TestSetupPlan::sequential()
{
    QFETCH(QString, first);
    QFETCH(QStringList, macs);
    QFETCH(QList<PlanEntry>, entries);
    QFETCH(QStringList, errors);

    const SetupPlan plan = SequentialPlan(first, macs, workstation());
    QCOMPARE(plan.errors, errors);
    QCOMPARE(plan.entries, entries);
}

void TestSetupPlan::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");

    const QString line = u"mac,address\r\n02:00:00:00:00:01,10.0.0.1\r\n"_s;
    const auto utf16 = [&line](QStringConverter::Encoding encoding, QStringConverter::Flags flags) {
        QStringEncoder encoder(encoding, flags);
        const QByteArray bytes = encoder.encode(line);
        return bytes;
    };
    QTest::newRow("UTF-8") << line.toUtf8() << true;
    QTest::newRow("UTF-8 with a byte order mark") << QByteArray("\xEF\xBB\xBF" + line.toUtf8()) << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("UTF-16, little-endian, with its mark")
        << utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom) << false;
    QTest::newRow("UTF-16, big-endian, with its mark")
        << utf16(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom) << false;
    QTest::newRow("UTF-16 without a mark")
        << utf16(QStringConverter::Utf16LE, QStringConverter::Flag::Default) << false;
}

void TestSetupPlan::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);

    QString error;
    const std::optional<QString> text = DecodePlan(bytes, u"plan.csv"_s, &error);
    QCOMPARE(text.has_value(), read);
    QCOMPARE(error, read ? QString() : u"plan.csv is UTF-16; save it as UTF-8 CSV"_s);
    if (read && !bytes.isEmpty())
        QCOMPARE(ParsePlan(*text, u"plan.csv"_s, workstation()).entries, (QList<PlanEntry>{{mac(1), {10, 0, 0, 1}}}));
}

QTEST_APPLESS_MAIN(TestSetupPlan)
#include "tst_setupplan.moc"
