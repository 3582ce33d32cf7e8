// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// `provision` without a socket: a bench's rounds, what is sent and what is reported.

#include "cli/engines/rackprovisioning.h"

#include <QTest>
#include <QTimeZone>

using namespace Ranvo;
using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

namespace {

// Every device of these tests is planned at .2N of its MAC end, e.g. 02:..:01 at
// 10.0.0.21; F is the factory address all of them come with, D a DHCP server's.
constexpr Ipv4Octets Factory{192, 168, 1, 100};
constexpr Ipv4Octets Dhcp{10, 9, 9, 9};

Ipv4Octets plannedAddress(quint8 macEnd)
{
    return {10, 0, 0, quint8(20 + macEnd)};
}

MacAddress mac(quint8 macEnd)
{
    return {0x02, 0, 0, 0, 0, macEnd};
}

// "MACEND@CODE": CODE is "F", "P" (planned), "D" or ".N" for 10.0.0.N.
DeviceAnnouncement device(QStringView word)
{
    const auto macEnd = quint8(word.first(word.indexOf(u'@')).toUInt());
    const QStringView code = word.sliced(word.indexOf(u'@') + 1);
    Ipv4Octets address{10, 0, 0, 0};
    if (code == u"F")
        address = Factory;
    else if (code == u"D")
        address = Dhcp;
    else if (code == u"P")
        address = plannedAddress(macEnd);
    else
        address[3] = quint8(code.sliced(1).toUInt());
    return {u"RV-"_s + QString::number(macEnd), address, 80, mac(macEnd)};
}

QString eventText(const ProvisionEvent &event)
{
    QString text = (event.final ? u"final "_s : QString()) + ProgressReportName(event.report);
    if (event.report == ProgressReport::PowerCycle)
        return text + u' ' + QString::number(event.count);
    text += u' ' + QString::number(event.mac[5]);
    if (event.holder)
        text += u" by "_s + QString::number(event.holder->mac[5]);
    return text;
}

} // namespace

class TestProvisioning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bench_data();
    void bench();
    void dryRun_data();
    void dryRun();
};

// A bench planned as `plan` (MAC ends), played as steps separated by " | ":
// "round A B ..." hears these devices (MACEND@CODE) and ends the round, "hear A ..."
// hears them within a round, "ack" is a set-address acknowledgement, "acks" asks for
// the count of acknowledgements and commands, "final" for the last lines. After
// every step all commands due are taken, as the pacing does between rounds. Each
// step's output: its events, then "send" and the devices sent to, "." for nothing.
void TestProvisioning::bench_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("outputs");

    const QString sevenRoundsAtFactory =
        u"round 1@F | round 1@F | round 1@F | round 1@F | round 1@F | round 1@F | round 1@F"_s;
    const QString sentThreeTimes = u"sent 1, send 1 | . | send 1 | . | send 1 | . | power-cycle 1"_s;

    QTest::newRow("a bench powered at once: sent without waiting, a few copies, one prompt")
        << u"1 2 3"_s
        << u"round 1@F 2@F 3@F | round 1@F 2@F 3@F | round 1@F 2@F 3@F | round 1@F 2@F 3@F | round 1@F 2@F 3@F"
           u" | round 1@F 2@F 3@F | round 1@F 2@F 3@F | round 1@P 2@P 3@P | final"_s
        << u"sent 1, sent 2, sent 3, send 1 2 3 | . | send 1 2 3 | . | send 1 2 3 | . | power-cycle 3"
           u" | verified 1, verified 2, verified 3 | ."_s;
    QTest::newRow("already in place: nothing sent")
        << u"1 2"_s << u"round 1@P 2@P | round 1@P 2@P | final"_s << u"verified 1, verified 2 | . | ."_s;
    QTest::newRow("loss: a silent round forgets nothing that was sent or heard")
        << u"1"_s
        << u"round 1@F | round | round 1@F | round 1@F | round 1@F | round 1@F | round 1@F | round 1@F | final"_s
        << u"sent 1, send 1 | . | send 1 | . | send 1 | . | power-cycle 1 | . | final address waiting 1"_s;
    QTest::newRow("loss: one device missing a round does not hold the bench's prompt back")
        << u"1 2"_s
        << u"round 1@F 2@F | round 1@F 2@F | round 1@F 2@F | round 1@F 2@F | round 1@F 2@F | round 1@F 2@F"
           u" | round 1@F"_s
        << u"sent 1, sent 2, send 1 2 | . | send 1 2 | . | send 1 2 | . | power-cycle 2"_s;
    QTest::newRow("acknowledgements, late or twice, are counted and credited to nobody")
        << u"1 2"_s << u"round 1@F | ack | ack | round 1@F 2@F | ack | acks | final"_s
        << u"sent 1, send 1 | . | . | sent 2, send 2 | . | acks 3 commands 2"
           u" | final address waiting 1, final address waiting 2"_s;
    QTest::newRow("a stray box on a planned address: named, not verified until it goes")
        << u"1"_s << u"round 1@P 9@.21 | round 1@P 9@.21 | final | round 1@P | round 1@P | round 1@P"_s
        << u"unplanned 9, address in use 1 by 9 | . | final address in use 1 by 9 | . | . | verified 1"_s;
    QTest::newRow("a stray box on the address a device is to take: nothing sent")
        << u"1"_s << u"round 1@F 9@.21 | round 1@F 9@.21 | final"_s
        << u"unplanned 9, address in use 1 by 9 | . | final address in use 1 by 9"_s;
    QTest::newRow("two planned devices holding each other's addresses: both sent, then verified")
        << u"1 2"_s << u"round 1@.22 2@.21 | round 1@.21 2@.21 | round 1@.21 2@.22"_s
        << u"sent 1, sent 2, send 1 2 | address in use 1 by 2 | verified 1, verified 2"_s;
    QTest::newRow("back at its old address after a power cycle: sent again at once")
        << u"1"_s << sevenRoundsAtFactory + u" | round | round | hear 1@F"_s
        << sentThreeTimes + u" | . | . | sent 1, send 1"_s;
    QTest::newRow("back at a DHCP server's address")
        << u"1"_s << sevenRoundsAtFactory + u" | round | round | round 1@D | final"_s
        << sentThreeTimes + u" | . | . | other address 1, sent 1, send 1 | final other address 1"_s;
    QTest::newRow("its MAC answering from two addresses: reported once, not sent, no prompt held back")
        << u"1 2"_s
        << u"round 1@F 1@.50 1@F 2@F | round 1@.50 1@F 2@F | round 1@F 1@.50 2@F | round 1@F 1@.50 2@F"
           u" | round 1@F 1@.50 2@F | round 1@F 1@.50 2@F | round 1@F 1@.50 2@F | final"_s
        << u"shared MAC 1, sent 2, send 2 | . | send 2 | . | send 2 | . | power-cycle 1"
           u" | final shared MAC 1, final address waiting 2"_s;
    QTest::newRow("gone only after three silent rounds") << u"1"_s << u"round 1@F | round | round | round | final"_s
                                                         << u"sent 1, send 1 | . | send 1 | gone 1 | final gone 1"_s;
    QTest::newRow("heard within a round once the first has passed: sent at once")
        << u"1 2"_s << u"round 1@P | hear 2@F"_s << u"verified 1 | sent 2, send 2"_s;
    QTest::newRow("never heard") << u"1 2"_s << u"round | final"_s << u". | final not found 1, final not found 2"_s;
}

void TestProvisioning::bench()
{
    QFETCH(QString, plan);
    QFETCH(QString, steps);
    QFETCH(QString, outputs);

    QList<PlanEntry> entries;
    for (const QString &end : plan.split(u' '))
        entries.append({mac(quint8(end.toUInt())), plannedAddress(quint8(end.toUInt()))});
    RackProvisioning rack(entries);
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());

    QStringList results;
    for (const QString &step : steps.split(u" | "_s)) {
        QStringList words = step.split(u' ');
        const QString verb = words.takeFirst();
        QStringList output;
        if (verb == u"round" || verb == u"hear") {
            for (const QString &word : std::as_const(words))
                rack.hear(device(word), time);
            if (verb == u"round")
                rack.endRound(time);
        } else if (verb == u"ack") {
            rack.acknowledged();
        } else if (verb == u"acks") {
            output.append(u"acks "_s + QString::number(rack.acknowledgements()) + u" commands "_s
                          + QString::number(rack.commandsSent()));
        } else {
            QCOMPARE(verb, u"final"_s);
            for (const ProvisionEvent &event : rack.finalEvents(time))
                output.append(eventText(event));
        }
        QStringList sent;
        while (const std::optional<PlanEntry> command = rack.takeCommand(time))
            sent.append(QString::number(command->mac[5]));
        for (const ProvisionEvent &event : rack.takeEvents())
            output.append(eventText(event));
        if (!sent.isEmpty())
            output.append(u"send "_s + sent.join(u' '));
        results.append(output.isEmpty() ? u"."_s : output.join(u", "_s));
    }
    QCOMPARE(results.join(u" | "_s), outputs);
    QCOMPARE(rack.allVerified(), rack.finalEvents(time).isEmpty());
}

// A dry run: one round heard and judged, nothing taken to be sent. Its events, then
// its last lines.
void TestProvisioning::dryRun_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("heard");
    QTest::addColumn<QString>("lines");

    QTest::newRow("in place, to be sent, never heard")
        << u"1 2 3"_s << u"1@P 2@F"_s << u"verified 1, final would send 2, final not found 3"_s;
    QTest::newRow("a stray box on a planned address")
        << u"1 2"_s << u"1@F 2@P 9@.21"_s
        << u"unplanned 9, address in use 1 by 9, verified 2, final address in use 1 by 9"_s;
    QTest::newRow("two planned devices holding each other's addresses")
        << u"1 2"_s << u"1@.22 2@.21"_s << u"final would send 1, final would send 2"_s;
    QTest::newRow("all in place") << u"1 2"_s << u"1@P 2@P"_s << u"verified 1, verified 2"_s;
}

void TestProvisioning::dryRun()
{
    QFETCH(QString, plan);
    QFETCH(QString, heard);
    QFETCH(QString, lines);

    QList<PlanEntry> entries;
    for (const QString &end : plan.split(u' '))
        entries.append({mac(quint8(end.toUInt())), plannedAddress(quint8(end.toUInt()))});
    RackProvisioning rack(entries);
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    for (const QString &word : heard.split(u' '))
        rack.hear(device(word), time);
    rack.endRound(time);

    QStringList output;
    for (const ProvisionEvent &event : rack.takeEvents() + rack.dryRunEvents(time))
        output.append(eventText(event));
    QCOMPARE(output.join(u", "_s), lines);
    QCOMPARE(rack.commandsSent(), 0);
    QCOMPARE(rack.allVerified(), rack.dryRunEvents(time).isEmpty());
}

QTEST_APPLESS_MAIN(TestProvisioning)
#include "tst_provisioning.moc"
