// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// The lines ranvo-setup prints for discover, for a watch and for apply and assign,
// in the three formats.

#include "cli/output/devicelisting.h"
#include "cli/output/planlisting.h"
#include "cli/output/watchlisting.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

using namespace Ranvo;
using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

namespace {

const DeviceAnnouncement Lab{u"Lab, \"East\""_s, {10, 1, 2, 3}, 8080, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}};
const DeviceAnnouncement Hostile{u"Caf\u00e9\u001b[2J\u009b"_s, {192, 0, 2, 77}, 80, {0x02, 0, 0, 0, 0, 0x01}};
const DeviceAnnouncement Plain{u"RV-7"_s, {192, 0, 2, 78}, 443, {0x02, 0, 0, 0, 0, 0x02}};

const AddressMarks Clear{false, false, true};
const AddressMarks Elsewhere{false, false, false};
const AddressMarks Shared{true, false, true};
const AddressMarks Own{false, true, true};

const PlanEntry Entry{{0x02, 0, 0, 0, 0, 0x01}, {10, 0, 0, 7}};

QJsonDocument parsed(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning().noquote() << error.errorString() << QString::fromUtf8(json);
    return document;
}

} // namespace

class TestListings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void discoverTable_data();
    void discoverTable();
    void discoverMarksAMacFromTwoAddresses();
    void discoverCsv();
    void discoverJson();
    void eventTime_data();
    void eventTime();
    void watchLines();
    void planLines_data();
    void planLines();
};

void TestListings::discoverTable_data()
{
    QTest::addColumn<QList<DeviceAnnouncement>>("devices");
    QTest::addColumn<QList<AddressMarks>>("marks");
    QTest::addColumn<QString>("table");

    // With nothing to note, the table is the three columns it always was.
    QTest::newRow("no notes") << QList<DeviceAnnouncement>{Lab, Plain} << QList<AddressMarks>{Clear, Clear}
                              << u"Name         IP Address      Mac Address\n"
                                 u"Lab, \"East\"  10.1.2.3:8080   0A:0B:0C:0D:0E:0F\n"
                                 u"RV-7         192.0.2.78:443  02:00:00:00:00:02\n"_s;
    // Escaped names are measured as printed; a row without notes ends at its MAC.
    QTest::newRow("notes and an escaped name")
        << QList<DeviceAnnouncement>{Hostile, Lab, Plain, Plain} << QList<AddressMarks>{Own, Elsewhere, Clear, Shared}
        << u"Name             IP Address      Mac Address        Notes\n"
           u"Caf\u00e9\\x1b[2J\\x9b  192.0.2.77:80   02:00:00:00:00:01  Address also used by this computer\n"
           u"Lab, \"East\"      10.1.2.3:8080   0A:0B:0C:0D:0E:0F  Not in this computer's networks\n"
           u"RV-7             192.0.2.78:443  02:00:00:00:00:02\n"
           u"RV-7             192.0.2.78:443  02:00:00:00:00:02  Address also used by another device\n"_s;
    QTest::newRow("nothing found") << QList<DeviceAnnouncement>{} << QList<AddressMarks>{}
                                   << u"Name  IP Address  Mac Address\n"_s;
}

void TestListings::discoverTable()
{
    QFETCH(QList<DeviceAnnouncement>, devices);
    QFETCH(QList<AddressMarks>, marks);
    QFETCH(QString, table);
    QCOMPARE(QString::fromUtf8(Listing(ListingFormat::Table, devices, marks)), table);
}

// Marked by the rule the window marks by, and said in the notes.
void TestListings::discoverMarksAMacFromTwoAddresses()
{
    DeviceAnnouncement moved = Plain;
    moved.address = {192, 0, 2, 79};
    const QList<DeviceAnnouncement> devices{Plain, Lab, moved};
    const LocalNetworks local({{PackedAddress({192, 0, 2, 1}), PackedAddress({255, 255, 255, 0}), false}});
    QCOMPARE(
        QString::fromUtf8(Listing(ListingFormat::Table, devices, MarkDevices(devices, local))),
        u"Name         IP Address      Mac Address        Notes\n"
        u"RV-7         192.0.2.78:443  02:00:00:00:00:02  two devices answer with this MAC: a command reaches both\n"
        u"Lab, \"East\"  10.1.2.3:8080   0A:0B:0C:0D:0E:0F  Not in this computer's networks\n"
        u"RV-7         192.0.2.79:443  02:00:00:00:00:02  two devices answer with this MAC: a command reaches both\n"_s);
}

void TestListings::discoverCsv()
{
    QCOMPARE(QString::fromUtf8(Listing(ListingFormat::Csv, {Lab, Hostile, Plain}, {Elsewhere, Own, Shared})),
             u"name,address,port,mac,conflict,reachable\n"
             u"\"Lab, \"\"East\"\"\",10.1.2.3,8080,0A:0B:0C:0D:0E:0F,false,false\n"
             u"Caf\u00e9\\x1b[2J\\x9b,192.0.2.77,80,02:00:00:00:00:01,true,true\n"
             u"RV-7,192.0.2.78,443,02:00:00:00:00:02,true,true\n"_s);
    QCOMPARE(QString::fromUtf8(Listing(ListingFormat::Csv, {}, {})), u"name,address,port,mac,conflict,reachable\n"_s);
}

void TestListings::discoverJson()
{
    const QByteArray json = Listing(ListingFormat::Json, {Hostile, Lab}, {Own, Elsewhere});
    const QByteArray escaped = R"(\u001b[2J\u009b)";
    QVERIFY(json.contains(escaped));
    const QByteArray expected = uR"([
        {"name": "Caf\u00e9\u001b[2J\u009b", "address": "192.0.2.77", "port": 80, "mac": "02:00:00:00:00:01",
         "conflict": true, "reachable": true},
        {"name": "Lab, \"East\"", "address": "10.1.2.3", "port": 8080, "mac": "0A:0B:0C:0D:0E:0F",
         "conflict": false, "reachable": false}])"_s.toUtf8();
    QCOMPARE(parsed(json), parsed(expected));
    QCOMPARE(parsed(Listing(ListingFormat::Json, {}, {})), parsed("[]"));
}

void TestListings::eventTime_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");

    const QDate date(2026, 12, 14);
    QTest::newRow("an hour east") << QDateTime(date, QTime(10, 15, 2, 999), QTimeZone(3600))
                                  << u"2026-12-14T10:15:02+01:00"_s;
    QTest::newRow("half an hour off, west")
        << QDateTime(date, QTime(0, 0), QTimeZone(-(3 * 3600 + 30 * 60))) << u"2026-12-14T00:00:00-03:30"_s;
    QTest::newRow("UTC") << QDateTime(date, QTime(23, 59, 59), QTimeZone::utc()) << u"2026-12-14T23:59:59+00:00"_s;
}

void TestListings::eventTime()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(EventTime(time), text);
}

void TestListings::watchLines()
{
    const QDateTime time(QDate(2026, 12, 14), QTime(10, 15, 2), QTimeZone(3600));
    const WatchEvent appeared{WatchEvent::Kind::Appeared, Hostile, Shared};
    const WatchEvent gone{WatchEvent::Kind::Gone, Plain, Clear};

    QCOMPARE(
        QString::fromUtf8(WatchHeader(ListingFormat::Table) + WatchEventLine(ListingFormat::Table, appeared, time)
                          + WatchEventLine(ListingFormat::Table, gone, time)),
        u"Time                       Event     Name                   IP Address             Mac Address        Notes\n"
        u"2026-12-14T10:15:02+01:00  appeared  Caf\u00e9\\x1b[2J\\x9b        192.0.2.77:80          02:00:00:00:00:01  "
        u"Address also used by another device\n"
        u"2026-12-14T10:15:02+01:00  gone      RV-7                   192.0.2.78:443         02:00:00:00:00:02\n"_s);

    QCOMPARE(
        QString::fromUtf8(WatchHeader(ListingFormat::Csv) + WatchEventLine(ListingFormat::Csv, appeared, time)),
        u"event,time,name,address,port,mac,conflict,reachable\n"
        u"appeared,2026-12-14T10:15:02+01:00,Caf\u00e9\\x1b[2J\\x9b,192.0.2.77,80,02:00:00:00:00:01,true,true\n"_s);

    QCOMPARE(WatchHeader(ListingFormat::Json), QByteArray());
    const QByteArray line = WatchEventLine(ListingFormat::Json, gone, time);
    QVERIFY(line.endsWith("}\n"));
    QCOMPARE(line.count('\n'), 1);
    const QByteArray expected = R"({"event": "gone", "time": "2026-12-14T10:15:02+01:00", "name": "RV-7",
                                    "address": "192.0.2.78", "port": 443, "mac": "02:00:00:00:00:02",
                                    "conflict": false, "reachable": true})";
    QCOMPARE(parsed(line), parsed(expected));
    const QByteArray escaped = R"(\u001b[2J\u009b)";
    QVERIFY(WatchEventLine(ListingFormat::Json, appeared, time).contains(escaped));
}

void TestListings::planLines_data()
{
    QTest::addColumn<ListingFormat>("format");
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<QString>("expected");

    QTest::newRow("table") << ListingFormat::Table << false
                           << u"Mac Address        IP Address       Result\n"
                              u"02:00:00:00:00:01  10.0.0.7         acknowledged\n"
                              u"02:00:00:00:00:01  10.0.0.7         no acknowledgement\n"
                              u"02:00:00:00:00:01  10.0.0.7         interrupted\n"
                              u"02:00:00:00:00:01  10.0.0.7         not sent\n"_s;
    QTest::newRow("table, dry run")
        << ListingFormat::Table << true
        << u"Mac Address        IP Address       Datagram\n"
           u"02:00:00:00:00:01  10.0.0.7         1b 49 50 20 20 1b 02 00 00 00 00 01 0a 00 00 07\n"_s;
    QTest::newRow("csv") << ListingFormat::Csv << false
                         << u"mac,address,result\n"
                            u"02:00:00:00:00:01,10.0.0.7,acknowledged\n"
                            u"02:00:00:00:00:01,10.0.0.7,no acknowledgement\n"
                            u"02:00:00:00:00:01,10.0.0.7,interrupted\n"
                            u"02:00:00:00:00:01,10.0.0.7,not sent\n"_s;
    QTest::newRow("csv, dry run") << ListingFormat::Csv << true
                                  << u"mac,address,datagram\n"
                                     u"02:00:00:00:00:01,10.0.0.7,1b495020201b0200000000010a000007\n"_s;
    QTest::newRow("json")
        << ListingFormat::Json << false
        << u"{\"address\":\"10.0.0.7\",\"mac\":\"02:00:00:00:00:01\",\"result\":\"acknowledged\"}\n"
           u"{\"address\":\"10.0.0.7\",\"mac\":\"02:00:00:00:00:01\",\"result\":\"no acknowledgement\"}\n"
           u"{\"address\":\"10.0.0.7\",\"mac\":\"02:00:00:00:00:01\",\"result\":\"interrupted\"}\n"
           u"{\"address\":\"10.0.0.7\",\"mac\":\"02:00:00:00:00:01\",\"result\":\"not sent\"}\n"_s;
    QTest::newRow("json, dry run")
        << ListingFormat::Json << true
        << u"{\"address\":\"10.0.0.7\",\"datagram\":\"1b495020201b0200000000010a000007\",\"mac\":\"02:00:00:00:00:01\"}\n"_s;
}

void TestListings::planLines()
{
    QFETCH(ListingFormat, format);
    QFETCH(bool, dryRun);
    QFETCH(QString, expected);

    QByteArray printed = PlanHeader(format, dryRun);
    if (dryRun) {
        printed += PlanDryRunLine(format, Entry);
    } else {
        for (const PlanResult result :
             {PlanResult::Acknowledged, PlanResult::NoAcknowledgement, PlanResult::Interrupted, PlanResult::NotSent})
            printed += PlanResultLine(format, Entry, result);
    }
    QCOMPARE(QString::fromUtf8(printed), expected);
}

QTEST_APPLESS_MAIN(TestListings)
#include "tst_listings.moc"
