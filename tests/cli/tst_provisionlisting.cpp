// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// What `provision` prints: an event in the three formats, and the status that a
// terminal shows and redraws.

#include "cli/provisionlisting.h"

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
    ProvisionEvent event{report, final, eventTime(), MacA, Factory, Planned, std::nullopt};
    if (report == ProgressReport::AddressInUse)
        event.holder = Stray;
    if (report == ProgressReport::NotFound)
        event.device.reset();
    if (report == ProgressReport::Unplanned) {
        event.mac = Stray.mac;
        event.device = Stray;
        event.planned.reset();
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
    void status();
};

void TestProvisionListing::eventLines_data()
{
    QTest::addColumn<ProvisionEvent>("event");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("json"); // the object's keys other than time, in order

    QTest::newRow("acknowledged")
        << sampleEvent(ProgressReport::Acknowledged)
        << u"acknowledged,2026-12-14T10:15:02+01:00,02:00:00:00:0A:01,Rack-A,192.168.1.100,10.0.0.21,false,"
           "power-cycle it: it takes the planned address when it starts\n"_s
        << u"address=192.168.1.100 event=acknowledged final=false mac=02:00:00:00:0A:01 name=Rack-A "
           "note=power-cycle it: it takes the planned address when it starts planned=10.0.0.21"_s;
    QTest::newRow("address in use, held by a device with controls in its name")
        << sampleEvent(ProgressReport::AddressInUse)
        << u"address in use,2026-12-14T10:15:02+01:00,02:00:00:00:0A:01,Rack-A,192.168.1.100,10.0.0.21,false,"
           "\"the planned address is announced by Caf\u00e9\\x1b[2J\\x9b, \"\"x\"\" (02:00:00:00:0B:09); sent once "
           "it is free\"\n"_s
        << u"address=192.168.1.100 event=address in use final=false holder.mac=02:00:00:00:0B:09 "
           "holder.name=Caf\u00e9\u001b[2J\u009b, \"x\" mac=02:00:00:00:0A:01 name=Rack-A "
           "note=the planned address is announced by Caf\u00e9\\x1b[2J\\x9b, \"x\" (02:00:00:00:0B:09); sent once "
           "it is free planned=10.0.0.21"_s;
    QTest::newRow("unplanned")
        << sampleEvent(ProgressReport::Unplanned)
        << u"unplanned,2026-12-14T10:15:02+01:00,02:00:00:00:0B:09,\"Caf\u00e9\\x1b[2J\\x9b, \"\"x\"\"\",10.0.0.21,,"
           "false,not in the plan\n"_s
        << u"address=10.0.0.21 event=unplanned final=false mac=02:00:00:00:0B:09 "
           "name=Caf\u00e9\u001b[2J\u009b, \"x\" note=not in the plan planned="_s;
    QTest::newRow("final: never heard")
        << sampleEvent(ProgressReport::NotFound, true)
        << u"not found,2026-12-14T10:15:02+01:00,02:00:00:00:0A:01,,,10.0.0.21,true,not verified: never heard\n"_s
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
                      + (field->isBool() ? (field->toBool() ? u"true"_s : u"false"_s) : field->toString()));
    }
    QCOMPARE(fields.join(u' '), json);

    const QString table = QString::fromUtf8(ProvisionEventLine(ListingFormat::Table, event));
    QVERIFY(table.startsWith(u"2026-12-14T10:15:02+01:00  "_s + ProgressReportName(event.report)));
    QVERIFY2(!table.contains(QChar(0x1b)) && !table.contains(QChar(0x9b)), qPrintable(table));
    QCOMPARE(table.count(u'\n'), 1);
}

void TestProvisionListing::headers()
{
    QCOMPARE(ProvisionHeader(ListingFormat::Csv), "event,time,mac,name,address,planned,final,note\n");
    QCOMPARE(ProvisionHeader(ListingFormat::Json), QByteArray());
    QCOMPARE(ProvisionHeader(ListingFormat::Table),
             "Time                       Event               Name                   IP Address       Mac Address"
             "        Planned          Notes\n");
}

// A status line per device, the count, and each redraw going back over exactly the
// lines of the one before.
void TestProvisionListing::status()
{
    RackProvisioning rack({{MacA, Planned}, {{0x02, 0, 0, 0, 0x0A, 0x02}, {10, 0, 0, 22}}});
    rack.endRound({Stray, Factory}, eventTime());
    QStringList lines = ProvisionStatus(rack);
    QCOMPARE(lines, (QStringList{
                        u"Mac Address        Planned          Heard at         State"_s,
                        u"02:00:00:00:0A:01  10.0.0.21        192.168.1.100    held by 02:00:00:00:0B:09"_s,
                        u"02:00:00:00:0A:02  10.0.0.22                         not heard yet"_s,
                        u"0/2 verified"_s,
                    }));
    for (const QString &line : std::as_const(lines))
        QVERIFY2(line.size() <= 79, qPrintable(line));

    rack.endRound({{u"Rack-B"_s, {10, 0, 0, 22}, 80, {0x02, 0, 0, 0, 0x0A, 0x02}}}, eventTime());
    lines = ProvisionStatus(rack);
    QCOMPARE(lines.last(), u"1/2 verified"_s);
    QCOMPARE(RedrawnStatus({u"a"_s, u"b"_s}, 0), "a\nb\n");
    QCOMPARE(RedrawnStatus({u"a"_s, u"b"_s}, 4), "\x1b[4A\r\x1b[Ja\nb\n");
}

QTEST_APPLESS_MAIN(TestProvisionListing)
#include "tst_provisionlisting.moc"
