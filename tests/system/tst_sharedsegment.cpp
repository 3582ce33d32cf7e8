// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// A laptop whose wired and wireless cards sit on the same LAN: every request goes out
// through both cards, so each device hears it twice, from two addresses, and answers
// both. The window and ranvo-setup must still list each answer once and take each
// acknowledgement once.

#include "console/tform1.h"

#include "protocol/datagramendpoint.h"
#include "tests/support/companionprocess.h"
#include "tests/support/modalboxcatcher.h"
#include "tests/support/planfile.h"
#include "tests/support/simulatorprocess.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

// How long to wait for copies that must not be listed. They travel the same private
// segment as the originals, microseconds apart.
constexpr int QuietMs = 300;

const QString DevDevice = u"Dev,10.1.2.3,80,02:00:00:00:00:01"_s;
const QString TwoDevice = u"Two,10.1.2.4,8080,02:00:00:00:00:02"_s;
// Both devices are outside the test segment, so neither is reachable from here.
// Takes no command: whatever acknowledgement arrives while it is addressed is another's.
const QString DeafDevice = u"Deaf,10.1.2.5,80,02:00:00:00:00:03,never"_s;
const QString DefaultsSet = u"Factory Defaults Set Successfully"_s;
const QString DefaultsFailed =
    u"Failed to set Factory Defaults\nFactory Defaults must be set within 2 minutes of Ranvo powering up"_s;
const QString DevCsv = u"Dev,10.1.2.3,80,02:00:00:00:00:01,false,false"_s;

// One command of a script: ranvo-setup's arguments, and a plan when it is `apply`.
struct ScriptStep
{
    QStringList arguments;
    QByteArray plan;
};

// A script's commands, each run as soon as the one before has ended, as a shell
// loop runs them; what each printed and its exit code, a line each.
QStringList runScript(const QList<ScriptStep> &steps);
const QString TwoCsv = u"Two,10.1.2.4,8080,02:00:00:00:00:02,false,false"_s;

CompanionProcess::Result runCli(const QStringList &arguments, const QString &loggingRules = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!loggingRules.isEmpty())
        environment.insert(u"QT_LOGGING_RULES"_s, loggingRules);
    return CompanionProcess::run(arguments, environment);
}

QStringList runScript(const QList<ScriptStep> &steps)
{
    QStringList results;
    for (const ScriptStep &step : steps) {
        const PlanFile plan(step.plan);
        QStringList arguments = step.arguments;
        if (!step.plan.isEmpty()) {
            if (!plan.isWritten())
                return {u"cannot write the plan"_s};
            arguments << plan.path() << u"--format"_s << u"csv"_s;
        }
        const CompanionProcess::Result result = runCli(arguments);
        const QString out = result.out.trimmed().replace(u'\n', u" | "_s);
        results.append(arguments.constFirst() + u" exit "_s + QString::number(result.exitCode) + u": "_s + out);
    }
    return results;
}

QStringList simulatorArguments(const QStringList &devices)
{
    QStringList arguments;
    for (const QString &device : devices)
        arguments << u"--device"_s << device;
    return arguments;
}

// The device answers through the second card this much later than through the first.
QStringList laggingSecondCard(int lagMs)
{
    return {u"--lag"_s, qEnvironmentVariable("RANVO_SECOND_CARD_ADDRESS") + u',' + QString::number(lagMs)};
}

QStringList listedNames(const TForm1 &form)
{
    QStringList names;
    for (int row = 1; row < form.gridRowCount() && !form.cellText(row, DeviceGridModel::MacColumn).isEmpty(); ++row)
        names.append(form.cellText(row, DeviceGridModel::NameColumn));
    return names;
}

// Which of our addresses the devices heard the datagrams of this length from.
QStringList sendersOf(SimulatorProcess &devices, qsizetype length)
{
    QStringList senders;
    for (const SimulatorProcess::Received &datagram : devices.received()) {
        if (datagram.bytes.size() == length)
            senders.append(datagram.sender);
    }
    senders.sort();
    return senders;
}

QStringList bothCards()
{
    QStringList addresses{qEnvironmentVariable("RANVO_PROGRAM_ADDRESS"),
                          qEnvironmentVariable("RANVO_SECOND_CARD_ADDRESS")};
    addresses.sort();
    return addresses;
}

} // namespace

class TestSharedSegment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void discoverListsEachAnswerOnce_data();
    void discoverListsEachAnswerOnce();
    void factoryDefaultsIsAcknowledgedOnce();

    void cliDiscoverListsEachAnswerOnce_data();
    void cliDiscoverListsEachAnswerOnce();
    void cliCommandSucceedsOnce_data();
    void cliCommandSucceedsOnce();
    void traceTellsWhyTheCopyWasDropped();

    void lateCopyIsNotTheNextDevicesAcknowledgement_data();
    void lateCopyIsNotTheNextDevicesAcknowledgement();
    void cliLateCopyIsNotTheNextDevicesAcknowledgement_data();
    void cliLateCopyIsNotTheNextDevicesAcknowledgement();
    void cliBackToBackRunsTakeOnlyTheirOwnAcknowledgements_data();
    void cliBackToBackRunsTakeOnlyTheirOwnAcknowledgements();
};

void TestSharedSegment::initTestCase()
{
    if (!SimulatorProcess::inTestNamespace() || qEnvironmentVariableIsEmpty("RANVO_SECOND_CARD_ADDRESS"))
        QSKIP("needs the test network with two cards on one segment (run-in-netns.sh --bridged)");
    QVERIFY2(QFileInfo(qEnvironmentVariable("RANVO_CLI")).isExecutable(), "RANVO_CLI names no program");
}

void TestSharedSegment::discoverListsEachAnswerOnce_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("csv");

    QTest::newRow("two devices") << QStringList{DevDevice, TwoDevice} << QStringList{u"Dev"_s, u"Two"_s}
                                 << QStringList{DevCsv, TwoCsv};
    // The simulator plays one device twice: it answers every request twice.
    QTest::newRow("a device that answers twice")
        << QStringList{DevDevice, DevDevice, TwoDevice} << QStringList{u"Dev"_s, u"Dev"_s, u"Two"_s}
        << QStringList{DevCsv, DevCsv, TwoCsv};
}

void TestSharedSegment::discoverListsEachAnswerOnce()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, names);

    SimulatorProcess simulator;
    QVERIFY2(simulator.start(simulatorArguments(devices)), qPrintable(simulator.errorString()));
    TForm1 form;
    form.show();
    const auto *endpoint = form.findChild<DatagramEndpoint *>(u"UDP"_s);
    QVERIFY(endpoint);

    QTest::mouseClick(form.findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);

    // The request reached the devices through both cards, and every answer came back
    // twice; the second of each was dropped.
    QVERIFY(simulator.waitForReceived(2));
    QCOMPARE(sendersOf(simulator, 7), bothCards());
    QTRY_COMPARE(listedNames(form).size(), names.size());
    QTest::qWait(QuietMs);
    QCOMPARE(listedNames(form), names);
    QCOMPARE(endpoint->statistics().droppedEchoes, quint64(names.size()));
}

void TestSharedSegment::factoryDefaultsIsAcknowledgedOnce()
{
    SimulatorProcess simulator;
    QVERIFY2(simulator.start(simulatorArguments({DevDevice, TwoDevice})), qPrintable(simulator.errorString()));
    TForm1 form;
    form.show();
    const auto *endpoint = form.findChild<DatagramEndpoint *>(u"UDP"_s);
    QVERIFY(endpoint);
    QTest::mouseClick(form.findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    QTRY_COMPARE(listedNames(form), (QStringList{u"Dev"_s, u"Two"_s}));
    QTRY_COMPARE(endpoint->statistics().droppedEchoes, quint64(2));

    ModalBoxCatcher boxes;
    form.selectRow(1);
    const quint64 echoesBefore = endpoint->statistics().droppedEchoes;
    QTest::mouseClick(form.findChild<QPushButton *>(u"Button2"_s), Qt::LeftButton);

    // The device took the command from both cards and acknowledged both.
    QVERIFY(simulator.waitForReceived(4));
    QCOMPARE(sendersOf(simulator, 12), bothCards());
    QTRY_COMPARE(boxes.count(), 1);
    // A second acknowledgement would follow as soon as the first box is closed.
    QTest::qWait(QuietMs);
    QCOMPARE(boxes.texts(), QStringList{u"Factory Defaults Set Successfully"_s});
    QCOMPARE(form.cellText(1, DeviceGridModel::NameColumn), u"* Dev"_s);
    QCOMPARE(form.cellText(2, DeviceGridModel::NameColumn), u"Two"_s);
    QCOMPARE(endpoint->statistics().droppedEchoes, echoesBefore + 1);
}

void TestSharedSegment::cliDiscoverListsEachAnswerOnce_data()
{
    discoverListsEachAnswerOnce_data();
}

void TestSharedSegment::cliDiscoverListsEachAnswerOnce()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, csv);

    SimulatorProcess simulator;
    QVERIFY2(simulator.start(simulatorArguments(devices)), qPrintable(simulator.errorString()));

    // Every answer and its copy are in well within the wait.
    const CompanionProcess::Result result = runCli({u"discover"_s, u"--format"_s, u"csv"_s, u"--wait"_s, u"1000"_s});

    QVERIFY(result.finished);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    // The companion repeats its request for lossy segments and lists a device once
    // however often it answers, so a device that answers twice is one line here.
    csv.removeDuplicates();
    QCOMPARE(result.out, u"name,address,port,mac,conflict,reachable\n"_s + csv.join(u'\n') + u'\n');
    // Every request went out through both cards.
    const QStringList senders = sendersOf(simulator, 7);
    QVERIFY2(senders.size() > 2 && senders.size() % 2 == 0, qPrintable(senders.join(u' ')));
    const QStringList cards = bothCards();
    QCOMPARE(QSet<QString>(senders.cbegin(), senders.cend()), QSet<QString>(cards.cbegin(), cards.cend()));
}

void TestSharedSegment::cliCommandSucceedsOnce_data()
{
    const QString PowerCycleLine = u"This Ranvo needs to be power cycled for the change to take effect.\n"_s;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("out");

    QTest::newRow("factory-defaults") << QStringList{u"factory-defaults"_s, u"02:00:00:00:00:01"_s}
                                      << QByteArray("1b464143541b"
                                                    "020000000001")
                                      << u"Factory Defaults Set Successfully\n"_s + PowerCycleLine;
    QTest::newRow("set-address") << QStringList{u"set-address"_s, u"02:00:00:00:00:02"_s, u"10.9.8.7"_s}
                                 << QByteArray("1b495020201b"
                                               "020000000002"
                                               "0a090807")
                                 << u"IP Address has been changed successfully\n"_s + PowerCycleLine;
}

void TestSharedSegment::cliCommandSucceedsOnce()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, wire);
    QFETCH(QString, out);

    SimulatorProcess simulator;
    QVERIFY2(simulator.start(simulatorArguments({DevDevice, TwoDevice})), qPrintable(simulator.errorString()));

    const CompanionProcess::Result result = runCli(arguments);

    QVERIFY(result.finished);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, out);
    QVERIFY(simulator.waitForReceived(2));
    const QByteArray command = QByteArray::fromHex(wire);
    QCOMPARE(sendersOf(simulator, command.size()), bothCards());
    for (const SimulatorProcess::Received &datagram : simulator.received())
        QCOMPARE(datagram.bytes.toHex(), command.toHex());
}

// The trace of a discovery names the copy it dropped, with where it came in.
void TestSharedSegment::traceTellsWhyTheCopyWasDropped()
{
    SimulatorProcess simulator;
    QVERIFY2(simulator.start(simulatorArguments({DevDevice})), qPrintable(simulator.errorString()));

    const CompanionProcess::Result result =
        runCli({u"discover"_s, u"--format"_s, u"csv"_s, u"--wait"_s, u"1000"_s}, u"ranvo.datagram.debug=true"_s);

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, u"name,address,port,mac,conflict,reachable\n"_s + DevCsv + u'\n');
    const QString device = qEnvironmentVariable("RANVO_DEVICE_ADDRESS") + u":9100"_s;
    const QStringList lines = result.err.split(u'\n', Qt::SkipEmptyParts);
    QStringList received;
    QStringList dropped;
    for (const QString &line : lines) {
        if (line.startsWith(u"ranvo.datagram: received 34 bytes from "_s + device))
            received.append(line);
        if (line.startsWith(u"ranvo.datagram: dropped those 34 bytes from "_s + device))
            dropped.append(line);
    }
    // Each of the repeated requests is answered through both cards, and each copy dropped.
    QVERIFY2(!dropped.isEmpty(), qPrintable(result.err));
    QCOMPARE(received.size(), 2 * dropped.size());
    // The copy is the one sent to the other card's address.
    const QString otherCard = received[1].section(u' ', 7, 7);
    QVERIFY2(bothCards().contains(otherCard) && received[0].section(u' ', 7, 7) != otherCard,
             qPrintable(received.join(u'\n')));
    QVERIFY2(dropped[0].contains(u" to "_s + otherCard + u" on "_s), qPrintable(dropped[0]));
    QVERIFY2(dropped[0].contains(u"the same datagram from the same sender came in through another"_s),
             qPrintable(dropped[0]));
}

// The copy of an acknowledgement through the slower card comes in after the next
// command has left, while the window waits for a device that takes no command.
void TestSharedSegment::lateCopyIsNotTheNextDevicesAcknowledgement_data()
{
    QTest::addColumn<int>("lagMs");

    for (int lagMs : {0, 5, 200, 900})
        QTest::newRow(qPrintable(u"%1 ms"_s.arg(lagMs))) << lagMs;
}

void TestSharedSegment::lateCopyIsNotTheNextDevicesAcknowledgement()
{
    QFETCH(int, lagMs);

    SimulatorProcess simulator;
    QVERIFY2(simulator.start(simulatorArguments({DevDevice, DeafDevice}) + laggingSecondCard(lagMs)),
             qPrintable(simulator.errorString()));
    TForm1 form;
    form.show();
    QTest::mouseClick(form.findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    QTRY_COMPARE(listedNames(form), (QStringList{u"Dev"_s, u"Deaf"_s}));

    ModalBoxCatcher boxes;
    form.selectRow(1);
    QTest::mouseClick(form.findChild<QPushButton *>(u"Button2"_s), Qt::LeftButton);
    QTRY_COMPARE(boxes.count(), 1);
    form.selectRow(2);
    QTest::mouseClick(form.findChild<QPushButton *>(u"Button2"_s), Qt::LeftButton);

    // The deaf device's second runs out; nothing else may come in its place.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 2, 5000);
    QTest::qWait(QuietMs);
    QCOMPARE(boxes.texts(), (QStringList{DefaultsSet, DefaultsFailed}));
    QCOMPARE(form.cellText(1, DeviceGridModel::NameColumn), u"* Dev"_s);
    QCOMPARE(form.cellText(2, DeviceGridModel::NameColumn), u"Deaf"_s);
    QCOMPARE(listedNames(form), (QStringList{u"* Dev"_s, u"Deaf"_s}));
}

// Up to the late span: a copy that lags by that much must not reach the devices sent
// theirs after this one.
void TestSharedSegment::cliLateCopyIsNotTheNextDevicesAcknowledgement_data()
{
    lateCopyIsNotTheNextDevicesAcknowledgement_data();
    for (int lagMs : {1200, 1800, 2000})
        QTest::newRow(qPrintable(u"%1 ms"_s.arg(lagMs))) << lagMs;
}

// apply sends the next device its address as soon as the first acknowledgement is in.
void TestSharedSegment::cliLateCopyIsNotTheNextDevicesAcknowledgement()
{
    QFETCH(int, lagMs);

    SimulatorProcess simulator;
    QVERIFY2(simulator.start(simulatorArguments({DevDevice}) + laggingSecondCard(lagMs)),
             qPrintable(simulator.errorString()));
    const PlanFile plan("02:00:00:00:00:01,10.1.2.30\n02:00:00:00:00:09,10.1.2.31\n02:00:00:00:00:0A,10.1.2.32\n");
    QVERIFY(plan.isWritten());

    const CompanionProcess::Result result = runCli({u"apply"_s, plan.path(), u"--format"_s, u"csv"_s});

    QVERIFY(result.finished);
    QCOMPARE(result.out, u"mac,address,result\n"
                         u"02:00:00:00:00:01,10.1.2.30,acknowledged\n"
                         u"02:00:00:00:00:09,10.1.2.31,no acknowledgement\n"
                         u"02:00:00:00:00:0A,10.1.2.32,no acknowledgement\n"_s);
    QCOMPARE(result.exitCode, 1);
    // Every command went out through both cards.
    QVERIFY(simulator.waitForReceived(6));
    QCOMPARE(sendersOf(simulator, 16).size(), 6);
}

// A script runs one command after another, each a run of its own; the copy of the
// last acknowledgement of one run, through the slower card, may come in after the
// next run has started. The devices all answer from one sender, as devices behind
// a bridge or an access point may appear: nothing but the time tells the copy of
// one device's acknowledgement from another device's. Devices 2 take nothing.
void TestSharedSegment::cliBackToBackRunsTakeOnlyTheirOwnAcknowledgements_data()
{
    QTest::addColumn<int>("lagMs");
    QTest::addColumn<QList<ScriptStep>>("script");
    QTest::addColumn<QStringList>("results");

    const QString one = u"02:00:00:00:00:01"_s;
    const QString two = u"02:00:00:00:00:02"_s;
    const QString three = u"02:00:00:00:00:03"_s;
    const QString changed =
        u"IP Address has been changed successfully | This Ranvo needs to be power cycled for the change to take effect."_s;
    const QString defaultsSet =
        u"Factory Defaults Set Successfully | This Ranvo needs to be power cycled for the change to take effect."_s;

    const QList<ScriptStep> setAddressLoop{{{u"set-address"_s, one, u"10.1.2.31"_s}, {}},
                                           {{u"set-address"_s, two, u"10.1.2.32"_s}, {}},
                                           {{u"set-address"_s, three, u"10.1.2.33"_s}, {}}};
    const QStringList setAddressResults{u"set-address exit 0: "_s + changed, u"set-address exit 1: "_s,
                                        u"set-address exit 0: "_s + changed};
    const QList<ScriptStep> applyAfterSetAddress{
        {{u"set-address"_s, one, u"10.1.2.31"_s}, {}},
        {{u"apply"_s}, (two + u",10.1.2.32\n"_s + three + u",10.1.2.33\n"_s).toLatin1()}};
    const QStringList applyResults{u"set-address exit 0: "_s + changed, u"apply exit 1: mac,address,result | "_s + two
                                                                            + u",10.1.2.32,no acknowledgement | "_s
                                                                            + three + u",10.1.2.33,acknowledged"_s};
    const QList<ScriptStep> factoryDefaultsLoop{
        {{u"factory-defaults"_s, one}, {}}, {{u"factory-defaults"_s, two}, {}}, {{u"factory-defaults"_s, three}, {}}};
    const QStringList factoryDefaultsResults{u"factory-defaults exit 0: "_s + defaultsSet,
                                             u"factory-defaults exit 1: "_s,
                                             u"factory-defaults exit 0: "_s + defaultsSet};

    for (int lagMs : {0, 5, 200, 900, 1200, 1800, 2000}) {
        QTest::addRow("set-address loop, %d ms", lagMs) << lagMs << setAddressLoop << setAddressResults;
        QTest::addRow("apply after set-address, %d ms", lagMs) << lagMs << applyAfterSetAddress << applyResults;
        QTest::addRow("factory-defaults loop, %d ms", lagMs) << lagMs << factoryDefaultsLoop << factoryDefaultsResults;
    }
}

void TestSharedSegment::cliBackToBackRunsTakeOnlyTheirOwnAcknowledgements()
{
    QFETCH(int, lagMs);
    QFETCH(QList<ScriptStep>, script);
    QFETCH(QStringList, results);

    SimulatorProcess simulator;
    QVERIFY2(simulator.start(simulatorArguments({u"One,10.1.2.11,80,02:00:00:00:00:01"_s,
                                                 u"Two,10.1.2.12,80,02:00:00:00:00:02,never"_s,
                                                 u"Three,10.1.2.13,80,02:00:00:00:00:03"_s})
                             + laggingSecondCard(lagMs)),
             qPrintable(simulator.errorString()));

    QCOMPARE(runScript(script), results);
}

QTEST_MAIN(TestSharedSegment)
#include "tst_sharedsegment.moc"
