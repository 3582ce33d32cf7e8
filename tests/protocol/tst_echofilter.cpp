// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "protocol/echofilter.h"

#include <QHostAddress>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

constexpr uint Wired = 2;
constexpr uint Wireless = 3;

// "DEVICE BYTES DESTINATION INTERFACE [@MS]", e.g. "dev FACT 192.0.2.1 2 @5": an
// arrival MS milliseconds after the start (0 unless given). Devices: dev
// (192.0.2.2:9100), other (192.0.2.5:9100), devport (192.0.2.2:9101).
// "send INTERFACES [@MS]": a request left through that many interfaces.
struct Arrival
{
    EchoFilter::Sender sender;
    QByteArray payload;
    EchoFilter::Path path;
};

const EchoFilter::Clock::time_point Start{std::chrono::hours(1)};

quint32 ipv4(const QString &text)
{
    return QHostAddress(text).toIPv4Address();
}

EchoFilter::Clock::time_point timeOf(QStringList *words)
{
    if (words->isEmpty() || !words->constLast().startsWith(u'@'))
        return Start;
    return Start + std::chrono::milliseconds(words->takeLast().mid(1).toInt());
}

Arrival parseArrival(const QStringList &words)
{
    Q_ASSERT(words.size() == 4);
    static const QHash<QString, EchoFilter::Sender> devices{
        {u"dev"_s, {ipv4(u"192.0.2.2"_s), 9100}},
        {u"other"_s, {ipv4(u"192.0.2.5"_s), 9100}},
        {u"devport"_s, {ipv4(u"192.0.2.2"_s), 9101}},
    };
    Q_ASSERT(devices.contains(words[0]));
    return {devices.value(words[0]), words[1].toLatin1(), {ipv4(words[2]), words[3].toUInt()}};
}

// '+' for each arrival passed on, '-' for each one dropped as a copy; nothing for a send.
QString run(EchoFilter &filter, const QStringList &lines)
{
    QString verdicts;
    for (const QString &line : lines) {
        QStringList words = line.split(u' ');
        const EchoFilter::Clock::time_point at = timeOf(&words);
        if (words[0] == u"send") {
            filter.noteSend(words[1].toInt(), at);
            continue;
        }
        const Arrival arrival = parseArrival(words);
        verdicts += filter.admit(arrival.sender, arrival.payload, arrival.path, at) ? u'+' : u'-';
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
    void recognisesCopiesForItsSpan_data();
    void recognisesCopiesForItsSpan();
    void passesEverythingWithoutTwoCards_data();
    void passesEverythingWithoutTwoCards();
    void forgetsTheOldestBeyondItsCapacity();
    void takesAnswersOnlyAsTheCompanionMay_data();
    void takesAnswersOnlyAsTheCompanionMay();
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
    QTest::newRow("the second card's copy first") << QStringList{u"dev A"_s + wireless, u"dev A"_s + wired} << u"+-"_s;
    QTest::newRow("two devices, each answering both cards")
        << QStringList{u"dev A"_s + wired, u"other B"_s + wired, u"dev A"_s + wireless, u"other B"_s + wireless}
        << u"++--"_s;
    QTest::newRow("same bytes from another device")
        << QStringList{u"dev A"_s + wired, u"other A"_s + wireless} << u"++"_s;
    QTest::newRow("same bytes from another port of the device")
        << QStringList{u"dev A"_s + wired, u"devport A"_s + wireless} << u"++"_s;
    QTest::newRow("other bytes from the device") << QStringList{u"dev A"_s + wired, u"dev B"_s + wireless} << u"++"_s;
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
        << QStringList{u"dev A"_s + broadcastOnWired, u"dev A"_s + broadcastOnWireless, u"dev A"_s + broadcastOnWired,
                       u"dev A"_s + broadcastOnWireless}
        << u"+-+-"_s;
}

void TestEchoFilter::passesEachAnswerOnce()
{
    QFETCH(QStringList, arrivals);
    QFETCH(QString, verdicts);

    EchoFilter filter;
    filter.noteSend(2, Start);
    QVERIFY(filter.isActive(Start));
    QCOMPARE(run(filter, arrivals), verdicts);
}

// A copy lags its original by as long as the second card's path is slower, and the
// next request may leave before it comes in: it is recognised by time, not by send.
void TestEchoFilter::recognisesCopiesForItsSpan_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("verdicts");

    const auto copyAfterTheNextSend = [](int lagMs) {
        return QStringList{u"send 2"_s, u"dev FACT 192.0.2.1 2"_s, u"send 2 @1"_s,
                           u"dev FACT 192.0.2.3 3 @%1"_s.arg(lagMs)};
    };
    for (int lagMs : {0, 5, 200, 900, 1999})
        QTest::newRow(qPrintable(u"copy %1 ms late, after the next send"_s.arg(lagMs)))
            << copyAfterTheNextSend(lagMs) << u"+-"_s;
    QTest::newRow("past the span the same datagram is a new answer")
        << QStringList{u"send 2"_s, u"dev FACT 192.0.2.1 2"_s, u"send 2 @1000"_s, u"dev FACT 192.0.2.3 3 @2001"_s}
        << u"++"_s;
    QTest::newRow("one answer to each of two sends, both copied")
        << QStringList{u"send 2"_s,      u"dev FACT 192.0.2.1 2 @3"_s,   u"dev FACT 192.0.2.3 3 @8"_s,
                       u"send 2 @500"_s, u"dev FACT 192.0.2.1 2 @503"_s, u"dev FACT 192.0.2.3 3 @508"_s}
        << u"+-+-"_s;
    // The first send's answer through the first card was lost: the second card's
    // copy stands in for it, and the next answer through the first card is taken for
    // its copy. Each send still has its answer passed, the second one late.
    QTest::newRow("an original lost, answers to each of two sends")
        << QStringList{u"send 2"_s, u"dev FACT 192.0.2.3 3 @8"_s, u"send 2 @500"_s, u"dev FACT 192.0.2.1 2 @503"_s,
                       u"dev FACT 192.0.2.3 3 @508"_s}
        << u"+-+"_s;
    QTest::newRow("the last send through one card keeps the span of the one before")
        << QStringList{u"send 2"_s, u"dev FACT 192.0.2.1 2"_s, u"send 1 @1"_s, u"dev FACT 192.0.2.3 3 @900"_s}
        << u"+-"_s;
}

void TestEchoFilter::recognisesCopiesForItsSpan()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, verdicts);

    EchoFilter filter(std::chrono::milliseconds(2000));
    QCOMPARE(run(filter, lines), verdicts);
}

void TestEchoFilter::passesEverythingWithoutTwoCards_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("verdicts");

    const QStringList copies{u"dev A 192.0.2.1 2 @10"_s, u"dev A 192.0.2.3 3 @15"_s};
    QTest::newRow("before the first send") << copies << u"++"_s;
    QTest::newRow("sent through one card") << QStringList{u"send 1"_s} + copies << u"++"_s;
    QTest::newRow("sent through none") << QStringList{u"send 0"_s} + copies << u"++"_s;
    QTest::newRow("the span of two cards is over")
        << QStringList{u"send 2 @-3000"_s, u"dev A 192.0.2.1 2 @-2990"_s, u"send 1"_s} + copies << u"+++"_s;
}

void TestEchoFilter::passesEverythingWithoutTwoCards()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, verdicts);

    EchoFilter filter(std::chrono::milliseconds(2000));
    QCOMPARE(run(filter, lines), verdicts);
    QVERIFY(!filter.isActive(Start + std::chrono::milliseconds(20)));
    QCOMPARE(filter.size(), 0);
}

void TestEchoFilter::forgetsTheOldestBeyondItsCapacity()
{
    EchoFilter filter(EchoFilter::DefaultSpan, 2);
    filter.noteSend(2, Start);
    QCOMPARE(run(filter, {u"dev A 192.0.2.1 2"_s, u"dev B 192.0.2.1 2"_s, u"dev C 192.0.2.1 2"_s}), u"+++"_s);
    QCOMPARE(filter.size(), 2);
    // C and B are still known; A, the oldest, was forgotten and its copy passes.
    QCOMPARE(run(filter, {u"dev C 192.0.2.3 3"_s, u"dev B 192.0.2.3 3"_s, u"dev A 192.0.2.3 3"_s}), u"--+"_s);
    QCOMPARE(filter.size(), 2);

    // A flood of distinct datagrams keeps the record at its capacity.
    for (int i = 0; i < 1000; ++i)
        filter.admit({quint32(i), 9100}, QByteArray::number(i), {1, 1}, Start);
    QCOMPARE(filter.size(), 2);
}

// The companion takes an answer only from the devices' port and only after its first
// request; the window takes anything.
void TestEchoFilter::takesAnswersOnlyAsTheCompanionMay_data()
{
    QTest::addColumn<bool>("devicesOnly");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("senderPort");
    QTest::addColumn<AnswerRule::Verdict>("verdict");

    using Verdict = AnswerRule::Verdict;
    QTest::newRow("companion, a device's answer") << true << true << 9100 << Verdict::Answer;
    QTest::newRow("companion, from another port") << true << true << 4444 << Verdict::NotFromDevicePort;
    QTest::newRow("companion, from port 0") << true << true << 0 << Verdict::NotFromDevicePort;
    QTest::newRow("companion, before its first request") << true << false << 9100 << Verdict::BeforeFirstRequest;
    QTest::newRow("window, from another port") << false << true << 4444 << Verdict::Answer;
    QTest::newRow("window, before its first request") << false << false << 9100 << Verdict::Answer;
}

void TestEchoFilter::takesAnswersOnlyAsTheCompanionMay()
{
    QFETCH(bool, devicesOnly);
    QFETCH(bool, sent);
    QFETCH(int, senderPort);
    QFETCH(AnswerRule::Verdict, verdict);

    AnswerRule rule(devicesOnly);
    if (sent)
        rule.noteSend();
    QCOMPARE(rule.judge(quint16(senderPort)), verdict);
}

QTEST_APPLESS_MAIN(TestEchoFilter)
#include "tst_echofilter.moc"
