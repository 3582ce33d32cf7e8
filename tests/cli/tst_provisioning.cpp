// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// `provision` without a socket: one device's progress step by step, and a rack's
// rounds with its commands taking turns.

#include "cli/rackprovisioning.h"

#include <QTest>
#include <QTimeZone>

using namespace Ranvo;
using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

namespace {

// Every device of these tests is planned at .21 of its MAC end, e.g. 02:..:01 at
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

DeviceAnnouncement device(quint8 macEnd, const Ipv4Octets &address)
{
    return {u"RV-"_s + QString::number(macEnd), address, 80, mac(macEnd)};
}

// "F", "P" (planned), "D" or ".21"-style last octet of 10.0.0.x.
Ipv4Octets addressOf(QStringView code, quint8 macEnd)
{
    if (code == u"F")
        return Factory;
    if (code == u"D")
        return Dhcp;
    if (code == u"P")
        return plannedAddress(macEnd);
    return {10, 0, 0, quint8(code.sliced(1).toUInt())};
}

QString stepText(const DeviceProgress::Step &step)
{
    QStringList parts;
    for (const ProgressReport report : step.reports)
        parts.append(ProgressReportName(report));
    if (step.send)
        parts.append(u"send"_s);
    return parts.isEmpty() ? u"."_s : parts.join(u", "_s);
}

QString eventText(const ProvisionEvent &event)
{
    QString text = ProgressReportName(event.report) + u' ' + QString::number(event.mac[5]);
    if (event.holder)
        text += u" by "_s + QString::number(event.holder->mac[5]);
    return text;
}

} // namespace

class TestProvisioning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deviceSteps_data();
    void deviceSteps();
    void rackRounds_data();
    void rackRounds();
};

// Steps of device 1 (planned 10.0.0.21), one word each: an address heard at the end
// of a round (F, P, D), with '*' when another device announces 10.0.0.21 then; "_"
// for a round it was not heard in ("_*" with that other device there); "ack" and
// "miss" for the outcome of its command. The result is each step's output, then the
// final line a run would end with.
void TestProvisioning::deviceSteps_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("outputs");
    QTest::addColumn<QString>("finalReport");

    QTest::newRow("never heard") << u"_ _"_s << u". | ."_s << u"not found"_s;
    QTest::newRow("already in place: nothing sent") << u"P P _ _ P"_s << u"verified | . | . | . | ."_s << u"verified"_s;
    QTest::newRow("heard, not answered yet") << u"F F"_s << u"send | ."_s << u"heard"_s;
    QTest::newRow("acknowledged, power-cycled, verified")
        << u"F ack F _ _ P"_s << u"send | acknowledged | . | . | . | verified"_s << u"verified"_s;
    QTest::newRow("a quick power cycle still verifies")
        << u"F ack P"_s << u"send | acknowledged | verified"_s << u"verified"_s;
    QTest::newRow("outside its window: sent again when back")
        << u"F miss F _ _ F ack _ _ P"_s
        << u"send | no acknowledgement | . | . | . | send | acknowledged | . | . | verified"_s << u"verified"_s;
    QTest::newRow("one missed round is not gone")
        << u"F miss _ F"_s << u"send | no acknowledgement | . | ."_s << u"no acknowledgement"_s;
    QTest::newRow("back at a DHCP server's address")
        << u"F ack _ _ D"_s << u"send | acknowledged | . | . | other address, send"_s << u"heard"_s;
    QTest::newRow("back at its old address is not another")
        << u"F miss _ _ F"_s << u"send | no acknowledgement | . | . | send"_s << u"heard"_s;
    QTest::newRow("address taken by a DHCP server while there")
        << u"F D"_s << u"send | other address, send"_s << u"heard"_s;
    QTest::newRow("address in use: nothing sent until free")
        << u"F* F* F"_s << u"address in use | . | send"_s << u"heard"_s;
    QTest::newRow("address freed in a round it was missed") << u"F* _"_s << u"address in use | send"_s << u"heard"_s;
    QTest::newRow("address still in use at the end") << u"F* F*"_s << u"address in use | ."_s << u"address in use"_s;
    QTest::newRow("address freed while it was gone: sent when back")
        << u"F* _* _ _ F"_s << u"address in use | . | . | . | send"_s << u"heard"_s;
    QTest::newRow("a second acknowledgement changes nothing")
        << u"F ack ack miss"_s << u"send | acknowledged | . | ."_s << u"acknowledged"_s;
    QTest::newRow("an acknowledgement with nothing sent")
        << u"F* ack miss"_s << u"address in use | . | ."_s << u"address in use"_s;
    QTest::newRow("verified, then back at another address")
        << u"P _ _ F"_s << u"verified | . | . | other address, send"_s << u"heard"_s;
}

void TestProvisioning::deviceSteps()
{
    QFETCH(QString, steps);
    QFETCH(QString, outputs);
    QFETCH(QString, finalReport);

    DeviceProgress progress({mac(1), plannedAddress(1)});
    const DeviceAnnouncement holder = device(9, plannedAddress(1));
    QStringList results;
    for (const QString &word : steps.split(u' ')) {
        if (word == u"ack") {
            results.append(stepText(progress.acknowledged()));
            continue;
        }
        if (word == u"miss") {
            results.append(stepText(progress.acknowledgementMissed()));
            continue;
        }
        QStringView code(word);
        const bool held = code.endsWith(u'*');
        if (held)
            code.chop(1);
        const std::optional<DeviceAnnouncement> heard =
            code == u"_" ? std::nullopt : std::optional(device(1, addressOf(code, 1)));
        results.append(stepText(progress.endRound(heard, held ? std::optional(holder) : std::nullopt)));
    }
    QCOMPARE(results.join(u" | "_s), outputs);
    QCOMPARE(ProgressReportName(progress.finalReport()), finalReport);
}

// A rack planned as devices 1, 2 and 3 (each at 10.0.0.2N), played as lines: "round"
// with what it heard (MACEND@ADDRESS, address as in deviceSteps, or .N for 10.0.0.N),
// "take" for the next command, "ack", "close" (its window passed) and "final". The
// result is every output, one per line: events as "REPORT MACEND [by MACEND]",
// commands as "send MACEND", "-" when take gives nothing.
void TestProvisioning::rackRounds_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("outputs");

    QTest::newRow("a rack powering up one device after another")
        << QStringList{u"round 1@F"_s, u"take"_s, u"ack"_s,   u"round 1@F 2@F"_s,     u"take"_s, u"close"_s,
                       u"take"_s,      u"ack"_s,  u"close"_s, u"round 1@P 2@F 3@P"_s, u"final"_s}
        << QStringList{u"send 1"_s,         u"acknowledged 1"_s, u"-"_s,          u"send 2"_s,
                       u"acknowledged 2"_s, u"verified 1"_s,     u"verified 3"_s, u"final acknowledged 2"_s};
    QTest::newRow("one command on the wire at a time")
        << QStringList{u"round 1@F 2@F"_s, u"take"_s,  u"take"_s, u"ack"_s,   u"ack"_s,
                       u"take"_s,          u"close"_s, u"take"_s, u"close"_s, u"take"_s}
        << QStringList{u"send 1"_s, u"-"_s, u"acknowledged 1"_s, u"-"_s, u"send 2"_s, u"no acknowledgement 2"_s,
                       u"-"_s};
    QTest::newRow("verified while waiting for its turn: not sent")
        << QStringList{u"round 1@F 2@F"_s, u"take"_s, u"round 1@F 2@P"_s, u"close"_s, u"take"_s}
        << QStringList{u"send 1"_s, u"verified 2"_s, u"no acknowledgement 1"_s, u"-"_s};
    QTest::newRow("devices not in the plan: once each")
        << QStringList{u"round 8@F 1@P 8@F"_s, u"round 8@F 9@D"_s, u"round"_s, u"round"_s, u"round 8@F"_s}
        << QStringList{u"unplanned 8"_s, u"verified 1"_s, u"unplanned 9"_s};
    QTest::newRow("address held by a device outside the plan, until it is gone")
        << QStringList{u"round 9@.21 1@F"_s, u"take"_s, u"round 1@F"_s, u"take"_s, u"round 1@F"_s, u"take"_s}
        << QStringList{u"unplanned 9"_s, u"address in use 1 by 9"_s, u"-"_s, u"-"_s, u"send 1"_s};
    QTest::newRow("address held by a planned device that still has it")
        << QStringList{u"round 2@.21 1@F"_s, u"take"_s,      u"ack"_s,  u"close"_s,
                       u"round 1@F"_s,       u"round 1@F"_s, u"take"_s, u"round 1@F 2@P"_s}
        << QStringList{u"address in use 1 by 2"_s, u"send 2"_s, u"acknowledged 2"_s, u"send 1"_s, u"verified 2"_s};
    QTest::newRow("ends with a line for each device not verified")
        << QStringList{u"round 1@P 2@F 3@F"_s, u"take"_s, u"close"_s, u"final"_s}
        << QStringList{u"verified 1"_s, u"send 2"_s, u"no acknowledgement 2"_s, u"final no acknowledgement 2"_s,
                       u"final heard 3"_s};
    QTest::newRow("never heard") << QStringList{u"round"_s, u"final"_s}
                                 << QStringList{u"final not found 1"_s, u"final not found 2"_s, u"final not found 3"_s};
}

void TestProvisioning::rackRounds()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, outputs);

    RackProvisioning rack({{mac(1), plannedAddress(1)}, {mac(2), plannedAddress(2)}, {mac(3), plannedAddress(3)}});
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    QStringList results;
    const auto record = [&results](const QList<ProvisionEvent> &events) {
        for (const ProvisionEvent &event : events)
            results.append((event.final ? u"final "_s : QString()) + eventText(event));
    };
    for (const QString &line : std::as_const(script)) {
        QStringList words = line.split(u' ');
        const QString verb = words.takeFirst();
        if (verb == u"round") {
            QList<DeviceAnnouncement> heard;
            for (const QString &word : std::as_const(words)) {
                const auto macEnd = quint8(word.section(u'@', 0, 0).toUInt());
                heard.append(device(macEnd, addressOf(word.section(u'@', 1), macEnd)));
            }
            record(rack.endRound(heard, time));
        } else if (verb == u"take") {
            const std::optional<PlanEntry> command = rack.takeCommand();
            results.append(command ? u"send "_s + QString::number(command->mac[5]) : u"-"_s);
        } else if (verb == u"ack") {
            record(rack.acknowledged(time));
        } else if (verb == u"close") {
            record(rack.windowClosed(time));
        } else {
            QCOMPARE(verb, u"final"_s);
            record(rack.finalEvents(time));
        }
    }
    QCOMPARE(results, outputs);
    for (const ProvisionEvent &event : rack.finalEvents(time))
        QCOMPARE(event.time, time);
    QCOMPARE(rack.allVerified(), rack.verifiedCount() == 3);
}

QTEST_APPLESS_MAIN(TestProvisioning)
#include "tst_provisioning.moc"
