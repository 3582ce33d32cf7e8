// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "echofilter.h"

#include <QHostAddress>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

constexpr uint Wired = 2;
constexpr uint Wireless = 3;

// "DEVICE BYTES DESTINATION INTERFACE", e.g. "dev FACT 192.0.2.1 2". Devices: dev
// (192.0.2.2:9100), other (192.0.2.5:9100), devport (192.0.2.2:9101).
struct Arrival
{
    EchoFilter::Sender sender;
    QByteArray payload;
    EchoFilter::Path path;
};

quint32 ipv4(const QString &text)
{
    return QHostAddress(text).toIPv4Address();
}

Arrival parseArrival(const QString &line)
{
    const QStringList words = line.split(u' ');
    Q_ASSERT(words.size() == 4);
    static const QHash<QString, EchoFilter::Sender> devices{
        {u"dev"_s, {ipv4(u"192.0.2.2"_s), 9100}},
        {u"other"_s, {ipv4(u"192.0.2.5"_s), 9100}},
        {u"devport"_s, {ipv4(u"192.0.2.2"_s), 9101}},
    };
    Q_ASSERT(devices.contains(words[0]));
    return {devices.value(words[0]), words[1].toLatin1(), {ipv4(words[2]), words[3].toUInt()}};
}

// '+' for each arrival passed on, '-' for each one dropped as a copy.
QString run(EchoFilter &filter, const QStringList &arrivals)
{
    QString verdicts;
    for (const QString &line : arrivals) {
        const Arrival arrival = parseArrival(line);
        verdicts += filter.admit(arrival.sender, arrival.payload, arrival.path) ? u'+' : u'-';
    }
    return verdicts;
}

} // namespace

class TestEchoFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passesEachAnswerOnce_data();
    void passesEachAnswerOnce();
    void inactiveRoundPassesEverything();
    void newRoundForgetsTheLast();
    void forgetsTheOldestBeyondItsCapacity();
};

void TestEchoFilter::passesEachAnswerOnce_data()
{
    QTest::addColumn<QStringList>("arrivals");
    QTest::addColumn<QString>("verdicts");

    const QString wired = u" 192.0.2.1 %1"_s.arg(Wired);
    const QString wireless = u" 192.0.2.3 %1"_s.arg(Wireless);
    // Which card a datagram comes in on is the host's choice: both cards answer the
    // device's address lookups, so an answer to one card's address may arrive on the other.
    const QString wirelessAddressOnWiredCard = u" 192.0.2.3 %1"_s.arg(Wired);
    const QString broadcastOnWired = u" 255.255.255.255 %1"_s.arg(Wired);
    const QString broadcastOnWireless = u" 255.255.255.255 %1"_s.arg(Wireless);

    QTest::newRow("one path: every datagram, repeats too")
        << QStringList{u"dev A"_s + wired, u"dev A"_s + wired, u"dev B"_s + wired} << u"+++"_s;
    QTest::newRow("the copy through the second card")
        << QStringList{u"dev A"_s + wired, u"dev A"_s + wireless} << u"+-"_s;
    QTest::newRow("the second card's copy first")
        << QStringList{u"dev A"_s + wireless, u"dev A"_s + wired} << u"+-"_s;
    QTest::newRow("two devices, each answering both cards")
        << QStringList{u"dev A"_s + wired, u"other B"_s + wired, u"dev A"_s + wireless, u"other B"_s + wireless}
        << u"++--"_s;
    QTest::newRow("same bytes from another device")
        << QStringList{u"dev A"_s + wired, u"other A"_s + wireless} << u"++"_s;
    QTest::newRow("same bytes from another port of the device")
        << QStringList{u"dev A"_s + wired, u"devport A"_s + wireless} << u"++"_s;
    QTest::newRow("other bytes from the device")
        << QStringList{u"dev A"_s + wired, u"dev B"_s + wireless} << u"++"_s;
    QTest::newRow("same address, other interface")
        << QStringList{u"dev A"_s + wireless, u"dev A"_s + wirelessAddressOnWiredCard} << u"+-"_s;
    QTest::newRow("a device that answers twice, to each card")
        << QStringList{u"dev A"_s + wired, u"dev A"_s + wired, u"dev A"_s + wireless, u"dev A"_s + wireless}
        << u"++--"_s;
    QTest::newRow("a device that answers twice, interleaved")
        << QStringList{u"dev A"_s + wired, u"dev A"_s + wireless, u"dev A"_s + wireless, u"dev A"_s + wired}
        << u"+-+-"_s;
    QTest::newRow("one copy lost on the wired card")
        << QStringList{u"dev A"_s + wired, u"dev A"_s + wireless, u"dev A"_s + wireless} << u"+-+"_s;
    QTest::newRow("empty datagrams are datagrams too")
        << QStringList{u"dev "_s + wired, u"dev "_s + wireless, u"dev A"_s + wireless} << u"+-+"_s;
    // Known limit: a device that broadcasts its answer to each request is heard on
    // both cards each time, on two paths, so both its answers are passed on.
    QTest::newRow("an answer broadcast to each request")
        << QStringList{u"dev A"_s + broadcastOnWired, u"dev A"_s + broadcastOnWireless,
                       u"dev A"_s + broadcastOnWired, u"dev A"_s + broadcastOnWireless}
        << u"+-+-"_s;
}

void TestEchoFilter::passesEachAnswerOnce()
{
    QFETCH(QStringList, arrivals);
    QFETCH(QString, verdicts);

    EchoFilter filter;
    filter.startRound(true);
    QVERIFY(filter.isActive());
    QCOMPARE(run(filter, arrivals), verdicts);
}

void TestEchoFilter::inactiveRoundPassesEverything()
{
    EchoFilter filter;
    const QStringList copies{u"dev A 192.0.2.1 2"_s, u"dev A 192.0.2.3 3"_s};
    QVERIFY(!filter.isActive()); // before the first send
    QCOMPARE(run(filter, copies), u"++"_s);

    filter.startRound(true);
    filter.startRound(false);
    QCOMPARE(run(filter, copies), u"++"_s);
    QCOMPARE(filter.size(), 0);
}

void TestEchoFilter::newRoundForgetsTheLast()
{
    EchoFilter filter;
    filter.startRound(true);
    QCOMPARE(run(filter, {u"dev A 192.0.2.1 2"_s}), u"+"_s);
    filter.startRound(true);
    QCOMPARE(filter.size(), 0);
    // The same answer to the next request is a new answer.
    QCOMPARE(run(filter, {u"dev A 192.0.2.3 3"_s, u"dev A 192.0.2.1 2"_s}), u"+-"_s);
}

void TestEchoFilter::forgetsTheOldestBeyondItsCapacity()
{
    EchoFilter filter(2);
    filter.startRound(true);
    QCOMPARE(run(filter, {u"dev A 192.0.2.1 2"_s, u"dev B 192.0.2.1 2"_s, u"dev C 192.0.2.1 2"_s}), u"+++"_s);
    QCOMPARE(filter.size(), 2);
    // C and B are still known; A, the oldest, was forgotten and its copy passes.
    QCOMPARE(run(filter, {u"dev C 192.0.2.3 3"_s, u"dev B 192.0.2.3 3"_s, u"dev A 192.0.2.3 3"_s}), u"--+"_s);
    QCOMPARE(filter.size(), 2);

    // A flood of distinct datagrams keeps the record at its capacity.
    for (int i = 0; i < 1000; ++i)
        filter.admit({quint32(i), 9100}, QByteArray::number(i), {1, 1});
    QCOMPARE(filter.size(), 2);
}

QTEST_APPLESS_MAIN(TestEchoFilter)
#include "tst_echofilter.moc"
