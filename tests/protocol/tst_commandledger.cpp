// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Which command an acknowledgement answers, by kind and time alone, and how long a
// command waits for the answers to the one before it.

#include "protocol/commandledger.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace Ranvo;

class TestCommandLedger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsEachCommand_data();
    void followsEachCommand();
};

void TestCommandLedger::followsEachCommand_data()
{
    // Each step: milliseconds since the start, what happens, the kind (F: factory
    // defaults, I: set address) and, for a command, its bytes. Each gives one result:
    // "hold N" (how long the command would be held), "quiet N" (how long until no
    // answer to any command can come; no kind), "new" or "repeat" for a send,
    // the verdict on an acknowledgement, "-" for a time-out.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("results");

    QTest::newRow("answer within the second")
        << QStringList{u"0 send F a"_s, u"300 ack F"_s} << QStringList{u"new"_s, u"in time"_s};
    QTest::newRow("nothing sent") << QStringList{u"0 ack F"_s, u"0 ack I"_s} << QStringList{u"unasked"_s, u"unasked"_s};
    QTest::newRow("answered twice, and a copy after the span")
        << QStringList{u"0 send F a"_s, u"10 ack F"_s, u"20 ack F"_s, u"2001 ack F"_s}
        << QStringList{u"new"_s, u"in time"_s, u"repeat"_s, u"unasked"_s};
    QTest::newRow("the other kind's answer") << QStringList{u"0 send F a"_s, u"10 ack I"_s, u"20 ack F"_s}
                                             << QStringList{u"new"_s, u"unasked"_s, u"in time"_s};
    QTest::newRow("late answer after the time-out")
        << QStringList{u"0 send I a"_s, u"1000 timeout I"_s, u"1500 ack I"_s, u"1600 ack I"_s}
        << QStringList{u"new"_s, u"-"_s, u"late"_s, u"repeat"_s};
    QTest::newRow("answer after the late span")
        << QStringList{u"0 send F a"_s, u"1000 timeout F"_s, u"2000 ack F"_s, u"2001 ack F"_s}
        << QStringList{u"new"_s, u"-"_s, u"late"_s, u"unasked"_s};
    QTest::newRow("timed out and not answered: unasked beyond the span")
        << QStringList{u"0 send F a"_s, u"1000 timeout F"_s, u"2001 ack F"_s}
        << QStringList{u"new"_s, u"-"_s, u"unasked"_s};
    // The next command of a kind waits out the span of the one before it, answered
    // or not, so a late answer cannot be taken for its own.
    QTest::newRow("next command held for the previous one's answers")
        << QStringList{u"0 send F a"_s, u"100 ack F"_s, u"500 hold F b"_s, u"1999 hold F b"_s, u"2000 hold F b"_s}
        << QStringList{u"new"_s, u"in time"_s, u"hold 1500"_s, u"hold 1"_s, u"hold 0"_s};
    QTest::newRow("late answer of the first before the second goes out")
        << QStringList{u"0 send F a"_s, u"1000 timeout F"_s, u"1200 hold F b"_s,
                       u"1500 ack F"_s, u"2000 send F b"_s,  u"2100 ack F"_s}
        << QStringList{u"new"_s, u"-"_s, u"hold 800"_s, u"late"_s, u"new"_s, u"in time"_s};
    QTest::newRow("the same command again after a time-out is held too")
        << QStringList{u"0 send F a"_s, u"1000 timeout F"_s, u"1100 hold F a"_s}
        << QStringList{u"new"_s, u"-"_s, u"hold 900"_s};
    QTest::newRow("the same command again after its answer is held too")
        << QStringList{u"0 send F a"_s, u"100 ack F"_s, u"200 hold F a"_s}
        << QStringList{u"new"_s, u"in time"_s, u"hold 1800"_s};
    // A second click on the same device while waiting: one command, one second from
    // the first send, answers within the span from the repeat.
    QTest::newRow("repeated while waiting")
        << QStringList{u"0 send F a"_s,     u"500 hold F a"_s, u"500 send F a"_s,
                       u"1000 timeout F"_s, u"2400 ack F"_s,   u"2450 ack F"_s}
        << QStringList{u"new"_s, u"hold 0"_s, u"repeat"_s, u"-"_s, u"late"_s, u"repeat"_s};
    QTest::newRow("another device while waiting is held")
        << QStringList{u"0 send I a"_s, u"500 hold I b"_s} << QStringList{u"new"_s, u"hold 1500"_s};
    // Quiet: no answer to any command, of either kind, can still come.
    QTest::newRow("quiet at once with nothing sent") << QStringList{u"0 quiet"_s} << QStringList{u"quiet 0"_s};
    QTest::newRow("quiet only after the span, answered or not")
        << QStringList{u"0 send F a"_s,     u"100 ack F"_s,  u"200 quiet"_s,  u"1000 send I b"_s,
                       u"2000 timeout I"_s, u"2100 quiet"_s, u"2999 quiet"_s, u"3000 quiet"_s}
        << QStringList{u"new"_s, u"in time"_s,   u"quiet 1800"_s, u"new"_s,
                       u"-"_s,   u"quiet 900"_s, u"quiet 1"_s,    u"quiet 0"_s};
    QTest::newRow("quiet after the later of the kinds")
        << QStringList{u"0 send I a"_s, u"500 send F b"_s, u"600 quiet"_s, u"2100 quiet"_s, u"2600 quiet"_s}
        << QStringList{u"new"_s, u"new"_s, u"quiet 1900"_s, u"quiet 400"_s, u"quiet 0"_s};
    QTest::newRow("a repeat while waiting moves the quiet on")
        << QStringList{u"0 send F a"_s, u"500 send F a"_s, u"600 quiet"_s}
        << QStringList{u"new"_s, u"repeat"_s, u"quiet 1900"_s};
    QTest::newRow("kinds do not hold each other")
        << QStringList{u"0 send F a"_s, u"10 hold I b"_s, u"10 send I b"_s, u"20 ack I"_s, u"30 ack F"_s}
        << QStringList{u"new"_s, u"hold 0"_s, u"new"_s, u"in time"_s, u"in time"_s};
}

void TestCommandLedger::followsEachCommand()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, results);

    const CommandLedger::Clock::time_point start{std::chrono::hours(1)};
    CommandLedger ledger;
    QStringList seen;
    for (const QString &step : steps) {
        const QStringList words = step.split(u' ');
        const auto at = start + std::chrono::milliseconds(words.at(0).toInt());
        const QString &what = words.at(1);
        const Acknowledgement kind =
            words.value(2) == u"F" ? Acknowledgement::FactoryDefaults : Acknowledgement::SetAddress;
        const QByteArray command = words.size() > 3 ? words.at(3).toLatin1() : QByteArray();
        if (what == u"send") {
            seen << (ledger.noteSent(kind, command, at) ? u"new"_s : u"repeat"_s);
        } else if (what == u"hold") {
            seen << u"hold "_s + QString::number(ledger.holdBeforeSending(kind, command, at).count());
        } else if (what == u"quiet") {
            seen << u"quiet "_s + QString::number(ledger.holdUntilQuiet(at).count());
        } else if (what == u"timeout") {
            ledger.noteTimedOut(kind);
            seen << u"-"_s;
        } else if (what == u"ack") {
            switch (ledger.take(kind, at)) {
            case CommandLedger::Verdict::InTime:
                seen << u"in time"_s;
                break;
            case CommandLedger::Verdict::Late:
                seen << u"late"_s;
                break;
            case CommandLedger::Verdict::Repeat:
                seen << u"repeat"_s;
                break;
            case CommandLedger::Verdict::Unasked:
                seen << u"unasked"_s;
                break;
            }
        } else {
            QFAIL(qPrintable(u"unknown step "_s + step));
        }
    }
    QCOMPARE(seen, results);
}

QTEST_APPLESS_MAIN(TestCommandLedger)
#include "tst_commandledger.moc"
