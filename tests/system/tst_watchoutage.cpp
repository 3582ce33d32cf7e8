// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// `ranvo-setup discover --watch` while the network goes away under it and comes
// back: the cable pulled, the address lost, the adapter removed and plugged in again.
// The devices go and come back as events, standard error says once that the
// network is gone and once that it is back, and only Ctrl+C ends the watch.

#include "tests/support/companionprocess.h"
#include "tests/support/planfile.h"
#include "tests/support/simulatorprocess.h"

#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <utility>

#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

// Rounds of one second, gone after three silent ones: the devices are gone within
// five seconds of the outage, and back within two of the network.
constexpr int GoneTimeoutMs = 12000;
constexpr int BackTimeoutMs = 8000;

const QStringList Devices{
    u"--device"_s,
    u"Left,192.0.2.40,80,02:00:00:00:00:40"_s,
    u"--device"_s,
    u"Right,192.0.2.41,80,02:00:00:00:00:41"_s,
};

const QString Unusable = u"ranvo-setup: the network is unusable, the watch goes on: no network interface can send "
                         u"the broadcast (none is up with an IPv4 address)"_s;
const QString UsableAgain = u"ranvo-setup: the network is usable again"_s;

int ip(const QStringList &arguments)
{
    return QProcess::execute(u"ip"_s, arguments);
}

// The program side's card on the device segment, found by its address.
QString programInterface()
{
    const QHostAddress address(qEnvironmentVariable("RANVO_PROGRAM_ADDRESS"));
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip() == address)
                return interface.name();
        }
    }
    return {};
}

// The device side's end of the same cable: the harness names the two ends alike,
// "rp..." here and "rd..." there.
QString deviceInterface(const QString &programSide)
{
    return u"rd"_s + programSide.mid(2);
}

// The program side's card set down for the life of this object, or until it is
// brought up again: then up, with the default route the harness gave it, also
// after a failed check.
class CardDown
{
public:
    explicit CardDown(const QString &card)
        : m_card(card)
        , m_exitCode(ip({u"link"_s, u"set"_s, card, u"down"_s}))
        , m_down(m_exitCode == 0)
    {
    }
    ~CardDown() { bringUp(); }
    Q_DISABLE_COPY_MOVE(CardDown)

    // ip's exit code for setting the card down: 0 once it is down.
    int exitCode() const { return m_exitCode; }

    void bringUp()
    {
        if (!std::exchange(m_down, false))
            return;
        ip({u"link"_s, u"set"_s, m_card, u"up"_s});
        ip({u"route"_s, u"replace"_s, u"default"_s, u"via"_s, qEnvironmentVariable("RANVO_DEVICE_ADDRESS"), u"dev"_s,
            m_card});
    }

private:
    QString m_card;
    int m_exitCode;
    bool m_down;
};

} // namespace

class TestWatchOutage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void devicesGoAndComeBack_data();
    void devicesGoAndComeBack();
    void startsWithoutNetwork();
    void provisionWaitsForTheNetwork();
    void planWaitsForTheNetwork_data();
    void planWaitsForTheNetwork();
    void commandsSayNoInterfaceCanSend_data();
    void commandsSayNoInterfaceCanSend();
};

void TestWatchOutage::initTestCase()
{
    // Sets links down and deletes them: only ever in the namespaces of the harness.
    if (!SimulatorProcess::inTestNamespace())
        QSKIP("changes links and sends broadcasts: runs only inside the test network namespaces");
    QVERIFY2(QFileInfo(qEnvironmentVariable("RANVO_CLI")).isExecutable(), "RANVO_CLI names no program");
}

void TestWatchOutage::devicesGoAndComeBack_data()
{
    QTest::addColumn<QString>("outage");

    QTest::newRow("link down and up") << u"down"_s;
    QTest::newRow("address flushed and given back") << u"flush"_s;
    QTest::newRow("adapter deleted and created again") << u"delete"_s;
}

void TestWatchOutage::devicesGoAndComeBack()
{
    QFETCH(QString, outage);
    QVERIFY(SimulatorProcess::inTestNamespace());
    const QString card = programInterface();
    QVERIFY2(card.startsWith(u"rp"_s), qPrintable(card));
    const QString deviceNamespace = qEnvironmentVariable("RANVO_DEVICE_NETNS");
    const QString programAddress = qEnvironmentVariable("RANVO_PROGRAM_ADDRESS") + u"/24"_s;
    const QString deviceAddress = qEnvironmentVariable("RANVO_DEVICE_ADDRESS") + u"/24"_s;

    SimulatorProcess devices;
    QVERIFY2(devices.start(Devices), qPrintable(devices.errorString()));
    CompanionProcess watch;
    watch.start({u"discover"_s, u"--watch"_s, u"1"_s, u"--format"_s, u"csv"_s});
    QVERIFY2(watch.waitForLines(u"appeared,", 2, BackTimeoutMs), watch.output().constData());

    // Whatever happens below, the card is as the harness made it for the next row.
    const auto restore = [&] {
        if (outage == u"delete") {
            ip({u"link"_s, u"add"_s, card, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, deviceInterface(card),
                u"netns"_s, deviceNamespace});
            ip({u"-n"_s, deviceNamespace, u"address"_s, u"add"_s, deviceAddress, u"dev"_s, deviceInterface(card)});
            ip({u"-n"_s, deviceNamespace, u"link"_s, u"set"_s, deviceInterface(card), u"up"_s});
        }
        if (outage != u"down")
            ip({u"address"_s, u"add"_s, programAddress, u"dev"_s, card});
        ip({u"link"_s, u"set"_s, card, u"up"_s});
        ip({u"route"_s, u"replace"_s, u"default"_s, u"via"_s, qEnvironmentVariable("RANVO_DEVICE_ADDRESS"), u"dev"_s,
            card});
    };
    auto restoreOnFailure = qScopeGuard(restore);

    if (outage == u"down")
        QCOMPARE(ip({u"link"_s, u"set"_s, card, u"down"_s}), 0);
    else if (outage == u"flush")
        QCOMPARE(ip({u"address"_s, u"flush"_s, u"dev"_s, card}), 0);
    else
        QCOMPARE(ip({u"link"_s, u"delete"_s, card}), 0);

    QVERIFY2(watch.waitForLines(u"gone,", 2, GoneTimeoutMs), watch.output().constData());
    restoreOnFailure.dismiss();
    restore();
    QVERIFY2(watch.waitForLines(u"appeared,", 4, BackTimeoutMs), watch.output().constData());

    QVERIFY(watch.signal(SIGINT));
    const CompanionProcess::Result result = watch.finish();
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err.split(u'\n', Qt::SkipEmptyParts), (QStringList{Unusable, UsableAgain}));
    QCOMPARE(watch.countLines(u"appeared,"), 4);
    QCOMPARE(watch.countLines(u"gone,"), 2);
    // Heard again through the network that came back, they are judged by it: none
    // comes back unreachable, to change a moment later.
    const QStringList lines = QString::fromUtf8(watch.output()).split(u'\n', Qt::SkipEmptyParts);
    const auto firstGone =
        std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) { return line.startsWith(u"gone,"_s); });
    for (auto line = firstGone; line != lines.cend(); ++line) {
        if (line->startsWith(u"appeared,"_s))
            QVERIFY2(line->endsWith(u",true"_s), watch.output().constData());
    }
}

// A watch started before the network is there (a machine still booting) waits for
// it rather than ending.
void TestWatchOutage::startsWithoutNetwork()
{
    QVERIFY(SimulatorProcess::inTestNamespace());
    const QString card = programInterface();
    QVERIFY2(card.startsWith(u"rp"_s), qPrintable(card));
    SimulatorProcess devices;
    QVERIFY2(devices.start(Devices), qPrintable(devices.errorString()));

    CardDown down(card);
    QCOMPARE(down.exitCode(), 0);
    CompanionProcess watch;
    watch.start({u"discover"_s, u"--watch"_s, u"1"_s, u"--format"_s, u"csv"_s});
    QVERIFY2(watch.waitForLines(u"event,", 1, BackTimeoutMs), watch.output().constData());
    QVERIFY(watch.waitForError(Unusable, BackTimeoutMs));
    down.bringUp();
    QVERIFY2(watch.waitForLines(u"appeared,", 2, BackTimeoutMs), watch.output().constData());

    QVERIFY(watch.signal(SIGINT));
    const CompanionProcess::Result result = watch.finish();
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err.split(u'\n', Qt::SkipEmptyParts), (QStringList{Unusable, UsableAgain}));
    QCOMPARE(watch.countLines(u"gone,"), 0);
}

// Provisioning a rack goes on through an outage as a watch does: started before the
// network is there, it says so once, and once it is back verifies the device that
// already has its planned address. The plan's second device is never heard, so the
// run goes on until it is stopped.
void TestWatchOutage::provisionWaitsForTheNetwork()
{
    QVERIFY(SimulatorProcess::inTestNamespace());
    const QString card = programInterface();
    QVERIFY2(card.startsWith(u"rp"_s), qPrintable(card));
    SimulatorProcess devices;
    QVERIFY2(devices.start(Devices), qPrintable(devices.errorString()));
    const PlanFile plan("02:00:00:00:00:40,192.0.2.40\n02:00:00:00:00:99,192.0.2.99\n");
    QVERIFY(plan.isWritten());

    CardDown down(card);
    QCOMPARE(down.exitCode(), 0);
    CompanionProcess provision;
    provision.start({u"provision"_s, plan.path(), u"--format"_s, u"csv"_s});
    const QString unusable = u"ranvo-setup: the network is unusable, provisioning goes on: no network interface "
                             u"can send the broadcast (none is up with an IPv4 address)"_s;
    QVERIFY2(provision.waitForLines(u"event,", 1, BackTimeoutMs), provision.output().constData());
    QVERIFY(provision.waitForError(unusable, BackTimeoutMs));
    down.bringUp();
    QVERIFY2(provision.waitForLines(u"verified,", 1, BackTimeoutMs), provision.output().constData());

    QVERIFY(provision.signal(SIGINT));
    const CompanionProcess::Result result = provision.finish();
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 130);
    QCOMPARE(result.err.split(u'\n', Qt::SkipEmptyParts), (QStringList{unusable, UsableAgain}));
    QCOMPARE(provision.countLines(u"verified,"), 1);
}

// apply and assign started before the network is there wait for it, say so once and
// once that it is back, and then give every device its line.
void TestWatchOutage::planWaitsForTheNetwork_data()
{
    QTest::addColumn<QStringList>("arguments"); // PLAN is the plan file's path

    QTest::newRow("apply") << QStringList{u"apply"_s, u"PLAN"_s, u"--format"_s, u"csv"_s};
    QTest::newRow("assign") << QStringList{u"assign"_s,
                                           u"--first"_s,
                                           u"192.0.2.50"_s,
                                           u"02:00:00:00:00:40"_s,
                                           u"02:00:00:00:00:41"_s,
                                           u"02:00:00:00:00:99"_s,
                                           u"--format"_s,
                                           u"csv"_s};
}

void TestWatchOutage::planWaitsForTheNetwork()
{
    QFETCH(QStringList, arguments);
    QVERIFY(SimulatorProcess::inTestNamespace());
    const QString card = programInterface();
    QVERIFY2(card.startsWith(u"rp"_s), qPrintable(card));
    SimulatorProcess devices;
    QVERIFY2(devices.start(Devices), qPrintable(devices.errorString()));
    const PlanFile plan("02:00:00:00:00:40,192.0.2.50\n02:00:00:00:00:41,192.0.2.51\n02:00:00:00:00:99,192.0.2.52\n");
    QVERIFY(plan.isWritten());
    arguments.replaceInStrings(u"PLAN"_s, plan.path());

    CardDown down(card);
    QCOMPARE(down.exitCode(), 0);
    CompanionProcess command;
    command.start(arguments);
    const QString unusable = u"ranvo-setup: the network is unusable, waiting: no network interface can send the "
                             u"broadcast (none is up with an IPv4 address)"_s;
    QVERIFY(command.waitForError(unusable, BackTimeoutMs));
    down.bringUp();
    const CompanionProcess::Result result = command.finish();
    QVERIFY(result.finished);

    QCOMPARE(QString::fromUtf8(command.output()), u"mac,address,result\n"
                                                  u"02:00:00:00:00:40,192.0.2.50,acknowledged\n"
                                                  u"02:00:00:00:00:41,192.0.2.51,acknowledged\n"
                                                  u"02:00:00:00:00:99,192.0.2.52,no acknowledgement\n"_s);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(
        result.err.split(u'\n', Qt::SkipEmptyParts).mid(0, 3),
        (QStringList{unusable, UsableAgain, u"ranvo-setup: 1 of 3 devices did not acknowledge within one second."_s}));
    // Each device was sent its command once, after the network came back.
    QCOMPARE(devices.received().size(), 3);
}

// Without a network a command that would broadcast says what is wrong.
void TestWatchOutage::commandsSayNoInterfaceCanSend_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("discover") << QStringList{u"discover"_s};
    QTest::newRow("set-address") << QStringList{u"set-address"_s, u"02:00:00:00:00:40"_s, u"192.0.2.50"_s};
    QTest::newRow("factory-defaults") << QStringList{u"factory-defaults"_s, u"02:00:00:00:00:40"_s};
}

void TestWatchOutage::commandsSayNoInterfaceCanSend()
{
    QFETCH(QStringList, arguments);
    QVERIFY(SimulatorProcess::inTestNamespace());
    const QString card = programInterface();
    QVERIFY2(card.startsWith(u"rp"_s), qPrintable(card));

    const CardDown down(card);
    QCOMPARE(down.exitCode(), 0);
    CompanionProcess command;
    command.start(arguments);
    const CompanionProcess::Result result = command.finish();
    QVERIFY(result.finished);

    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.err,
             u"ranvo-setup: no network interface can send the broadcast (none is up with an IPv4 address)\n"_s);
    QCOMPARE(QString::fromUtf8(command.output()), QString());
}

QTEST_GUILESS_MAIN(TestWatchOutage)
#include "tst_watchoutage.moc"
