// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// The "ranvo.datagram" trace: what a support case gets to see of the datagrams the
// window and ranvo-setup send and receive, switched on the way Qt's logging is.

#include "protocol/datagramendpoint.h"
#include "protocol/datagramtrace.h"
#include "protocol/devicedatagrams.h"
#include "tests/support/companionprocess.h"
#include "tests/support/simulatorprocess.h"
#include "tests/support/tracecatcher.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

// A name made of the bytes a hostile device would use to drive a terminal.
const QString ControlName = u"Caf\u00e9\u001b[31m\u009b\r\n"_s;
const DeviceAnnouncement Device{ControlName, {10, 1, 2, 3}, 8080, {0x02, 0x00, 0x00, 0x00, 0x00, 0x01}};
const QString DeviceArgument = ControlName + u",10.1.2.3,8080,02:00:00:00:00:01"_s;

const QByteArray DiscoveryHex = "1b48454c4c4f1b";

// "name (index N)" of the interface that holds this address.
QString interfaceWith(const QString &address)
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip() == QHostAddress(address))
                return interface.name() + u" (index "_s + QString::number(interface.index()) + u')';
        }
    }
    return {};
}

bool isPlainText(const QString &line)
{
    return std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c >= u' ' && c <= u'~'; });
}

} // namespace

class TestDatagramTrace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void tracesEveryDatagram();
    void offUnlessSwitchedOn();
    void cliTraces_data();
    void cliTraces();
    void noInterfaceCanSend_data();
    void noInterfaceCanSend();
};

void TestDatagramTrace::initTestCase()
{
    if (!SimulatorProcess::inTestNamespace())
        QSKIP("sends broadcasts: runs only inside the test network namespaces");
    QVERIFY2(QFileInfo(qEnvironmentVariable("RANVO_CLI")).isExecutable(), "RANVO_CLI names no program");
    QVERIFY(!interfaceWith(qEnvironmentVariable("RANVO_PROGRAM_ADDRESS")).isEmpty());
}

void TestDatagramTrace::cleanup()
{
    QLoggingCategory::setFilterRules(QString());
}

void TestDatagramTrace::tracesEveryDatagram()
{
    SimulatorProcess simulator;
    QVERIFY2(simulator.start({u"--device"_s, DeviceArgument}), qPrintable(simulator.errorString()));
    TraceCatcher trace;
    QLoggingCategory::setFilterRules(u"ranvo.datagram.debug=true"_s);
    QVERIFY(lcDatagram().isDebugEnabled());
    DatagramEndpoint endpoint;
    QList<QByteArray> received;
    endpoint.connectReceiver(&endpoint, [&received](const QByteArray &datagram) { received.append(datagram); });

    QVERIFY(endpoint.broadcast(QByteArray::fromHex(DiscoveryHex)));
    // Our own request heard back, and the device's announcement.
    QTRY_COMPARE(received.size(), 2);
    // Then, unasked: an empty datagram, and one longer than any the program takes.
    const QString us = qEnvironmentVariable("RANVO_PROGRAM_ADDRESS");
    QVERIFY(simulator.command(u"send "_s + us + u":9100"_s));
    QVERIFY(simulator.command(u"send "_s + us + u":9100 "_s + QString::fromLatin1(QByteArray(8193, 'a').toHex())));
    QVERIFY(simulator.command(u"send "_s + us + u":9100 46414354"_s));
    QTRY_COMPARE(received.size(), 4);
    QCOMPARE(received[2], QByteArray());
    QCOMPARE(received[3], QByteArray("FACT"));

    const QString card = interfaceWith(us);
    const QString device = qEnvironmentVariable("RANVO_DEVICE_ADDRESS") + u":9100"_s;
    const QStringList expected{
        u"sent 7 bytes to 255.255.255.255:9100 via %1: %2"_s.arg(card, QLatin1StringView(DiscoveryHex)),
        u"received 7 bytes from %1:9100 to 255.255.255.255 on %2: %3"_s.arg(us, card, QLatin1StringView(DiscoveryHex)),
        u"received 34 bytes from %1 to %2 on %3: %4"_s.arg(device, us, card,
                                                           QLatin1StringView(BuildAnnouncement(Device).toHex())),
        u"received 0 bytes from %1 to %2 on %3"_s.arg(device, us, card),
        u"dropped a datagram of more than 8192 bytes from %1 to %2 on %3"_s.arg(device, us, card),
        u"received 4 bytes from %1 to %2 on %3: 46414354"_s.arg(device, us, card),
    };
    const QStringList lines = trace.lines();
    QCOMPARE(lines, expected);
    for (const QString &line : lines)
        QVERIFY2(isPlainText(line), line.toUtf8().toHex().constData());
}

void TestDatagramTrace::offUnlessSwitchedOn()
{
    SimulatorProcess simulator;
    QVERIFY2(simulator.start({u"--device"_s, DeviceArgument}), qPrintable(simulator.errorString()));
    TraceCatcher trace;
    QVERIFY(!lcDatagram().isDebugEnabled());
    QVERIFY(lcDatagram().isInfoEnabled());
    DatagramEndpoint endpoint;
    QList<QByteArray> received;
    endpoint.connectReceiver(&endpoint, [&received](const QByteArray &datagram) { received.append(datagram); });

    QVERIFY(endpoint.broadcast(QByteArray::fromHex(DiscoveryHex)));
    QTRY_COMPARE(received.size(), 2);
    QCOMPARE(trace.lines(), QStringList());
}

// ranvo-setup traces to standard error when asked, the Qt way or with --verbose, and
// its listing on standard output stays as it is without the trace.
void TestDatagramTrace::cliTraces_data()
{
    QTest::addColumn<QString>("loggingRules");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("traced");
    QTest::addColumn<QString>("cardName"); // the program's card renamed to this; empty: as it is

    QTest::newRow("not asked") << QString() << QStringList() << false << QString();
    QTest::newRow("logging rules") << u"ranvo.datagram.debug=true"_s << QStringList() << true << QString();
    QTest::newRow("--verbose") << QString() << QStringList{u"--verbose"_s} << true << QString();
    // Anyone who may rename an interface can put an escape sequence in its name.
    QTest::newRow("--verbose, a card named with ESC")
        << QString() << QStringList{u"--verbose"_s} << true << u"rp\u001b[31m\\x"_s;
}

void TestDatagramTrace::cliTraces()
{
    QFETCH(QString, loggingRules);
    QFETCH(QStringList, options);
    QFETCH(bool, traced);
    QFETCH(QString, cardName);

    // Only inside the harness's own namespace (initTestCase checked it).
    const auto ip = [](const QStringList &arguments) { return QProcess::execute(u"ip"_s, arguments) == 0; };
    const QString us = qEnvironmentVariable("RANVO_PROGRAM_ADDRESS");
    const QString original = interfaceWith(us).section(u' ', 0, 0);
    const auto rename = [&](const QString &from, const QString &to) {
        return ip({u"link"_s, u"set"_s, u"dev"_s, from, u"down"_s})
               && ip({u"link"_s, u"set"_s, u"dev"_s, from, u"name"_s, to})
               && ip({u"link"_s, u"set"_s, u"dev"_s, to, u"up"_s})
               && ip({u"route"_s, u"replace"_s, u"default"_s, u"via"_s, qEnvironmentVariable("RANVO_DEVICE_ADDRESS"),
                      u"dev"_s, to});
    };
    if (!cardName.isEmpty())
        QVERIFY(rename(original, cardName));
    const auto restore = qScopeGuard([&] {
        if (!cardName.isEmpty())
            rename(cardName, original);
    });

    SimulatorProcess simulator;
    QVERIFY2(simulator.start({u"--device"_s, DeviceArgument}), qPrintable(simulator.errorString()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"QT_LOGGING_RULES"_s);
    if (!loggingRules.isEmpty())
        environment.insert(u"QT_LOGGING_RULES"_s, loggingRules);

    const CompanionProcess::Result result = CompanionProcess::run(
        options + QStringList{u"discover"_s, u"--format"_s, u"json"_s, u"--wait"_s, u"500"_s}, environment);

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    const QByteArray out = result.out.toUtf8();
    QVERIFY2(out.startsWith("[") && out.contains("\"mac\": \"02:00:00:00:00:01\"") && !out.contains("ranvo.datagram"),
             out.constData());
    const QStringList lines = result.err.split(u'\n', Qt::SkipEmptyParts);
    if (!traced) {
        QCOMPARE(lines, QStringList());
        return;
    }
    // The card's name as the trace shows it, escaped.
    const QString rawCard = interfaceWith(us);
    const QString card = QString::fromLatin1(TraceText(rawCard.section(u' ', 0, 0))) + u' ' + rawCard.section(u' ', 1);
    const QString device = qEnvironmentVariable("RANVO_DEVICE_ADDRESS") + u":9100"_s;
    QVERIFY2(lines.contains(u"ranvo.datagram: sent 7 bytes to 255.255.255.255:9100 via %1: %2"_s.arg(
                 card, QLatin1StringView(DiscoveryHex))),
             qPrintable(lines.join(u'\n')));
    QVERIFY2(lines.contains(u"ranvo.datagram: received 34 bytes from %1 to %2 on %3: %4"_s.arg(
                 device, us, card, QLatin1StringView(BuildAnnouncement(Device).toHex()))),
             qPrintable(lines.join(u'\n')));
    for (const QString &line : lines)
        QVERIFY2(isPlainText(line), line.toUtf8().toHex().constData());
}

// With no interface up with an IPv4 address nothing is sent, not even by the routing
// table's choice; the failure says so to the companion and in the trace, and reads
// to a person as a failed send always has.
void TestDatagramTrace::noInterfaceCanSend_data()
{
    QTest::addColumn<QStringList>("takeAway");
    QTest::addColumn<QStringList>("giveBack");

    const QString card = interfaceWith(qEnvironmentVariable("RANVO_PROGRAM_ADDRESS")).section(u' ', 0, 0);
    const QString address = qEnvironmentVariable("RANVO_PROGRAM_ADDRESS") + u"/24"_s;
    QTest::newRow("link down") << QStringList{u"link"_s, u"set"_s, u"dev"_s, card, u"down"_s}
                               << QStringList{u"link"_s, u"set"_s, u"dev"_s, card, u"up"_s};
    QTest::newRow("address flushed") << QStringList{u"addr"_s, u"del"_s, address, u"dev"_s, card}
                                     << QStringList{u"addr"_s, u"add"_s, address, u"dev"_s, card};
}

void TestDatagramTrace::noInterfaceCanSend()
{
    QFETCH(QStringList, takeAway);
    QFETCH(QStringList, giveBack);

    // Only inside the harness's own namespace (initTestCase checked it).
    const auto ip = [](const QStringList &arguments) { return QProcess::execute(u"ip"_s, arguments) == 0; };
    DatagramEndpoint endpoint;
    QVERIFY(endpoint.broadcast(QByteArray::fromHex(DiscoveryHex)));
    QVERIFY(ip(takeAway));
    const auto restore = qScopeGuard([&] { ip(giveBack); });
    TraceCatcher trace;
    QLoggingCategory::setFilterRules(u"ranvo.datagram.debug=true"_s);

    QVERIFY(!endpoint.broadcast(QByteArray::fromHex(DiscoveryHex)));
    QCOMPARE(endpoint.sendError(), SendError::NoUsableInterface);
    QCOMPARE(endpoint.errorString(), u"Socket Error # 7\nUnable to send a message"_s);
    QCOMPARE(trace.lines(), QStringList{u"could not send 7 bytes: no interface is up with an IPv4 address"_s});

    QVERIFY(ip(giveBack));
    QTRY_VERIFY(endpoint.broadcast(QByteArray::fromHex(DiscoveryHex)));
    QCOMPARE(endpoint.sendError(), SendError::None);
}

QTEST_GUILESS_MAIN(TestDatagramTrace)
#include "tst_datagramtrace.moc"
