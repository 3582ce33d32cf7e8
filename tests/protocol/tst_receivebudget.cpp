// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "protocol/receivebudget.h"

#include <QMutex>
#include <QQueue>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace Ranvo;

class TestReceiveBudget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void limits_data();
    void limits();
    void reserveAndReleaseOnTwoThreads();
};

void TestReceiveBudget::limits_data()
{
    QTest::addColumn<qsizetype>("maxDatagrams");
    QTest::addColumn<qsizetype>("maxBytes");
    // "+N" reserves a datagram of N bytes, "-N" releases one.
    QTest::addColumn<QString>("steps");
    // '+' for each reservation granted, '-' for each one refused.
    QTest::addColumn<QString>("verdicts");
    QTest::addColumn<qsizetype>("waiting");
    QTest::addColumn<qsizetype>("waitingBytes");
    QTest::addColumn<qsizetype>("peak");
    QTest::addColumn<qsizetype>("peakBytes");

    QTest::newRow("up to the number") << qsizetype(2) << qsizetype(1000) << u"+10 +10 +10"_s << u"++-"_s << qsizetype(2)
                                      << qsizetype(20) << qsizetype(2) << qsizetype(20);
    QTest::newRow("up to the bytes, exactly") << qsizetype(10) << qsizetype(100) << u"+60 +40 +1"_s << u"++-"_s
                                              << qsizetype(2) << qsizetype(100) << qsizetype(2) << qsizetype(100);
    QTest::newRow("the newest is dropped, a smaller one after it fits")
        << qsizetype(10) << qsizetype(100) << u"+80 +30 +20"_s << u"+-+"_s << qsizetype(2) << qsizetype(100)
        << qsizetype(2) << qsizetype(100);
    QTest::newRow("one datagram larger than all the room")
        << qsizetype(10) << qsizetype(100) << u"+101 +100"_s << u"-+"_s << qsizetype(1) << qsizetype(100)
        << qsizetype(1) << qsizetype(100);
    QTest::newRow("room comes back on release") << qsizetype(1) << qsizetype(100) << u"+50 +50 -50 +50"_s << u"+-+"_s
                                                << qsizetype(1) << qsizetype(50) << qsizetype(1) << qsizetype(50);
    QTest::newRow("bytes come back on release") << qsizetype(10) << qsizetype(100) << u"+80 +30 -80 +30"_s << u"+-+"_s
                                                << qsizetype(1) << qsizetype(30) << qsizetype(1) << qsizetype(80);
    QTest::newRow("empty datagrams still count") << qsizetype(2) << qsizetype(0) << u"+0 +0 +0 +1"_s << u"++--"_s
                                                 << qsizetype(2) << qsizetype(0) << qsizetype(2) << qsizetype(0);
    QTest::newRow("the peak stays when all is released")
        << qsizetype(5) << qsizetype(100) << u"+10 +20 +30 -10 -20 -30 +5"_s << u"++++"_s << qsizetype(1)
        << qsizetype(5) << qsizetype(3) << qsizetype(60);
}

void TestReceiveBudget::limits()
{
    QFETCH(qsizetype, maxDatagrams);
    QFETCH(qsizetype, maxBytes);
    QFETCH(QString, steps);
    QFETCH(QString, verdicts);
    QFETCH(qsizetype, waiting);
    QFETCH(qsizetype, waitingBytes);
    QFETCH(qsizetype, peak);
    QFETCH(qsizetype, peakBytes);

    ReceiveBudget budget(maxDatagrams, maxBytes);
    QString granted;
    for (const QString &step : steps.split(u' ')) {
        const qsizetype bytes = step.sliced(1).toLongLong();
        if (step.startsWith(u'+'))
            granted += budget.tryReserve(bytes) ? u'+' : u'-';
        else
            budget.release(bytes);
    }

    QCOMPARE(granted, verdicts);
    const ReceiveBudget::Counts counts = budget.counts();
    QCOMPARE(counts.waiting, waiting);
    QCOMPARE(counts.waitingBytes, waitingBytes);
    QCOMPARE(counts.peak, peak);
    QCOMPARE(counts.peakBytes, peakBytes);
    QCOMPARE(counts.dropped, quint64(verdicts.count(u'-')));
}

// The receive thread reserves while the dispatching thread releases: nothing is lost
// from the figures, and the limits hold at every moment.
void TestReceiveBudget::reserveAndReleaseOnTwoThreads()
{
    constexpr int Attempts = 200000;
    constexpr qsizetype MaxDatagrams = 64;
    constexpr qsizetype MaxBytes = 64 * 40;
    ReceiveBudget budget(MaxDatagrams, MaxBytes);
    QMutex mutex;
    QQueue<qsizetype> queue;
    qsizetype granted = 0;
    bool overLimit = false;

    std::unique_ptr<QThread> producer(QThread::create([&] {
        for (int i = 0; i < Attempts; ++i) {
            const qsizetype bytes = 20 + i % 41;
            if (!budget.tryReserve(bytes))
                continue;
            ++granted;
            const ReceiveBudget::Counts counts = budget.counts();
            overLimit = overLimit || counts.waiting > MaxDatagrams || counts.waitingBytes > MaxBytes;
            const QMutexLocker lock(&mutex);
            queue.enqueue(bytes);
        }
    }));
    producer->start();
    qsizetype released = 0;
    const auto releaseQueued = [&] {
        const QMutexLocker lock(&mutex);
        while (!queue.isEmpty()) {
            budget.release(queue.dequeue());
            ++released;
        }
    };
    while (!producer->isFinished())
        releaseQueued();
    QVERIFY(producer->wait());
    releaseQueued();

    const ReceiveBudget::Counts counts = budget.counts();
    QVERIFY(!overLimit);
    QCOMPARE(released, granted);
    QCOMPARE(quint64(granted) + counts.dropped, quint64(Attempts));
    QCOMPARE(counts.waiting, 0);
    QCOMPARE(counts.waitingBytes, 0);
    QVERIFY(counts.peak <= MaxDatagrams);
    QVERIFY(counts.peakBytes <= MaxBytes);
}

QTEST_APPLESS_MAIN(TestReceiveBudget)
#include "tst_receivebudget.moc"
