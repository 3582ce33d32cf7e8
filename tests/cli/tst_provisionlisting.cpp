// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// What `provision` prints: an event in the three formats, and the status that a
// terminal shows and redraws.

#include "cli/output/provisionlisting.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

using namespace Ranvo;
using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

namespace {

const MacAddress MacA{0x02, 0, 0, 0, 0x0A, 0x01};
const DeviceAnnouncement Factory{u"Rack-A"_s, {192, 168, 1, 100}, 80, MacA};
// A name with the bytes a hostile device would use to drive a terminal.
const DeviceAnnouncement Stray{u"Caf\u00e9\u001b[2J\u009b, \"x\""_s, {10, 0, 0, 21}, 80, {0x02, 0, 0, 0, 0x0B, 0x09}};
const Ipv4Octets Planned{10, 0, 0, 21};

QDateTime eventTime()
{
    return QDateTime(QDate(2026, 12, 14), QTime(10, 15, 2), QTimeZone(3600));
}

ProvisionEvent sampleEvent(ProgressReport report, bool final = false)
{
    ProvisionEvent event{report, final, eventTime(), MacA, Factory, Planned, std::nullopt, {}, 0};
    if (report == ProgressReport::AddressInUse)
        event.holder = Stray;
    if (report == ProgressReport::NotFound)
        event.device.reset();
    if (report == ProgressReport::Gone)
        event.lastHeard = eventTime().addSecs(-75);
    if (report == ProgressReport::Unplanned) {
        event.mac = Stray.mac;
        event.device = Stray;
        event.planned.reset();
    }
    if (report == ProgressReport::PowerCycle) {
        event.mac = {};
        event.device.reset();
        event.planned.reset();
        event.count = 212;
    }
    return event;
}

} // namespace

class TestProvisionListing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eventLines_data();
    void eventLines();
    void headers();
    void status_data();
    void status();
    void redraw_data();
    void redraw();
    void statusRows();
};

void TestProvisionListing::eventLines_data()
{
    QTest::addColumn<ProvisionEvent>("event");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("json"); // the object's keys other than time, in order

    // An acknowledgement names no device: what a device was sent is all that is known
    // of it until it announces its planned address.
    QTest::newRow("sent") << sampleEvent(ProgressReport::Sent)
                          << u"sent,2026-12-14T10:15:02+01:00,02:00:00:00:0A:01,Rack-A,192.168.1.100,10.0.0.21,false,"
                             "\"its address went out, with no acknowledgement naming it: its next power cycle shows "
                             "whether it took it\",\n"_s
                          << u"address=192.168.1.100 event=sent final=false mac=02:00:00:00:0A:01 name=Rack-A "
                             "note=its address went out, with no acknowledgement naming it: its next power cycle shows "
                             "whether it took it planned=10.0.0.21"_s;
    QTest::newRow("address in use, held by a device with controls in its name")
        << sampleEvent(ProgressReport::AddressInUse)
        << u"address in use,2026-12-14T10:15:02+01:00,02:00:00:00:0A:01,Rack-A,192.168.1.100,10.0.0.21,false,"
           "\"address in use by Caf\u00e9\\x1b[2J\\x9b, \"\"x\"\" (02:00:00:00:0B:09); sent once it is free\",\n"_s
        << u"address=192.168.1.100 event=address in use final=false holder.mac=02:00:00:00:0B:09 "
           "holder.name=Caf\u00e9\u001b[2J\u009b, \"x\" mac=02:00:00:00:0A:01 name=Rack-A "
           "note=address in use by Caf\u00e9\\x1b[2J\\x9b, \"x\" (02:00:00:00:0B:09); sent once it is free "
           "planned=10.0.0.21"_s;
    QTest::newRow("the bench's prompt names no device")
        << sampleEvent(ProgressReport::PowerCycle)
        << u"power-cycle,2026-12-14T10:15:02+01:00,,,,,false,"
           "212 devices were sent their address: power-cycle them,212\n"_s
        << u"address= devices=212 event=power-cycle final=false mac= name= "
           "note=212 devices were sent their address: power-cycle them planned="_s;
    QTest::newRow("final: gone, with when it was last heard")
        << sampleEvent(ProgressReport::Gone, true)
        << u"gone,2026-12-14T10:15:02+01:00,02:00:00:00:0A:01,Rack-A,192.168.1.100,10.0.0.21,true,"
           "not verified: not heard since 2026-12-14T10:13:47+01:00,\n"_s
        << u"address=192.168.1.100 event=gone final=true last_heard=2026-12-14T10:13:47+01:00 "
           "mac=02:00:00:00:0A:01 name=Rack-A note=not verified: not heard since 2026-12-14T10:13:47+01:00 "
           "planned=10.0.0.21"_s;
    QTest::newRow("final: address waiting")
        << sampleEvent(ProgressReport::AddressWaiting, true)
        << u"address waiting,2026-12-14T10:15:02+01:00,02:00:00:00:0A:01,Rack-A,192.168.1.100,10.0.0.21,true,"
           "\"not verified: address sent, with no acknowledgement naming it: power-cycle it to see whether it "
           "took it\",\n"_s
        << u"address=192.168.1.100 event=address waiting final=true mac=02:00:00:00:0A:01 name=Rack-A "
           "note=not verified: address sent, with no acknowledgement naming it: power-cycle it to see whether it "
           "took it "
           "planned=10.0.0.21"_s;
    QTest::newRow("final: shared MAC")
        << sampleEvent(ProgressReport::SharedMac, true)
        << u"shared MAC,2026-12-14T10:15:02+01:00,02:00:00:00:0A:01,Rack-A,192.168.1.100,10.0.0.21,true,"
           "not verified: two devices answer with this MAC: a command reaches both,\n"_s
        << u"address=192.168.1.100 event=shared MAC final=true mac=02:00:00:00:0A:01 name=Rack-A "
           "note=not verified: two devices answer with this MAC: a command reaches both planned=10.0.0.21"_s;
    QTest::newRow("unplanned")
        << sampleEvent(ProgressReport::Unplanned)
        << u"unplanned,2026-12-14T10:15:02+01:00,02:00:00:00:0B:09,\"Caf\u00e9\\x1b[2J\\x9b, \"\"x\"\"\",10.0.0.21,,"
           "false,not in the plan,\n"_s
        << u"address=10.0.0.21 event=unplanned final=false mac=02:00:00:00:0B:09 "
           "name=Caf\u00e9\u001b[2J\u009b, \"x\" note=not in the plan planned="_s;
    QTest::newRow("final: never heard")
        << sampleEvent(ProgressReport::NotFound, true)
        << u"not found,2026-12-14T10:15:02+01:00,02:00:00:00:0A:01,,,10.0.0.21,true,not verified: never heard,\n"_s
        << u"address= event=not found final=true mac=02:00:00:00:0A:01 name= note=not verified: never heard "
           "planned=10.0.0.21"_s;
}

void TestProvisionListing::eventLines()
{
    QFETCH(ProvisionEvent, event);
    QFETCH(QString, csv);
    QFETCH(QString, json);

    QCOMPARE(QString::fromUtf8(ProvisionEventLine(ListingFormat::Csv, event)), csv);

    const QByteArray jsonLine = ProvisionEventLine(ListingFormat::Json, event);
    QVERIFY(jsonLine.endsWith('\n'));
    QCOMPARE(jsonLine.count('\n'), 1);
    // Controls of a name only as escapes, never raw.
    QVERIFY(!jsonLine.contains('\x1b'));
    QVERIFY(!jsonLine.contains("\xc2\x9b"));
    const QJsonObject object = QJsonDocument::fromJson(jsonLine).object();
    QCOMPARE(object.value(u"time"_s).toString(), u"2026-12-14T10:15:02+01:00"_s);
    QStringList fields;
    for (auto field = object.begin(); field != object.end(); ++field) {
        if (field.key() == u"time")
            continue;
        if (field->isObject()) {
            const QJsonObject inner = field->toObject();
            for (auto innerField = inner.begin(); innerField != inner.end(); ++innerField)
                fields.append(field.key() + u'.' + innerField.key() + u'=' + innerField->toString());
            continue;
        }
        fields.append(field.key() + u'='
                      + (field->isBool()     ? (field->toBool() ? u"true"_s : u"false"_s)
                         : field->isDouble() ? QString::number(field->toInteger())
                                             : field->toString()));
    }
    QCOMPARE(fields.join(u' '), json);

    const QString table = QString::fromUtf8(ProvisionEventLine(ListingFormat::Table, event));
    QVERIFY(table.startsWith(u"2026-12-14T10:15:02+01:00  "_s + ProgressReportName(event.report)));
    QVERIFY2(!table.contains(QChar(0x1b)) && !table.contains(QChar(0x9b)), qPrintable(table));
    QCOMPARE(table.count(u'\n'), 1);
}

void TestProvisionListing::headers()
{
    QCOMPARE(ProvisionHeader(ListingFormat::Csv), "event,time,mac,name,address,planned,final,note,devices\n");
    QCOMPARE(ProvisionHeader(ListingFormat::Json), QByteArray());
    QCOMPARE(ProvisionHeader(ListingFormat::Table),
             "Time                       Event               Name                   IP Address       Mac Address"
             "        Planned          Notes\n");
}

// A bench of 30, 10 of them heard at the factory address, device 1 at its planned
// address with a stray box on it, and a box not in the plan; 40 events so far. On
// every terminal the status takes fewer rows than it has and is narrower than it,
// so that it never scrolls and is redrawn in place; the counts wrap between two of
// them rather than lose one at the edge.
void TestProvisionListing::status_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("60x20") << 60 << 20
                           << QStringList{
                                  u"0/30 verified, 0 address waiting, 9 sending,"_s,
                                  u"1 address in use, 0 gone, 20 not heard yet"_s,
                                  u"0 commands sent, 0 acknowledgements counted"_s,
                                  u"Needs you:"_s,
                                  u"  02:00:00:00:00:01 10.0.0.21 address in use by Caf\u00e9\\x1b[2J"_s,
                                  u"  unplanned Caf\u00e9\\x1b[2J\\x9b, \"x\" (02:00:00:00:0B:09) at 10."_s,
                                  u"  unplanned Spare (02:00:00:00:0C:01) at 192.168.1.100"_s,
                                  u"Last events:"_s,
                                  u"  event 29"_s,
                                  u"  event 30"_s,
                                  u"  event 31"_s,
                                  u"  event 32"_s,
                                  u"  event 33"_s,
                                  u"  event 34"_s,
                                  u"  event 35"_s,
                                  u"  event 36"_s,
                                  u"  event 37"_s,
                                  u"  event 38"_s,
                                  u"  event 39"_s,
                              };
    QTest::newRow("120x6: what needs the administrator takes at most half")
        << 120 << 6
        << QStringList{
               u"0/30 verified, 0 address waiting, 9 sending, 1 address in use, 0 gone, 20 not heard yet"_s,
               u"0 commands sent, 0 acknowledgements counted"_s,
               u"Needs you:"_s,
               u"  and 3 more"_s,
           };
    QTest::newRow("20x3") << 20 << 3 << QStringList{u"0/30 verified,"_s, u"0 address waiting,"_s};
    QTest::newRow("2x2") << 2 << 2 << QStringList{u"0"_s};
    QTest::newRow("80x1: no room") << 80 << 1 << QStringList();
}

void TestProvisionListing::status()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QStringList, lines);

    QList<PlanEntry> plan;
    for (quint8 end = 1; end <= 30; ++end)
        plan.append(PlanEntry{{0x02, 0, 0, 0, 0, end}, {10, 0, 0, quint8(20 + end)}});
    RackProvisioning rack(plan);
    rack.hear(Stray, eventTime());
    rack.hear({u"Rack-01"_s, Planned, 80, plan[0].mac}, eventTime());
    for (quint8 end = 2; end <= 10; ++end)
        rack.hear({u"Rack"_s, Factory.address, 80, plan[end - 1].mac}, eventTime());
    rack.hear({u"Spare"_s, Factory.address, 80, {0x02, 0, 0, 0, 0x0C, 0x01}}, eventTime());
    rack.endRound(eventTime());
    QStringList recent;
    for (int event = 0; event < 40; ++event)
        recent.append(u"event "_s + QString::number(event));

    const QStringList shown = ProvisionStatus(rack, recent, columns, rows);
    QCOMPARE(shown, lines);
    QVERIFY(shown.size() < rows);
    for (const QString &line : shown)
        QVERIFY2(line.size() < columns && !line.contains(QChar(0x1b)), qPrintable(line));
}

// Each redraw goes back over exactly the rows of the one before, as the terminal
// wraps them now, overwrites them line by line and clears what is left of them,
// never the screen from the cursor down.
void TestProvisionListing::redraw_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("previousRows");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("the first") << QStringList{u"a"_s, u"b"_s} << 0 << QByteArray("\ra\x1b[K\nb\x1b[K\n");
    QTest::newRow("as tall as before") << QStringList{u"a"_s, u"b"_s} << 2 << QByteArray("\x1b[2A\ra\x1b[K\nb\x1b[K\n");
    QTest::newRow("shorter: the rows left over cleared, the cursor back below the status")
        << QStringList{u"a"_s, u"b"_s} << 4 << QByteArray("\x1b[4A\ra\x1b[K\nb\x1b[K\n\x1b[K\n\x1b[K\n\x1b[2A");
    QTest::newRow("erased") << QStringList() << 2 << QByteArray("\x1b[2A\r\x1b[K\n\x1b[K\n\x1b[2A");
}

void TestProvisionListing::redraw()
{
    QFETCH(QStringList, lines);
    QFETCH(int, previousRows);
    QFETCH(QByteArray, text);

    QCOMPARE(RedrawnStatus(lines, previousRows), text);
}

void TestProvisionListing::statusRows()
{
    QCOMPARE(StatusRows({u"abcdef"_s, QString(), u"abc"_s}, 80), 3);
    QCOMPARE(StatusRows({u"abcdef"_s, QString(), u"abc"_s}, 3), 4);
}

QTEST_APPLESS_MAIN(TestProvisionListing)
#include "tst_provisionlisting.moc"
