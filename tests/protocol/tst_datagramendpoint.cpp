// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// The endpoint over loopback, without root: bound to 127.0.0.1 on a free port and
// sending to a socket of the test's own. The queue, the hold while a receiver runs,
// the bound on what waits, and the trace; both ways of reading the socket.

#include "protocol/datagramendpoint.h"
#include "protocol/datagramtrace.h"
#include "tests/support/tracecatcher.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <functional>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

const QHostAddress Loopback{QHostAddress::LocalHost};

// The test's side of the conversation.
class Peer
{
public:
    Peer() { m_ok = m_socket.bind(Loopback, 0); }
    bool isBound() const { return m_ok; }
    quint16 port() const { return m_socket.localPort(); }

    EndpointSettings settings(bool portableRead) const
    {
        EndpointSettings settings;
        settings.localAddress = Loopback;
        settings.localPort = 0;
        settings.target = Loopback;
        settings.targetPort = port();
        settings.portableRead = portableRead;
        return settings;
    }

    bool send(const QByteArray &bytes, quint16 to)
    {
        return m_socket.writeDatagram(bytes, Loopback, to) == bytes.size();
    }

    QUdpSocket &socket() { return m_socket; }

private:
    QUdpSocket m_socket;
    bool m_ok = false;
};

QByteArray numbered(int number, qsizetype size = 8)
{
    QByteArray bytes = QByteArray::number(number).rightJustified(size, '0');
    bytes.truncate(size);
    return bytes;
}

// What a modal box does to the program: an event loop of its own, here polled until
// `done` says so (or 30 seconds have passed).
void runNestedLoopUntil(const std::function<bool()> &done)
{
    QEventLoop box;
    QTimer poll;
    poll.setInterval(5);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        if (done() || waited.elapsed() > 30000)
            box.quit();
    });
    poll.start();
    box.exec();
}

} // namespace

class TestDatagramEndpoint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void traceTextIsPrintable_data();
    void traceTextIsPrintable();
    void deliversEachDatagramInOrder_data();
    void deliversEachDatagramInOrder();
    void holdsWhileAReceiverRuns_data();
    void holdsWhileAReceiverRuns();
    void boundsWhatWaits();
    void bindsWhereItIsTold_data();
    void bindsWhereItIsTold();
    void tracesSendAndReceive_data();
    void tracesSendAndReceive();
    void receiverEndsWithItsContext();
};

static void addReadColumn()
{
    QTest::addColumn<bool>("portableRead");
}

void TestDatagramEndpoint::deliversEachDatagramInOrder_data()
{
    addReadColumn();
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::addColumn<QList<QByteArray>>("delivered");

    const QByteArray largest(DatagramEndpoint::MaxDatagramSize, 'L');
    const QByteArray tooLong(DatagramEndpoint::MaxDatagramSize + 1, 'T');
    QList<QByteArray> burst;
    for (int number = 0; number < 1000; ++number)
        burst.append(numbered(number));
    for (bool portable : {false, true}) {
        const char *read = portable ? "portable read" : "system read";
        QTest::addRow("%s: one", read) << portable << QList<QByteArray>{"FACT"} << QList<QByteArray>{"FACT"};
        QTest::addRow("%s: empty, largest, too long, after", read)
            << portable << QList<QByteArray>{QByteArray(), largest, tooLong, "IP  "}
            << QList<QByteArray>{QByteArray(), largest, "IP  "};
        QTest::addRow("%s: a burst of 1000", read) << portable << burst << burst;
    }
}

void TestDatagramEndpoint::deliversEachDatagramInOrder()
{
    QFETCH(bool, portableRead);
    QFETCH(QList<QByteArray>, sent);
    QFETCH(QList<QByteArray>, delivered);

    Peer peer;
    QVERIFY(peer.isBound());
    DatagramEndpoint endpoint(peer.settings(portableRead));
    QVERIFY2(endpoint.open(), qPrintable(endpoint.errorString()));
    QList<QByteArray> received;
    endpoint.connectReceiver(&endpoint, [&received](const QByteArray &datagram) { received.append(datagram); });

    // In bunches small enough for the socket's buffer on any machine.
    for (qsizetype i = 0; i < sent.size(); ++i) {
        QVERIFY(peer.send(sent[i], endpoint.localPort()));
        if (i % 100 == 99)
            QTRY_VERIFY(received.size() > i - (sent.size() - delivered.size()));
    }
    QTRY_COMPARE(received.size(), delivered.size());
    QCOMPARE(received, delivered);
    QCOMPARE(endpoint.statistics().queued, 0);
#if defined(Q_OS_LINUX)
    // Linux reads many at a time, unless told not to. The portable read that tells Qt
    // to watch the socket again may find one that came in just then, but only one,
    // even where the receive thread loses the processor between the two reads.
    const quint64 batched = endpoint.statistics().readInBatches;
    if (portableRead)
        QCOMPARE(batched, quint64(0));
    else
        QVERIFY2(batched >= quint64(sent.size()) / 2 && batched <= quint64(sent.size()),
                 qPrintable(QString::number(batched)));
#else
    QCOMPARE(endpoint.statistics().readInBatches, quint64(0));
#endif
}

// A receiver that opens a modal box runs an event loop of its own; what arrives
// meanwhile waits, and follows in order once it returns.
void TestDatagramEndpoint::holdsWhileAReceiverRuns_data()
{
    addReadColumn();
    QTest::newRow("system read") << false;
    QTest::newRow("portable read") << true;
}

void TestDatagramEndpoint::holdsWhileAReceiverRuns()
{
    QFETCH(bool, portableRead);

    Peer peer;
    QVERIFY(peer.isBound());
    DatagramEndpoint endpoint(peer.settings(portableRead));
    QVERIFY(endpoint.open());
    QList<QByteArray> received;
    QList<QByteArray> whileHeld;
    endpoint.connectReceiver(&endpoint, [&](const QByteArray &datagram) {
        received.append(datagram);
        if (datagram != "first")
            return;
        for (int number = 0; number < 5; ++number)
            peer.send(numbered(number), endpoint.localPort());
        // The box: closed once all five wait, or after a while if they never do.
        runNestedLoopUntil([&endpoint] { return endpoint.statistics().queued == 5; });
        whileHeld = received;
    });

    QVERIFY(peer.send("first", endpoint.localPort()));
    QTRY_COMPARE(received.size(), 6);
    QCOMPARE(whileHeld, QList<QByteArray>{"first"});
    QCOMPARE(received, (QList<QByteArray>{"first", numbered(0), numbered(1), numbered(2), numbered(3), numbered(4)}));
    QCOMPARE(endpoint.statistics().queued, 0);
    QCOMPARE(endpoint.statistics().peakQueued, 5);
}

// While held, what waits stops at the queue's bound in bytes; the rest is dropped
// and counted, and what waited is delivered whole once the hold ends.
void TestDatagramEndpoint::boundsWhatWaits()
{
    constexpr qsizetype Size = DatagramEndpoint::MaxDatagramSize;
    constexpr qsizetype Fits = DatagramEndpoint::MaxQueuedBytes / Size;
    constexpr qsizetype Sent = Fits + 50;
    // A few at a time, so that the socket's own buffer never overflows.
    constexpr qsizetype Bunch = 20;

    Peer peer;
    QVERIFY(peer.isBound());
    DatagramEndpoint endpoint(peer.settings(false));
    QVERIFY(endpoint.open());
    const auto accounted = [&endpoint] {
        const DatagramEndpoint::Statistics statistics = endpoint.statistics();
        return statistics.queued + qsizetype(statistics.droppedQueueFull);
    };
    qsizetype received = 0;
    DatagramEndpoint::Statistics held;
    endpoint.connectReceiver(&endpoint, [&](const QByteArray &) {
        if (received++ > 0)
            return;
        qsizetype sent = 0;
        runNestedLoopUntil([&] {
            if (accounted() < sent)
                return false;
            if (sent == Sent)
                return true;
            for (qsizetype i = 0; i < Bunch && sent < Sent; ++i, ++sent)
                peer.send(numbered(int(sent), Size), endpoint.localPort());
            return false;
        });
        held = endpoint.statistics();
    });

    QVERIFY(peer.send("hold", endpoint.localPort()));
    QTRY_COMPARE_WITH_TIMEOUT(received, 1 + Fits, 60000);
    QCOMPARE(held.queued, Fits);
    QCOMPARE(held.queuedBytes, DatagramEndpoint::MaxQueuedBytes);
    QCOMPARE(held.droppedQueueFull, quint64(Sent - Fits));
    QTest::qWait(50);
    QCOMPARE(received, 1 + Fits);
    QCOMPARE(endpoint.statistics().queued, 0);
    QCOMPARE(endpoint.statistics().queuedBytes, 0);
}

void TestDatagramEndpoint::bindsWhereItIsTold_data()
{
    QTest::addColumn<bool>("portTaken");
    QTest::addColumn<QString>("error");

    QTest::newRow("a free port") << false << QString();
    QTest::newRow("a port another socket holds")
        << true << u"Could not bind socket. Address and port are already in use."_s;
}

void TestDatagramEndpoint::bindsWhereItIsTold()
{
    QFETCH(bool, portTaken);
    QFETCH(QString, error);

    Peer peer;
    QVERIFY(peer.isBound());
    EndpointSettings settings = peer.settings(false);
    if (portTaken)
        settings.localPort = peer.port();
    DatagramEndpoint endpoint(settings);
    QCOMPARE(endpoint.localPort(), quint16(0));

    QCOMPARE(endpoint.open(), error.isEmpty());
    QCOMPARE(endpoint.errorString(), error);
    QCOMPARE(endpoint.sendError(), error.isEmpty() ? SendError::None : SendError::Socket);
    // A send tries to open it again, and fails the same way.
    QCOMPARE(endpoint.broadcast("FACT"), error.isEmpty());
    QCOMPARE(endpoint.errorString(), error);
    if (!error.isEmpty()) {
        QCOMPARE(endpoint.localPort(), quint16(0));
        return;
    }
    QVERIFY(endpoint.localPort() != 0);
    QVERIFY(endpoint.localPort() != peer.port());
    QTRY_VERIFY(peer.socket().hasPendingDatagrams());
    const QNetworkDatagram datagram = peer.socket().receiveDatagram();
    QCOMPARE(datagram.data(), QByteArray("FACT"));
    QCOMPARE(datagram.senderAddress(), Loopback);
    QCOMPARE(datagram.senderPort(), int(endpoint.localPort()));
}

// Both reads tell the trace where a datagram came from and where it came in.
void TestDatagramEndpoint::tracesSendAndReceive_data()
{
    holdsWhileAReceiverRuns_data();
}

void TestDatagramEndpoint::tracesSendAndReceive()
{
    QFETCH(bool, portableRead);

    Peer peer;
    QVERIFY(peer.isBound());
    DatagramEndpoint endpoint(peer.settings(portableRead));
    QList<QByteArray> received;
    endpoint.connectReceiver(&endpoint, [&received](const QByteArray &datagram) { received.append(datagram); });
    TraceCatcher trace;
    QLoggingCategory::setFilterRules(u"ranvo.datagram.debug=true"_s);
    const auto traceOff = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    QVERIFY(endpoint.broadcast("\x1bHELLO\x1b"));
    const quint16 us = endpoint.localPort();
    QVERIFY(peer.send("FACT", us));
    QVERIFY(peer.send(QByteArray(DatagramEndpoint::MaxDatagramSize + 1, 'T'), us));
    QVERIFY(peer.send(QByteArray(), us));
    QTRY_COMPARE(received.size(), 2);

    const QString from = u"127.0.0.1:%1 to 127.0.0.1 on "_s.arg(peer.port());
    const QStringList expected{
        u"sent 7 bytes to 127.0.0.1:%1 via the routing table's choice: 1b48454c4c4f1b"_s.arg(peer.port()),
        u"received 4 bytes from "_s + from,
        u"dropped a datagram of more than 8192 bytes from "_s + from,
        u"received 0 bytes from "_s + from,
    };
    const QStringList lines = trace.lines();
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(lines[i].startsWith(expected[i]), qPrintable(lines[i] + u" / "_s + expected[i]));
    // The interface is named, by its index.
    QVERIFY2(lines[1].contains(u" (index "_s), qPrintable(lines[1]));
    QVERIFY2(!lines[1].contains(u"an unknown interface"_s), qPrintable(lines[1]));
    QVERIFY2(lines[1].endsWith(u": 46414354"_s), qPrintable(lines[1]));
}

void TestDatagramEndpoint::receiverEndsWithItsContext()
{
    Peer peer;
    QVERIFY(peer.isBound());
    DatagramEndpoint endpoint(peer.settings(false));
    QVERIFY(endpoint.open());
    QList<QByteArray> kept;
    QList<QByteArray> ended;
    endpoint.connectReceiver(&endpoint, [&kept](const QByteArray &datagram) { kept.append(datagram); });
    auto context = std::make_unique<QObject>();
    endpoint.connectReceiver(context.get(), [&ended](const QByteArray &datagram) { ended.append(datagram); });

    QVERIFY(peer.send("one", endpoint.localPort()));
    QTRY_COMPARE(kept.size(), 1);
    context.reset();
    QVERIFY(peer.send("two", endpoint.localPort()));
    QTRY_COMPARE(kept.size(), 2);
    QCOMPARE(ended, QList<QByteArray>{"one"});
}

// An interface's name in the trace: this machine's, yet anything a local user named it.
void TestDatagramEndpoint::traceTextIsPrintable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("traced");

    QTest::newRow("plain") << u"eth0"_s << QByteArray("eth0");
    QTest::newRow("ESC sequence") << u"e\u001b[2J\u001b]0;x\u0007"_s << QByteArray("e\\x1b[2J\\x1b]0;x\\x07");
    QTest::newRow("C1 control, DEL and the backslash")
        << u"w\u009b1m\u007f\\x1b"_s << QByteArray("w\\xc2\\x9b1m\\x7f\\x5cx1b");
    QTest::newRow("non-ASCII") << u"caf\u00e9"_s << QByteArray("caf\\xc3\\xa9");
}

void TestDatagramEndpoint::traceTextIsPrintable()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, traced);
    QCOMPARE(TraceText(text), traced);
}

QTEST_GUILESS_MAIN(TestDatagramEndpoint)
#include "tst_datagramendpoint.moc"
