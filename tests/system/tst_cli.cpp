// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// ranvo-setup, the command-line program, run as a user runs it against simulated
// devices on a private segment: what it prints, what it puts on the wire, and the
// exit code a script sees.

#include "tests/support/companionprocess.h"
#include "tests/support/planfile.h"
#include "tests/support/simulatorprocess.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// In the simulator's order. The second name carries the bytes a hostile device
// would use to drive a terminal (ESC, a C1 CSI, CR LF); the first one is repeated,
// as a device heard twice is.
const QString QuotedName = u"Lab, \"East\""_s;
const QString ControlName = u"Caf\u00e9\u001b[31m\u009b\r\n"_s;
const QStringList Devices{
    u"--device"_s, QuotedName + u",10.1.2.3,8080,0A:0B:0C:0D:0E:0F"_s,
    u"--device"_s, ControlName + u",192.0.2.77,80,02:00:00:00:00:01,never"_s,
    u"--device"_s, QuotedName + u",10.1.2.3,8080,0A:0B:0C:0D:0E:0F"_s,
    u"--device"_s, u"Slow,10.1.2.5,443,02:00:00:00:00:05,300ms"_s,
};

const QByteArray DiscoveryRequest = QByteArray::fromHex("1b48454c4c4f1b");
const QString NoAcknowledgement = u"ranvo-setup: No acknowledgement from the device within one second."_s;

QString firstLine(const QString &text)
{
    return text.section(u'\n', 0, 0);
}

QString programAddress()
{
    return qEnvironmentVariable("RANVO_PROGRAM_ADDRESS");
}

// No control character of a device may reach the terminal raw: only the line feeds
// that end lines.
bool hasRawControls(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u != u'\n' && (u < 0x20 || (u >= 0x7F && u <= 0x9F));
    });
}

QByteArray setAddressCommand(const QByteArray &macHex, const QByteArray &addressHex)
{
    return QByteArray::fromHex("1b495020201b" + macHex + addressHex);
}

// Where the companion's standard output or standard error goes: the test's pipe, a
// full disk, a descriptor the caller closed (`>&-`), or a pipe whose reader has
// gone (`| head -1` after its line).
enum class Sink { Read, Full, Closed, ReaderGone };

// In the child, before the companion starts: only calls a forked child may make.
void sendTo(Sink sink, int descriptor)
{
    switch (sink) {
    case Sink::Read:
        return;
    case Sink::Full: {
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, descriptor);
        ::close(full);
        return;
    }
    case Sink::Closed:
        ::close(descriptor);
        return;
    case Sink::ReaderGone: {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::close(ends[0]);
            ::dup2(ends[1], descriptor);
            ::close(ends[1]);
        }
        return;
    }
    }
}

} // namespace

Q_DECLARE_METATYPE(Sink)

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void discover_data();
    void discover();
    void discoverMakesUpForALostRequest();
    void commands_data();
    void commands();
    void onlyTheAwaitedAcknowledgementCounts_data();
    void onlyTheAwaitedAcknowledgementCounts();
    void acknowledgementsComeFromTheDevicesPort_data();
    void acknowledgementsComeFromTheDevicesPort();
    void rejectsInput_data();
    void rejectsInput();
    void helpAndVersion_data();
    void helpAndVersion();
    void portInUse_data();
    void portInUse();
    void verboseWinsOverTheEnvironment_data();
    void verboseWinsOverTheEnvironment();
    void hearsTheSecondSegment();
    void marksAddresses_data();
    void marksAddresses();
    void verboseKeepsOutputClean();
    void applyPlan_data();
    void applyPlan();
    void secondAcknowledgementIsNoOthers_data();
    void secondAcknowledgementIsNoOthers();
    void lateAcknowledgementIsNoOthers_data();
    void lateAcknowledgementIsNoOthers();
    void assignAddresses();
    void refusesPlan_data();
    void refusesPlan();
    void dryRunSendsNothing_data();
    void dryRunSendsNothing();
    void planFromStandardInput_data();
    void planFromStandardInput();
    void watchReportsComingAndGoing();
    void watchEndsOnSignal_data();
    void watchEndsOnSignal();
    void watchMarksEveryDeviceOfAClash();
    void interruptedRunAccountsForEveryDevice_data();
    void interruptedRunAccountsForEveryDevice();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();

private:
    void verifyNothingSent();

    std::unique_ptr<SimulatorProcess> m_devices;
};

void TestCli::initTestCase()
{
    if (!SimulatorProcess::inTestNamespace())
        QSKIP("sends broadcasts: runs only inside the test network namespaces");
    QVERIFY2(QFileInfo(qEnvironmentVariable("RANVO_CLI")).isExecutable(), "RANVO_CLI names no program");
}

void TestCli::init()
{
    m_devices = std::make_unique<SimulatorProcess>();
    QVERIFY2(m_devices->start(Devices), qPrintable(m_devices->errorString()));
}

void TestCli::cleanup()
{
    m_devices.reset();
}

// Runs a harmless discovery and checks that its request is the first and only thing
// the devices heard: anything an earlier run sent would have come before it.
void TestCli::verifyNothingSent()
{
    const CompanionProcess::Result probe = CompanionProcess::run({u"discover"_s, u"--wait"_s, u"0"_s});
    QVERIFY(probe.finished);
    QCOMPARE(probe.exitCode, 0);
    QVERIFY(m_devices->waitForReceived(1));
    QCOMPARE(m_devices->received().size(), 1);
    QCOMPARE(m_devices->received().constFirst().bytes, DiscoveryRequest);
}

void TestCli::discover_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");

    // Default wait and format. Control characters show escaped, so the row stays one
    // line and the columns stay aligned; notes only where there is something to say.
    QTest::newRow("table")
        << QStringList{}
        << u"Name                      IP Address     Mac Address        Notes\n"
           u"Lab, \"East\"               10.1.2.3:8080  0A:0B:0C:0D:0E:0F  Not in this computer's networks\n"
           u"Caf\u00e9\\x1b[31m\\x9b\\x0d\\x0a  192.0.2.77:80  02:00:00:00:00:01\n"
           u"Slow                      10.1.2.5:443   02:00:00:00:00:05  Not in this computer's networks\n"_s;
    // A device heard twice is one device, listed once: its address is no conflict.
    QTest::newRow("csv") << QStringList{u"--format"_s, u"csv"_s, u"--wait"_s, u"1500"_s}
                         << u"name,address,port,mac,conflict,reachable\n"
                            u"\"Lab, \"\"East\"\"\",10.1.2.3,8080,0A:0B:0C:0D:0E:0F,false,false\n"
                            u"Caf\u00e9\\x1b[31m\\x9b\\x0d\\x0a,192.0.2.77,80,02:00:00:00:00:01,false,true\n"
                            u"Slow,10.1.2.5,443,02:00:00:00:00:05,false,false\n"_s;
    // Compared as parsed JSON: a port given as a string would not be equal.
    QTest::newRow("json")
        << QStringList{u"--format"_s, u"json"_s}
        << uR"([{"name": "Lab, \"East\"", "address": "10.1.2.3", "port": 8080, "mac": "0A:0B:0C:0D:0E:0F", "conflict": false, "reachable": false},
                                 {"name": "Caf\u00e9\u001b[31m\u009b\r\n", "address": "192.0.2.77", "port": 80, "mac": "02:00:00:00:00:01", "conflict": false, "reachable": true},
                                 {"name": "Slow", "address": "10.1.2.5", "port": 443, "mac": "02:00:00:00:00:05", "conflict": false, "reachable": false}])"_s;
}

void TestCli::discover()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);

    const CompanionProcess::Result result = CompanionProcess::run(QStringList{u"discover"_s} + options);

    QVERIFY(result.finished);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(!hasRawControls(result.out), qPrintable(result.out));
    if (QByteArrayView(QTest::currentDataTag()) == "json") {
        QJsonParseError error;
        const QJsonDocument printed = QJsonDocument::fromJson(result.out.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + u'\n' + result.out));
        QCOMPARE(printed, QJsonDocument::fromJson(expected.toUtf8()));
    } else {
        QCOMPARE(result.out, expected);
    }
    // The request several times over the wait, as a lossy segment needs.
    QVERIFY(m_devices->waitForReceived(5));
    const QList<SimulatorProcess::Received> heard(5, {programAddress(), 9100, DiscoveryRequest});
    QCOMPARE(m_devices->received(), heard);
}

// On a segment that loses datagrams the next request makes up for a lost one: with
// this seed the device misses the first request and hears the second.
void TestCli::discoverMakesUpForALostRequest()
{
    if (!SimulatorProcess::hasSegment(2))
        QSKIP("needs run-in-netns.sh --links 2");
    SimulatorProcess lossy;
    QVERIFY2(lossy.start({u"--device"_s, u"Far,198.51.100.2,80,02:00:00:00:02:02"_s, u"--loss"_s, u"50"_s,
                          u"--loss-seed"_s, u"1"_s},
                         2),
             qPrintable(lossy.errorString()));

    const CompanionProcess::Result result = CompanionProcess::run({u"discover"_s, u"--format"_s, u"csv"_s});

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out.count(u"Far,198.51.100.2,80,02:00:00:00:02:02,false,true\n"_s), 1);
    QCOMPARE(lossy.lines().value(0), QByteArray("lost in 02:00:00:00:02:02"));
}

void TestCli::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("errFirstLine");

    const QString powerCycle = u"This Ranvo needs to be power cycled for the change to take effect.\n"_s;
    const QString factoryDone = u"Factory Defaults Set Successfully\n"_s + powerCycle;
    const QString addressDone = u"IP Address has been changed successfully\n"_s + powerCycle;

    QTest::newRow("factory defaults, lower-case MAC") << QStringList{u"factory-defaults"_s, u"0a:0b:0c:0d:0e:0f"_s}
                                                      << QByteArray("1b464143541b"
                                                                    "0a0b0c0d0e0f")
                                                      << 0 << factoryDone << QString();
    QTest::newRow("factory defaults, no acknowledgement") << QStringList{u"factory-defaults"_s, u"02-00-00-00-00-01"_s}
                                                          << QByteArray("1b464143541b"
                                                                        "020000000001")
                                                          << 1 << QString() << NoAcknowledgement;
    QTest::newRow("set address, acknowledged late")
        << QStringList{u"set-address"_s, u"02:00:00:00:00:05"_s, u"10.9.8.7"_s}
        << QByteArray("1b495020201b"
                      "020000000005"
                      "0a090807")
        << 0 << addressDone << QString();
    QTest::newRow("set address, highest usable address")
        << QStringList{u"set-address"_s, u"0A-0B-0C-0D-0E-0F"_s, u"223.255.255.255"_s}
        << QByteArray("1b495020201b"
                      "0a0b0c0d0e0f"
                      "dfffffff")
        << 0 << addressDone << QString();
    QTest::newRow("set address, no acknowledgement")
        << QStringList{u"set-address"_s, u"02:00:00:00:00:01"_s, u"1.0.0.1"_s}
        << QByteArray("1b495020201b"
                      "020000000001"
                      "01000001")
        << 1 << QString() << NoAcknowledgement;
}

void TestCli::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, wire);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, errFirstLine);

    const CompanionProcess::Result result = CompanionProcess::run(arguments);

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, out);
    QCOMPARE(firstLine(result.err), errFirstLine);
    QVERIFY(m_devices->waitForReceived(1));
    const QList<SimulatorProcess::Received> heard{{programAddress(), 9100, QByteArray::fromHex(wire)}};
    QCOMPARE(m_devices->received(), heard);
}

void TestCli::onlyTheAwaitedAcknowledgementCounts_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("set-address acknowledgement") << QByteArray("49502020") << 0;
    QTest::newRow("factory-defaults acknowledgement") << QByteArray("46414354") << 1;
    QTest::newRow("NULs in place of the blanks") << QByteArray("49500000") << 1;
}

void TestCli::onlyTheAwaitedAcknowledgementCounts()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, exitCode);
    CompanionProcess cli;

    // The silent device never answers; the reply is sent by hand while the program waits.
    cli.start({u"set-address"_s, u"02:00:00:00:00:01"_s, u"10.9.8.7"_s});
    QVERIFY(m_devices->waitForReceived(1));
    QVERIFY(m_devices->command(u"send "_s + programAddress() + u":9100 "_s + QString::fromLatin1(reply)));

    const CompanionProcess::Result result = cli.finish();
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
}

// Devices answer from port 9100. A program on another port that sends what looks
// like an acknowledgement, all the time, acknowledges nothing: no device has these MACs.
void TestCli::acknowledgementsComeFromTheDevicesPort_data()
{
    QTest::addColumn<QStringList>("arguments"); // PLAN is the plan file's path
    QTest::addColumn<QString>("out");
    QTest::addColumn<QByteArray>("acknowledgement");

    QTest::newRow("set-address") << QStringList{u"set-address"_s, u"02:00:00:00:00:09"_s, u"10.9.8.7"_s} << QString()
                                 << QByteArray("IP  ");
    QTest::newRow("factory-defaults") << QStringList{u"factory-defaults"_s, u"02:00:00:00:00:09"_s} << QString()
                                      << QByteArray("FACT");
    QTest::newRow("apply") << QStringList{u"apply"_s, u"PLAN"_s, u"--format"_s, u"csv"_s}
                           << u"mac,address,result\n02:00:00:00:00:09,10.1.2.31,no acknowledgement\n"
                              u"02:00:00:00:00:08,10.1.2.32,no acknowledgement\n"_s
                           << QByteArray("IP  ");
}

void TestCli::acknowledgementsComeFromTheDevicesPort()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    QFETCH(QByteArray, acknowledgement);
    const PlanFile plan("02:00:00:00:00:09,10.1.2.31\n02:00:00:00:00:08,10.1.2.32\n");
    QVERIFY(plan.isWritten());
    arguments.replaceInStrings(u"PLAN"_s, plan.path());
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(programAddress()), 4444));

    CompanionProcess cli;
    cli.start(arguments);
    while (!cli.waitForFinished(20))
        sender.writeDatagram(acknowledgement, QHostAddress(programAddress()), 9100);
    const CompanionProcess::Result result = cli.finish();

    QVERIFY(result.finished);
    QCOMPARE(result.out, out);
    QCOMPARE(result.exitCode, 1);
}

void TestCli::rejectsInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("errFirstLine");

    const QString goodMac = u"0A:0B:0C:0D:0E:0F"_s;
    const auto badMac = [](const QString &mac) -> QString {
        return u"ranvo-setup: invalid MAC address \""_s + mac
               + u"\": expected six hex pairs separated by ':' or '-', like 00:0A:FF:10:02:9C, three groups of four "
                 u"like 000A.FF10.029C, or 12 hex digits"_s;
    };
    const auto noSingleDevice = [](const QString &mac, const QString &why) -> QString {
        return u"ranvo-setup: MAC address \""_s + mac + u"\" names no single device: "_s + why;
    };
    const QString groupBit =
        u"its group bit is set (the lowest bit of the first byte), so it names a group of devices"_s;
    const auto badAddress = [](const QString &address) -> QString {
        return u"ranvo-setup: invalid IP address \""_s + address
               + u"\": expected four numbers from 0 to 255 separated by dots, like 192.168.1.20"_s;
    };
    const auto refusedAddress = [](const QString &address, const QString &why) -> QString {
        return u"ranvo-setup: invalid IP address \""_s + address + u"\": no device can use it; "_s + why;
    };
    const QString thisNetwork = u"0.0.0.0/8 means \"this network\" and is no device's address"_s;
    const QString reserved = u"240.0.0.0/4 is reserved, and 255.255.255.255 is the broadcast address"_s;
    const QString edge = u"it is the network or broadcast address of one of this computer's networks"_s;

    for (const QString &mac : {u"0A:0B:0C:0D:0E"_s, u"0A:0B:0C:0D:0E:0F:10"_s, u"0A:0B-0C:0D:0E:0F"_s,
                               u"0A:0B:0C:0D:0E:0G"_s, u"A:B:C:D:E:F"_s, u"0A0B0C0D0E0"_s, u"0A0B.0C0D0E0F"_s}) {
        QTest::addRow("factory-defaults %s", qPrintable(mac)) << QStringList{u"factory-defaults"_s, mac} << badMac(mac);
    }
    // Every device of a group, or every device at all, would take the command.
    for (const auto &[mac, why] :
         {std::pair{u"ff:ff:ff:ff:ff:ff"_s, u"it is the broadcast MAC, which every device takes"_s},
          std::pair{u"00-00-00-00-00-00"_s, u"no device has the all-zero MAC"_s},
          std::pair{u"01:00:5e:00:00:01"_s, groupBit}, std::pair{u"0300.0000.0001"_s, groupBit}}) {
        QTest::addRow("factory-defaults %s", qPrintable(mac))
            << QStringList{u"factory-defaults"_s, mac} << noSingleDevice(mac, why);
        QTest::addRow("set-address %s", qPrintable(mac))
            << QStringList{u"set-address"_s, mac, u"10.1.2.3"_s} << noSingleDevice(mac, why);
    }
    QTest::newRow("assign, a group MAC")
        << QStringList{u"assign"_s, u"--first"_s, u"10.1.2.3"_s, goodMac, u"01:00:5E:00:00:01"_s}
        << u"ranvo-setup: MAC 2: MAC address \"01:00:5E:00:00:01\" names no single device: "_s + groupBit;
    QTest::newRow("set-address, bad MAC")
        << QStringList{u"set-address"_s, u"0A:0B:0C:0D:0E:0F "_s, u"10.1.2.3"_s} << badMac(u"0A:0B:0C:0D:0E:0F "_s);
    for (const QString &address :
         {u"10.1.2"_s, u"10.1.2.256"_s, u"10.01.2.3"_s, u"10.1.2.3 "_s, u"0x0A.1.2.3"_s, u"::1"_s}) {
        QTest::addRow("set-address %s", qPrintable(address))
            << QStringList{u"set-address"_s, goodMac, address} << badAddress(address);
    }
    // A device given one of these is lost until its factory defaults are set.
    for (const auto &[address, why] :
         {std::pair{u"0.0.0.0"_s, thisNetwork}, std::pair{u"0.1.2.3"_s, thisNetwork},
          std::pair{u"127.0.0.9"_s, u"127.0.0.0/8 is loopback, inside every computer"_s},
          std::pair{u"224.0.0.1"_s, u"224.0.0.0/4 is for multicast groups, not for a device"_s},
          std::pair{u"240.0.0.1"_s, reserved}, std::pair{u"255.0.0.1"_s, reserved}, std::pair{u"192.0.2.0"_s, edge},
          std::pair{u"192.0.2.255"_s, edge}}) {
        QTest::addRow("set-address %s", qPrintable(address))
            << QStringList{u"set-address"_s, goodMac, address} << refusedAddress(address, why);
    }
    // The device would clash with this computer.
    QTest::newRow("set-address of this computer") << QStringList{u"set-address"_s, goodMac, u"192.0.2.1"_s}
                                                  << u"ranvo-setup: 192.0.2.1 is an address of this computer"_s;

    QTest::newRow("no command") << QStringList{} << u"ranvo-setup: no command given"_s;
    QTest::newRow("unknown command")
        << QStringList{u"reboot"_s, goodMac}
        << u"ranvo-setup: unknown command \"reboot\": use discover, set-address, factory-defaults, apply, assign, provision or help"_s;
    QTest::newRow("mistyped command") << QStringList{u"discvoer"_s}
                                      << u"ranvo-setup: unknown command \"discvoer\"; did you mean \"discover\"?"_s;
    QTest::newRow("mistyped option") << QStringList{u"discover"_s, u"--wiat"_s, u"500"_s}
                                     << u"ranvo-setup: unknown option \"--wiat\"; did you mean \"--wait\"?"_s;
    QTest::newRow("shortened option") << QStringList{u"apply"_s, u"--dry"_s, u"plan.csv"_s}
                                      << u"ranvo-setup: unknown option \"--dry\"; did you mean \"--dry-run\"?"_s;
    QTest::newRow("option without its value")
        << QStringList{u"discover"_s, u"--wait"_s} << u"ranvo-setup: option \"--wait\" needs a value"_s;
    QTest::newRow("switch with a value") << QStringList{u"apply"_s, u"--dry-run=yes"_s, u"plan.csv"_s}
                                         << u"ranvo-setup: option \"--dry-run\" takes no value"_s;
    QTest::newRow("help for an unknown command")
        << QStringList{u"help"_s, u"reboot"_s}
        << u"ranvo-setup: unknown command \"reboot\": use discover, set-address, factory-defaults, apply, assign, provision or help"_s;
    QTest::newRow("Qt's --help-all is not ours")
        << QStringList{u"--help-all"_s} << u"ranvo-setup: unknown option \"--help-all\""_s;
    QTest::newRow("set-address without an address")
        << QStringList{u"set-address"_s, goodMac} << u"ranvo-setup: set-address takes a MAC and an address"_s;
    QTest::newRow("--format with a command") << QStringList{u"factory-defaults"_s, goodMac, u"--format"_s, u"csv"_s}
                                             << u"ranvo-setup: --format does not go with factory-defaults"_s;
    QTest::newRow("unknown format") << QStringList{u"discover"_s, u"--format"_s, u"xml"_s}
                                    << u"ranvo-setup: unknown format \"xml\": use table, csv or json"_s;
    // Unicode case folding takes the long s for an s, and the Kelvin sign for a k.
    QTest::newRow("format matched in ASCII case only")
        << QStringList{u"discover"_s, u"--format"_s, u"c\u017fv"_s}
        << u"ranvo-setup: unknown format \"c\u017fv\": use table, csv or json"_s;
    QTest::newRow("negative wait") << QStringList{u"discover"_s, u"--wait"_s, u"-1"_s}
                                   << u"ranvo-setup: --wait takes a number of milliseconds, not \"-1\""_s;
    QTest::newRow("unknown option") << QStringList{u"discover"_s, u"--all"_s}
                                    << u"ranvo-setup: unknown option \"--all\""_s;

    // Each option with a command it does not go with.
    QTest::newRow("--watch with set-address")
        << QStringList{u"set-address"_s, goodMac, u"10.1.2.3"_s, u"--watch"_s, u"5"_s}
        << u"ranvo-setup: --watch does not go with set-address"_s;
    QTest::newRow("--wait with apply") << QStringList{u"apply"_s, u"plan.csv"_s, u"--wait"_s, u"10"_s}
                                       << u"ranvo-setup: --wait does not go with apply"_s;
    QTest::newRow("--first with apply") << QStringList{u"apply"_s, u"plan.csv"_s, u"--first"_s, u"10.1.2.3"_s}
                                        << u"ranvo-setup: --first does not go with apply"_s;
    QTest::newRow("--dry-run with discover")
        << QStringList{u"discover"_s, u"--dry-run"_s} << u"ranvo-setup: --dry-run does not go with discover"_s;
    QTest::newRow("--dry-run with factory-defaults") << QStringList{u"factory-defaults"_s, goodMac, u"--dry-run"_s}
                                                     << u"ranvo-setup: --dry-run does not go with factory-defaults"_s;
    QTest::newRow("--wait with --watch") << QStringList{
        u"discover"_s, u"--watch"_s, u"5"_s, u"--wait"_s,
        u"10"_s} << u"ranvo-setup: --wait does not go with --watch: a watch listens all the time"_s;
    for (const QString &seconds : {u"0"_s, u"3601"_s, u"-1"_s, u"1.5"_s, u"ten"_s}) {
        QTest::addRow("--watch %s", qPrintable(seconds))
            << QStringList{u"discover"_s, u"--watch"_s, seconds}
            << u"ranvo-setup: --watch takes a number of seconds from 1 to 3600, not \""_s + seconds + u'"';
    }
    QTest::newRow("apply without a plan") << QStringList{u"apply"_s} << u"ranvo-setup: apply takes one plan file"_s;
    QTest::newRow("assign without --first")
        << QStringList{u"assign"_s, goodMac} << u"ranvo-setup: assign needs --first ADDRESS"_s;
    QTest::newRow("assign without a MAC")
        << QStringList{u"assign"_s, u"--first"_s, u"10.1.2.3"_s} << u"ranvo-setup: assign takes one MAC or more"_s;
    QTest::newRow("an escape in an unknown command")
        << QStringList{u"\u001b[2Jreboot"_s}
        << u"ranvo-setup: unknown command \"\\x1b[2Jreboot\": use discover, set-address, factory-defaults, apply, assign, provision or help"_s;
}

void TestCli::rejectsInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, errFirstLine);

    const CompanionProcess::Result result = CompanionProcess::run(arguments);

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QString());
    QCOMPARE(firstLine(result.err), errFirstLine);
    verifyNothingSent();
}

void TestCli::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("outParts"); // each in standard output
    QTest::addColumn<QString>("outFirstLine");

    const QString overview = u"Usage: ranvo-setup [OPTIONS] COMMAND [ARGUMENTS...]"_s;
    const QStringList overviewParts{u"\nCommands:\n"_s, u"\n  -V, --version "_s, u"ranvo-setup help COMMAND"_s};
    QTest::newRow("--help") << QStringList{u"--help"_s} << overviewParts << overview;
    QTest::newRow("-h") << QStringList{u"-h"_s} << overviewParts << overview;
    QTest::newRow("help") << QStringList{u"help"_s} << overviewParts << overview;
    const QString applyUsage = u"Usage: ranvo-setup apply PLAN [--format FORMAT] [--dry-run]"_s;
    const QStringList applyParts{u"\"mac,address\""_s, u"  --dry-run "_s};
    QTest::newRow("help apply") << QStringList{u"help"_s, u"apply"_s} << applyParts << applyUsage;
    QTest::newRow("apply --help") << QStringList{u"apply"_s, u"--help"_s} << applyParts << applyUsage;
    QTest::newRow("--help before the command")
        << QStringList{u"--help"_s, u"apply"_s, u"plan.csv"_s} << applyParts << applyUsage;
    QTest::newRow("discover --help") << QStringList{u"discover"_s, u"--help"_s}
                                     << QStringList{u"name,address,port,mac,conflict,reachable"_s}
                                     << u"Usage: ranvo-setup discover [--wait MS] [--format FORMAT]"_s;
    const QString version = u"ranvo-setup "_s + QString::fromLatin1(RANVO_SETUP_VERSION);
    QTest::newRow("--version") << QStringList{u"--version"_s} << QStringList{} << version;
    QTest::newRow("-V") << QStringList{u"-V"_s} << QStringList{} << version;
    QTest::newRow("-V with a command") << QStringList{u"-V"_s, u"discover"_s} << QStringList{} << version;
    // -v is --verbose: the command runs, and prints no version.
    QTest::newRow("-v discover") << QStringList{u"-v"_s, u"discover"_s, u"--wait"_s, u"0"_s, u"--format"_s, u"CSV"_s}
                                 << QStringList{} << u"name,address,port,mac,conflict,reachable"_s;
}

// Help and version go to standard output with exit code 0; none of them sends
// anything, and -v runs the command it comes with.
void TestCli::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, outParts);
    QFETCH(QString, outFirstLine);
    const bool runs = arguments.contains(u"-v"_s);

    const CompanionProcess::Result result = CompanionProcess::run(arguments);

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(firstLine(result.out), outFirstLine);
    for (const QString &part : outParts)
        QVERIFY2(result.out.contains(part), qPrintable(part + u"\nin\n"_s + result.out));
    if (runs) {
        QVERIFY2(result.err.contains(u"sent 7 bytes to 255.255.255.255:9100"_s), qPrintable(result.err));
        return;
    }
    QCOMPARE(result.err, QString());
    verifyNothingSent();
}

void TestCli::portInUse_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("discover") << QStringList{u"discover"_s};
    QTest::newRow("set-address") << QStringList{u"set-address"_s, u"0A:0B:0C:0D:0E:0F"_s, u"10.9.8.7"_s};
}

void TestCli::portInUse()
{
    QFETCH(QStringList, arguments);
    auto holder = std::make_unique<QUdpSocket>();
    // Offered for sharing: only a program that binds the port for itself is refused.
    QVERIFY(
        holder->bind(QHostAddress::AnyIPv4, 9100, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));

    const CompanionProcess::Result result = CompanionProcess::run(arguments);

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.out, QString());
    // The holder is named, found through the socket's inode as `ss -p` finds it.
    QCOMPARE(result.err, u"ranvo-setup: port 9100 is in use by tst_cli (pid "_s
                             + QString::number(QCoreApplication::applicationPid()) + u")\n"_s);
    holder.reset();
    verifyNothingSent();
}

void TestCli::verboseWinsOverTheEnvironment_data()
{
    QTest::addColumn<QString>("rules"); // QT_LOGGING_RULES

    QTest::newRow("no rules") << QString();
    QTest::newRow("every debug message off") << u"*.debug=false"_s;
    QTest::newRow("the trace off by name") << u"ranvo.datagram.debug=false"_s;
}

// The user asked for the trace on the command line; rules left in the environment,
// which Qt applies after the program's own, do not take it away.
void TestCli::verboseWinsOverTheEnvironment()
{
    QFETCH(QString, rules);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!rules.isEmpty())
        environment.insert(u"QT_LOGGING_RULES"_s, rules);

    const CompanionProcess::Result result =
        CompanionProcess::run({u"--verbose"_s, u"discover"_s, u"--wait"_s, u"0"_s}, environment);

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains(u"sent 7 bytes to 255.255.255.255:9100"_s), qPrintable(result.err));
}

// The harness's second segment, as a multi-interface test will use it: a device
// there reaches the program through the second link.
void TestCli::hearsTheSecondSegment()
{
    if (!SimulatorProcess::hasSegment(2))
        QSKIP("needs run-in-netns.sh --links 2");
    SimulatorProcess farDevice;
    QVERIFY2(farDevice.start({u"--device"_s, u"Far,198.51.100.2,80,02:00:00:00:02:02"_s}, 2),
             qPrintable(farDevice.errorString()));
    CompanionProcess cli;

    cli.start({u"discover"_s, u"--format"_s, u"csv"_s});
    // The request reaching the first segment shows the program is listening.
    QVERIFY(m_devices->waitForReceived(1));
    QVERIFY(farDevice.command(u"announce "_s + qEnvironmentVariable("RANVO_PROGRAM_ADDRESS_2") + u":9100"_s));

    const CompanionProcess::Result result = cli.finish();
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = result.out.split(u'\n');
    QVERIFY2(lines.contains(u"Far,198.51.100.2,80,02:00:00:00:02:02,false,true"_s), qPrintable(result.out));
}

void TestCli::marksAddresses_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");

    // 198.51.100.0/24 is this side's second link when the harness has made it.
    const bool secondLink = SimulatorProcess::hasSegment(2);
    const QString otherLinkNote = secondLink ? QString() : u"  Not in this computer's networks"_s;
    const QString otherLinkReachable = secondLink ? u"true"_s : u"false"_s;

    QTest::newRow("table")
        << QStringList{u"--wait"_s, u"1000"_s}
        << u"Name        IP Address       Mac Address        Notes\n"
           u"Rack-1      192.0.2.50:80    02:00:00:00:01:01  Address also used by another device\n"
           u"Rack-2      192.0.2.50:80    02:00:00:00:01:02  Address also used by another device\n"
           u"Me          192.0.2.1:80     02:00:00:00:01:03  Address also used by this computer\n"
           u"Far         10.9.9.9:80      02:00:00:00:01:04  Not in this computer's networks\n"
           u"Other link  198.51.100.9:80  02:00:00:00:01:05"_s
               + otherLinkNote
               + u"\n"
                 u"Edge        192.0.2.255:80   02:00:00:00:01:06  Network or broadcast address of this "
                 u"computer's network: no device's address\n"_s;
    QTest::newRow("csv") << QStringList{u"--wait"_s, u"1000"_s, u"--format"_s, u"csv"_s}
                         << u"name,address,port,mac,conflict,reachable\n"
                            u"Rack-1,192.0.2.50,80,02:00:00:00:01:01,true,true\n"
                            u"Rack-2,192.0.2.50,80,02:00:00:00:01:02,true,true\n"
                            u"Me,192.0.2.1,80,02:00:00:00:01:03,true,true\n"
                            u"Far,10.9.9.9,80,02:00:00:00:01:04,false,false\n"
                            u"Other link,198.51.100.9,80,02:00:00:00:01:05,false,"_s
                                + otherLinkReachable + u"\nEdge,192.0.2.255,80,02:00:00:00:01:06,false,false\n"_s;
    QTest::newRow("json")
        << QStringList{u"--wait"_s, u"1000"_s, u"--format"_s, u"json"_s}
        << uR"([{"name": "Rack-1", "address": "192.0.2.50", "port": 80, "mac": "02:00:00:00:01:01", "conflict": true, "reachable": true},
                                 {"name": "Rack-2", "address": "192.0.2.50", "port": 80, "mac": "02:00:00:00:01:02", "conflict": true, "reachable": true},
                                 {"name": "Me", "address": "192.0.2.1", "port": 80, "mac": "02:00:00:00:01:03", "conflict": true, "reachable": true},
                                 {"name": "Far", "address": "10.9.9.9", "port": 80, "mac": "02:00:00:00:01:04", "conflict": false, "reachable": false},
                                 {"name": "Other link", "address": "198.51.100.9", "port": 80, "mac": "02:00:00:00:01:05", "conflict": false, "reachable": )"_s
               + otherLinkReachable + uR"(},
                 {"name": "Edge", "address": "192.0.2.255", "port": 80, "mac": "02:00:00:00:01:06", "conflict": false, "reachable": false}])"_s;
}

// Two devices on one address, one on this computer's own address, one outside this
// computer's networks, one inside another of them, one on the broadcast address.
void TestCli::marksAddresses()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    QVERIFY2(
        m_devices->start({u"--device"_s, u"Rack-1,192.0.2.50,80,02:00:00:00:01:01"_s, u"--device"_s,
                          u"Rack-2,192.0.2.50,80,02:00:00:00:01:02"_s, u"--device"_s,
                          u"Me,192.0.2.1,80,02:00:00:00:01:03"_s, u"--device"_s, u"Far,10.9.9.9,80,02:00:00:00:01:04"_s,
                          u"--device"_s, u"Other link,198.51.100.9,80,02:00:00:00:01:05"_s, u"--device"_s,
                          u"Edge,192.0.2.255,80,02:00:00:00:01:06"_s}),
        qPrintable(m_devices->errorString()));

    const CompanionProcess::Result result = CompanionProcess::run(QStringList{u"discover"_s} + options);

    QVERIFY(result.finished);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    if (QByteArrayView(QTest::currentDataTag()) == "json")
        QCOMPARE(QJsonDocument::fromJson(result.out.toUtf8()), QJsonDocument::fromJson(expected.toUtf8()));
    else
        QCOMPARE(result.out, expected);
}

// The datagram trace goes to standard error only: what scripts read is the same.
void TestCli::verboseKeepsOutputClean()
{
    const QStringList discover{u"discover"_s, u"--format"_s, u"csv"_s, u"--wait"_s, u"1000"_s};
    const CompanionProcess::Result plain = CompanionProcess::run(discover);
    const CompanionProcess::Result verbose = CompanionProcess::run(QStringList{u"--verbose"_s} + discover);

    QVERIFY(plain.finished && verbose.finished);
    QCOMPARE(verbose.exitCode, 0);
    QCOMPARE(verbose.out, plain.out);
    QVERIFY(verbose.out.contains(u"Slow,10.1.2.5,443,02:00:00:00:00:05"_s));

    const CompanionProcess::Result command =
        CompanionProcess::run({u"set-address"_s, u"--verbose"_s, u"02:00:00:00:00:05"_s, u"10.9.8.7"_s});
    QVERIFY(command.finished);
    QCOMPARE(command.exitCode, 0);
    QCOMPARE(command.out, u"IP Address has been changed successfully\n"
                          u"This Ranvo needs to be power cycled for the change to take effect.\n"_s);
}

void TestCli::applyPlan_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    QTest::newRow("table") << u"table"_s
                           << u"Mac Address        IP Address       Result\n"
                              u"02:00:00:00:00:05  10.1.2.30        acknowledged\n"
                              u"02:00:00:00:00:01  10.1.2.31        no acknowledgement\n"
                              u"0A:0B:0C:0D:0E:0F  10.1.2.32        acknowledged\n"_s;
    QTest::newRow("csv") << u"csv"_s
                         << u"mac,address,result\n"
                            u"02:00:00:00:00:05,10.1.2.30,acknowledged\n"
                            u"02:00:00:00:00:01,10.1.2.31,no acknowledgement\n"
                            u"0A:0B:0C:0D:0E:0F,10.1.2.32,acknowledged\n"_s;
    QTest::newRow("json")
        << u"json"_s
        << u"{\"address\":\"10.1.2.30\",\"mac\":\"02:00:00:00:00:05\",\"result\":\"acknowledged\"}\n"
           u"{\"address\":\"10.1.2.31\",\"mac\":\"02:00:00:00:00:01\",\"result\":\"no acknowledgement\"}\n"
           u"{\"address\":\"10.1.2.32\",\"mac\":\"0A:0B:0C:0D:0E:0F\",\"result\":\"acknowledged\"}\n"_s;
}

// A late device, a silent one and a quick one: the silent one does not hold back
// the one after it, and the run says that not all acknowledged.
void TestCli::applyPlan()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // The quick device is listed twice by the simulator and so acknowledges twice;
    // last in the plan, its second acknowledgement cannot be taken for another's.
    const PlanFile plan("\xef\xbb\xbfMAC,Address\r\n"
                        "# rack 3, top to bottom\r\n"
                        "02:00:00:00:00:05,10.1.2.30   # answers after 300 ms\r\n"
                        "\r\n"
                        "02-00-00-00-00-01,\"10.1.2.31\"\r\n"
                        "0a:0b:0c:0d:0e:0f,10.1.2.32\r\n");
    QVERIFY(plan.isWritten());

    const CompanionProcess::Result result = CompanionProcess::run({u"apply"_s, plan.path(), u"--format"_s, format});

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, expected);
    QCOMPARE(firstLine(result.err), u"ranvo-setup: 1 of 3 devices did not acknowledge within one second."_s);
    QVERIFY(m_devices->waitForReceived(3));
    const QList<SimulatorProcess::Received> heard{
        {programAddress(), 9100, setAddressCommand("020000000005", "0a01021e")},
        {programAddress(), 9100, setAddressCommand("020000000001", "0a01021f")},
        {programAddress(), 9100, setAddressCommand("0a0b0c0d0e0f", "0a010220")},
    };
    QCOMPARE(m_devices->received(), heard);
}

void TestCli::secondAcknowledgementIsNoOthers_data()
{
    QTest::addColumn<QString>("lag");
    QTest::addColumn<bool>("separateRuns");

    for (const char *lag : {"0ms", "300ms", "900ms"}) {
        QTest::addRow("apply, second after %s", lag) << QString::fromLatin1(lag) << false;
        QTest::addRow("two set-address runs, second after %s", lag) << QString::fromLatin1(lag) << true;
    }
}

// A device that acknowledges twice (played as two devices with one MAC, the second
// acknowledging late), then a MAC that no device has: the late acknowledgement must
// not be taken for the absent device's, within one run or by the next run.
void TestCli::secondAcknowledgementIsNoOthers()
{
    QFETCH(QString, lag);
    QFETCH(bool, separateRuns);
    QVERIFY2(m_devices->start({u"--device"_s, u"Twice,192.0.2.40,80,02:00:00:00:00:21"_s, u"--device"_s,
                               u"Twice,192.0.2.40,80,02:00:00:00:00:21,"_s + lag}),
             qPrintable(m_devices->errorString()));
    const QString absentMac = u"02:00:00:00:00:09"_s;

    if (separateRuns) {
        const CompanionProcess::Result first =
            CompanionProcess::run({u"set-address"_s, u"02:00:00:00:00:21"_s, u"192.0.2.41"_s});
        QVERIFY(first.finished);
        QCOMPARE(first.exitCode, 0);
        const CompanionProcess::Result second = CompanionProcess::run({u"set-address"_s, absentMac, u"192.0.2.42"_s});
        QVERIFY(second.finished);
        QCOMPARE(second.out, QString());
        QCOMPARE(second.exitCode, 1);
        return;
    }
    const PlanFile plan("02:00:00:00:00:21,192.0.2.41\n02:00:00:00:00:09,192.0.2.42\n");
    QVERIFY(plan.isWritten());
    const CompanionProcess::Result result = CompanionProcess::run({u"apply"_s, plan.path(), u"--format"_s, u"csv"_s});
    QVERIFY(result.finished);
    QCOMPARE(result.out, u"mac,address,result\n"
                         u"02:00:00:00:00:21,192.0.2.41,acknowledged\n"
                         u"02:00:00:00:00:09,192.0.2.42,no acknowledgement\n"_s);
    QCOMPARE(result.exitCode, 1);
}

void TestCli::lateAcknowledgementIsNoOthers_data()
{
    QTest::addColumn<QString>("delay");
    QTest::addColumn<QString>("run"); // apply, or the single command run before the next
    QTest::addColumn<QString>("lateDeviceResult");

    // An answer after the second but within the late span counts, as the window
    // counts it, and is never the next device's.
    QTest::newRow("apply, 900ms") << u"900ms"_s << u"apply"_s << u"acknowledged"_s;
    QTest::newRow("apply, 1500ms") << u"1500ms"_s << u"apply"_s << u"acknowledged"_s;
    QTest::newRow("apply, 1900ms") << u"1900ms"_s << u"apply"_s << u"acknowledged"_s;
    QTest::newRow("two set-address runs, 900ms") << u"900ms"_s << u"set-address"_s << u"acknowledged"_s;
    QTest::newRow("two set-address runs, 1500ms") << u"1500ms"_s << u"set-address"_s << u"acknowledged late"_s;
    QTest::newRow("two set-address runs, 1900ms") << u"1900ms"_s << u"set-address"_s << u"acknowledged late"_s;
    QTest::newRow("factory-defaults, then set-address, 1500ms")
        << u"1500ms"_s << u"factory-defaults"_s << u"acknowledged late"_s;
}

// A device that acknowledges `delay` after the command, then two that take nothing:
// an acknowledgement after the late device's second is its own (late) one, not the
// next device's, within one run or in the next run of a script.
void TestCli::lateAcknowledgementIsNoOthers()
{
    QFETCH(QString, delay);
    QFETCH(QString, run);
    QFETCH(QString, lateDeviceResult);
    QVERIFY2(m_devices->start({u"--device"_s, u"Late,192.0.2.50,80,02:00:00:00:00:31,"_s + delay, u"--device"_s,
                               u"Deaf,192.0.2.51,80,02:00:00:00:00:32,never"_s, u"--device"_s,
                               u"Deaf,192.0.2.52,80,02:00:00:00:00:33,never"_s}),
             qPrintable(m_devices->errorString()));

    if (run != u"apply") {
        const bool factoryDefaults = run == u"factory-defaults";
        const CompanionProcess::Result first =
            CompanionProcess::run(factoryDefaults ? QStringList{run, u"02:00:00:00:00:31"_s}
                                                  : QStringList{run, u"02:00:00:00:00:31"_s, u"192.0.2.61"_s});
        QVERIFY(first.finished);
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(first.out, (factoryDefaults ? u"Factory Defaults Set Successfully\n"_s
                                             : u"IP Address has been changed successfully\n"_s)
                                + u"This Ranvo needs to be power cycled for the change to take effect.\n"_s);
        // Standard error says it was late, and only then.
        QCOMPARE(first.err, lateDeviceResult == u"acknowledged late"
                                ? u"The acknowledgement came late: after one second, within the two seconds in "
                                  u"which it still counts.\n"_s
                                : QString());
        const CompanionProcess::Result second =
            CompanionProcess::run({u"set-address"_s, u"02:00:00:00:00:32"_s, u"192.0.2.62"_s});
        QVERIFY(second.finished);
        QCOMPARE(second.out, QString());
        QCOMPARE(second.exitCode, 1);
        return;
    }
    const PlanFile plan("02:00:00:00:00:31,192.0.2.61\n02:00:00:00:00:32,192.0.2.62\n02:00:00:00:00:33,192.0.2.63\n");
    QVERIFY(plan.isWritten());
    const CompanionProcess::Result result = CompanionProcess::run({u"apply"_s, plan.path(), u"--format"_s, u"csv"_s});
    QVERIFY(result.finished);
    QCOMPARE(result.out, u"mac,address,result\n02:00:00:00:00:31,192.0.2.61,"_s + lateDeviceResult
                             + u"\n02:00:00:00:00:32,192.0.2.62,no acknowledgement\n"
                               u"02:00:00:00:00:33,192.0.2.63,no acknowledgement\n"_s);
    QCOMPARE(result.exitCode, 1);
}

void TestCli::assignAddresses()
{
    const CompanionProcess::Result result =
        CompanionProcess::run({u"assign"_s, u"--first"_s, u"10.1.2.253"_s, u"02:00:00:00:00:05"_s,
                               u"0A-0B-0C-0D-0E-0F"_s, u"--format"_s, u"csv"_s});

    QVERIFY(result.finished);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, u"mac,address,result\n"
                         u"02:00:00:00:00:05,10.1.2.253,acknowledged\n"
                         u"0A:0B:0C:0D:0E:0F,10.1.2.254,acknowledged\n"_s);
    QVERIFY(m_devices->waitForReceived(2));
    const QList<SimulatorProcess::Received> heard{
        {programAddress(), 9100, setAddressCommand("020000000005", "0a0102fd")},
        {programAddress(), 9100, setAddressCommand("0a0b0c0d0e0f", "0a0102fe")},
    };
    QCOMPARE(m_devices->received(), heard);
}

void TestCli::refusesPlan_data()
{
    QTest::addColumn<QByteArray>("plan"); // written to the file PLAN
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("errors"); // after "ranvo-setup: ", with PLAN for the file's path

    const QStringList apply{u"apply"_s, u"PLAN"_s};
    QTest::newRow("duplicate MAC") << QByteArray("mac,address\n02:00:00:00:00:01,10.1.2.31\n"
                                                 "02:00:00:00:00:05,10.1.2.32\n02:00:00:00:00:01,10.1.2.33\n")
                                   << apply
                                   << QStringList{u"PLAN:4: duplicate MAC 02:00:00:00:00:01 (first on line 2)"_s};
    // Both of this side's addresses, whichever link they are on.
    QTest::newRow("this computer's addresses")
        << QByteArray("02:00:00:00:00:01,192.0.2.1\n02:00:00:00:00:05,198.51.100.1\n") << apply
        << QStringList{u"PLAN:1: 192.0.2.1 is an address of this computer"_s,
                       u"PLAN:2: 198.51.100.1 is an address of this computer"_s};
    QTest::newRow("good lines before a bad one are not sent")
        << QByteArray("02:00:00:00:00:05,10.1.2.30\n02:00:00:00:00:01,255.1.2.3\n") << apply
        << QStringList{u"PLAN:2: invalid IP address \"255.1.2.3\": no device can use it; 240.0.0.0/4 is reserved, and "
                       u"255.255.255.255 is the broadcast address"_s};
    QTest::newRow("this computer's broadcast address")
        << QByteArray("02:00:00:00:00:05,192.0.2.255\n") << apply
        << QStringList{u"PLAN:1: invalid IP address \"192.0.2.255\": no device can use it; it is the network or "
                       u"broadcast address of one of this computer's networks"_s};
    // A spreadsheet's "Unicode text": one line that says what to do.
    QTest::newRow("UTF-16 plan") << QByteArray("\xff\xfem\0a\0c\0,\0a\0d\0d\0r\0e\0s\0s\0\r\0\n\0") << apply
                                 << QStringList{u"PLAN is UTF-16; save it as UTF-8 CSV"_s};
    QTest::newRow("characters that cannot be seen, shown")
        << QByteArray("02:00:00:00:00:05\xe2\x80\x8b,10.1.2.30\r02:00:00:00:00:01,10.1.2\xc2\xa0.31\r") << apply
        << QStringList{
               u"PLAN:1: invalid MAC address \"02:00:00:00:00:05\\u200b\": expected six hex pairs separated by "
               u"':' or '-', like 00:0A:FF:10:02:9C, three groups of four like 000A.FF10.029C, or 12 hex digits"_s,
               u"PLAN:2: invalid IP address \"10.1.2\\u00a0.31\": expected four numbers from 0 to 255 separated "
               u"by dots, like 192.168.1.20"_s};
    // A file of anything: the first faults, then how many more lines are wrong.
    QByteArray junk;
    QStringList junkErrors;
    for (int line = 1; line <= 20000; ++line) {
        junk += "02:00:00:00:00:05\n";
        if (line <= 20)
            junkErrors.append(u"PLAN:%1: expected \"mac,address\", not \"02:00:00:00:00:05\""_s.arg(line));
    }
    QTest::newRow("20,000 bad lines") << junk << apply
                                      << junkErrors + QStringList{u"PLAN: … and 19980 more lines are wrong"_s};
    QTest::newRow("empty plan") << QByteArray("# nothing yet\n") << apply
                                << QStringList{u"PLAN: the plan names no device"_s};
    QTest::newRow("no such file") << QByteArray() << QStringList{u"apply"_s, u"PLAN.missing"_s}
                                  << QStringList{u"cannot read the plan \"PLAN.missing\": No such file or directory"_s};
    QTest::newRow("assign past .254") << QByteArray()
                                      << QStringList{u"assign"_s, u"--first"_s, u"10.1.2.254"_s, u"02:00:00:00:00:05"_s,
                                                     u"0A:0B:0C:0D:0E:0F"_s}
                                      << QStringList{
                                             u"--first: 10.1.2.254 leaves room for 1 device up to 10.1.2.254, not 2"_s};
    QTest::newRow("assign from this computer's network address")
        << QByteArray() << QStringList{u"assign"_s, u"--first"_s, u"192.0.2.0"_s, u"02:00:00:00:00:05"_s}
        << QStringList{u"--first: invalid IP address \"192.0.2.0\": no device can use it; it is the network or "
                       u"broadcast address of one of this computer's networks"_s};
    QTest::newRow("assign stops short of this computer's broadcast address")
        << QByteArray()
        << QStringList{u"assign"_s, u"--first"_s, u"192.0.2.254"_s, u"02:00:00:00:00:05"_s, u"0A:0B:0C:0D:0E:0F"_s}
        << QStringList{u"--first: 192.0.2.254 leaves room for 1 device up to 192.0.2.254, not 2"_s};
    QTest::newRow("assign over this computer's address")
        << QByteArray() << QStringList{u"assign"_s, u"--first"_s, u"192.0.2.1"_s, u"02:00:00:00:00:05"_s}
        << QStringList{u"--first: 192.0.2.1 is an address of this computer"_s};
}

void TestCli::refusesPlan()
{
    QFETCH(QByteArray, plan);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, errors);
    const PlanFile file(plan);
    QVERIFY(file.isWritten());
    for (QString &argument : arguments)
        argument.replace(u"PLAN"_s, file.path());

    const CompanionProcess::Result result = CompanionProcess::run(arguments);

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QString());
    QString expected;
    for (const QString &error : std::as_const(errors))
        expected += u"ranvo-setup: "_s + QString(error).replace(u"PLAN"_s, file.path()) + u'\n';
    QCOMPARE(result.err, expected);
    verifyNothingSent();
}

// `-` reads the plan from standard input, as a spreadsheet's export piped in; a dry
// run says once which columns it does not read.
void TestCli::planFromStandardInput_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString out = u"mac,address,datagram\n02:00:00:00:00:01,10.1.2.31,1b495020201b0200000000010a01021f\n"
                        u"0A:0B:0C:0D:0E:0F,10.0.0.7,1b495020201b0a0b0c0d0e0f0a000007\n"_s;
    QTest::newRow("as written by hand") << QByteArray("02:00:00:00:00:01,10.1.2.31\n0A:0B:0C:0D:0E:0F,10.0.0.7\n")
                                        << out << QString();
    QTest::newRow("a spreadsheet's, with notes")
        << QByteArray("Notes;MAC Address;IP Address\r\ntop;0200.0000.0001;10.1.2.31\r\n;0a0b0c0d0e0f;10.0.0.7\r\n")
        << out << u"standard input: only the MAC and address columns are read; the others are ignored\n"_s;
    QTest::newRow("faults name standard input")
        << QByteArray("02:00:00:00:00:01,10.1.2.31\nff:ff:ff:ff:ff:ff,10.0.0.7\n") << QString()
        << u"ranvo-setup: standard input:2: MAC address \"FF:FF:FF:FF:FF:FF\" names no single device: it is the "
           u"broadcast MAC, which every device takes\n"_s;
}

void TestCli::planFromStandardInput()
{
    QFETCH(QByteArray, plan);
    QFETCH(QString, out);
    QFETCH(QString, err);

    CompanionProcess cli;
    cli.start({u"apply"_s, u"-"_s, u"--dry-run"_s, u"--format"_s, u"csv"_s});
    cli.writeInput(plan);
    const CompanionProcess::Result result = cli.finish();

    QVERIFY(result.finished);
    QCOMPARE(result.out, out);
    QCOMPARE(result.err, err);
    QCOMPARE(result.exitCode, out.isEmpty() ? 2 : 0);
    verifyNothingSent();
}

void TestCli::dryRunSendsNothing_data()
{
    QTest::addColumn<QStringList>("arguments"); // PLAN is the plan file's path
    QTest::addColumn<QString>("expected");

    QTest::newRow("apply, table")
        << QStringList{u"apply"_s, u"--dry-run"_s, u"PLAN"_s}
        << u"Mac Address        IP Address       Datagram\n"
           u"02:00:00:00:00:01  10.1.2.31        1b 49 50 20 20 1b 02 00 00 00 00 01 0a 01 02 1f\n"
           u"0A:0B:0C:0D:0E:0F  10.0.0.7         1b 49 50 20 20 1b 0a 0b 0c 0d 0e 0f 0a 00 00 07\n"_s;
    QTest::newRow("assign, CSV in capitals")
        << QStringList{u"assign"_s,  u"--dry-run"_s, u"--format"_s,         u"CSV"_s,
                       u"--first"_s, u"10.0.0.7"_s,  u"02:00:00:00:00:01"_s}
        << u"mac,address,datagram\n02:00:00:00:00:01,10.0.0.7,1b495020201b0200000000010a000007\n"_s;
    QTest::newRow("assign, json")
        << QStringList{u"assign"_s,  u"--dry-run"_s, u"--format"_s,         u"json"_s,
                       u"--first"_s, u"10.0.0.7"_s,  u"02:00:00:00:00:01"_s}
        << u"{\"address\":\"10.0.0.7\",\"datagram\":\"1b495020201b0200000000010a000007\",\"mac\":\"02:00:00:00:00:01\"}\n"_s;
}

void TestCli::dryRunSendsNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const PlanFile plan("02:00:00:00:00:01,10.1.2.31\n0A:0B:0C:0D:0E:0F,10.0.0.7\n");
    QVERIFY(plan.isWritten());
    arguments.replaceInStrings(u"PLAN"_s, plan.path());

    const CompanionProcess::Result result = CompanionProcess::run(arguments);

    QVERIFY(result.finished);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, expected);
    verifyNothingSent();
}

// The devices of the first segment are there from the start; one on the second
// segment powers up later and is unplugged again. Ctrl+C ends the watch.
void TestCli::watchReportsComingAndGoing()
{
    if (!SimulatorProcess::hasSegment(2))
        QSKIP("needs run-in-netns.sh --links 2");
    CompanionProcess cli;
    // Rounds of two seconds, so that the whole seconds of the event times can show
    // how many rounds passed.
    cli.start({u"discover"_s, u"--watch"_s, u"2"_s, u"--format"_s, u"json"_s});

    // One event per device, though the simulator announces one of them twice.
    QVERIFY(cli.waitForLines(3));
    SimulatorProcess farDevice;
    QVERIFY2(farDevice.start({u"--device"_s, u"Far,198.51.100.2,80,02:00:00:00:02:02"_s}, 2),
             qPrintable(farDevice.errorString()));
    QVERIFY2(cli.waitForLines(4), qPrintable(cli.lines().join(u'\n')));
    farDevice.stop();
    QVERIFY2(cli.waitForLines(5, 20000), qPrintable(cli.lines().join(u'\n')));
    QVERIFY(cli.signal(SIGINT));
    const CompanionProcess::Result result = cli.finish();

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QVERIFY2(!hasRawControls(result.out), qPrintable(result.out));
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);

    const QRegularExpression isoTime(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"_s);
    QStringList events;
    QList<QDateTime> times;
    for (const QString &line : lines) {
        QJsonParseError error;
        const QJsonObject event = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(line));
        QVERIFY2(isoTime.match(event.value(u"time"_s).toString()).hasMatch(), qPrintable(line));
        times.append(QDateTime::fromString(event.value(u"time"_s).toString(), Qt::ISODate));
        QCOMPARE(event.size(), 8);
        events.append(event.value(u"event"_s).toString() + u' ' + event.value(u"name"_s).toString() + u' '
                      + event.value(u"address"_s).toString() + u':' + QString::number(event.value(u"port"_s).toInt())
                      + u' ' + event.value(u"mac"_s).toString() + u" conflict="_s
                      + (event.value(u"conflict"_s).toBool() ? u"true"_s : u"false"_s) + u" reachable="_s
                      + (event.value(u"reachable"_s).toBool() ? u"true"_s : u"false"_s));
    }
    QCOMPARE(events,
             (QStringList{
                 u"appeared Lab, \"East\" 10.1.2.3:8080 0A:0B:0C:0D:0E:0F conflict=false reachable=false"_s,
                 u"appeared "_s + ControlName + u" 192.0.2.77:80 02:00:00:00:00:01 conflict=false reachable=true"_s,
                 u"appeared Slow 10.1.2.5:443 02:00:00:00:00:05 conflict=false reachable=false"_s,
                 u"appeared Far 198.51.100.2:80 02:00:00:00:02:02 conflict=false reachable=true"_s,
                 u"gone Far 198.51.100.2:80 02:00:00:00:02:02 conflict=false reachable=true"_s,
             }));
    // Heard in one round, gone when the three after it have passed without an answer:
    // four rounds, eight seconds, later (seven once cut to whole seconds). Gone after
    // two silent rounds would be six.
    QVERIFY2(times[3].secsTo(times[4]) >= 7, qPrintable(lines[3] + u'\n' + lines[4]));
    // Three requests every round.
    QVERIFY(m_devices->received().size() >= 9);
    for (const SimulatorProcess::Received &received : m_devices->received())
        QCOMPARE(received.bytes, DiscoveryRequest);
}

void TestCli::watchEndsOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("escapedName"); // as the format shows the name with control characters

    QTest::newRow("Ctrl+C, table")
        << int(SIGINT) << u"table"_s
        << u"Time                       Event     Name                   IP Address             Mac Address        Notes"_s
        << u"Caf\u00e9\\x1b[31m\\x9b\\x0d\\x0a"_s;
    QTest::newRow("SIGTERM, csv") << int(SIGTERM) << u"csv"_s
                                  << u"event,time,name,address,port,mac,conflict,reachable"_s
                                  << u",Caf\u00e9\\x1b[31m\\x9b\\x0d\\x0a,"_s;
}

void TestCli::watchEndsOnSignal()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, format);
    QFETCH(QString, header);
    QFETCH(QString, escapedName);
    CompanionProcess cli;
    cli.start({u"discover"_s, u"--format"_s, format, u"--watch"_s, u"1"_s});

    QVERIFY(cli.waitForLines(4));
    QVERIFY(cli.signal(signalNumber));
    const CompanionProcess::Result result = cli.finish();

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QVERIFY2(!hasRawControls(result.out), qPrintable(result.out));
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], header);
    QVERIFY2(lines[2].contains(escapedName), qPrintable(lines[2]));
}

// Two devices answer with one address, a third device twice: whichever of the two
// is heard first, both end up reported with conflict=true, the third never.
void TestCli::watchMarksEveryDeviceOfAClash()
{
    QVERIFY2(m_devices->start({u"--device"_s, u"Rack-1,192.0.2.50,80,02:00:00:00:01:01"_s, u"--device"_s,
                               u"Rack-2,192.0.2.50,80,02:00:00:00:01:02"_s, u"--device"_s,
                               u"Twice,192.0.2.60,80,02:00:00:00:01:03"_s, u"--device"_s,
                               u"Twice,192.0.2.60,80,02:00:00:00:01:03"_s}),
             qPrintable(m_devices->errorString()));
    CompanionProcess cli;
    cli.start({u"discover"_s, u"--watch"_s, u"1"_s, u"--format"_s, u"csv"_s});
    // The header, three appearances and the first device of the clash again.
    QVERIFY2(cli.waitForLines(5), qPrintable(cli.lines().join(u'\n')));
    QVERIFY(cli.signal(SIGINT));
    const CompanionProcess::Result result = cli.finish();

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QHash<QString, QString> lastConflict; // by MAC
    QStringList events;
    for (const QString &line : result.out.split(u'\n', Qt::SkipEmptyParts).sliced(1)) {
        const QStringList fields = line.split(u',');
        QCOMPARE(fields.size(), 8);
        events.append(fields[0] + u' ' + fields[2]);
        lastConflict.insert(fields[5], fields[6]);
    }
    QCOMPARE(lastConflict.value(u"02:00:00:00:01:01"_s), u"true"_s);
    QCOMPARE(lastConflict.value(u"02:00:00:00:01:02"_s), u"true"_s);
    QCOMPARE(lastConflict.value(u"02:00:00:00:01:03"_s), u"false"_s);
    QCOMPARE(events.count(u"changed Rack-1"_s) + events.count(u"changed Rack-2"_s), 1);
    QCOMPARE(events.count(u"appeared Twice"_s), 1);
}

void TestCli::interruptedRunAccountsForEveryDevice_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QStringList>("arguments"); // PLAN is the plan file's path
    QTest::addColumn<int>("exitCode");

    const QStringList assign{u"assign"_s,
                             u"--first"_s,
                             u"10.1.2.30"_s,
                             u"02:00:00:00:00:01"_s,
                             u"02:00:00:00:00:09"_s,
                             u"0A:0B:0C:0D:0E:0F"_s,
                             u"--format"_s,
                             u"csv"_s};
    QTest::newRow("apply, SIGTERM") << int(SIGTERM) << QStringList{u"apply"_s, u"PLAN"_s, u"--format"_s, u"csv"_s}
                                    << 143;
    QTest::newRow("assign, Ctrl+C") << int(SIGINT) << assign << 130;
}

// The first device never acknowledges, the second does not exist: the signal comes
// while the second one's command waits for its second.
void TestCli::interruptedRunAccountsForEveryDevice()
{
    QFETCH(int, signalNumber);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const PlanFile plan("02:00:00:00:00:01,10.1.2.30\n02:00:00:00:00:09,10.1.2.31\n0A:0B:0C:0D:0E:0F,10.1.2.32\n");
    QVERIFY(plan.isWritten());
    arguments.replaceInStrings(u"PLAN"_s, plan.path());

    CompanionProcess cli;
    cli.start(arguments);
    QVERIFY(m_devices->waitForReceived(2, 5000));
    QVERIFY(cli.signal(signalNumber));
    const CompanionProcess::Result result = cli.finish();

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, u"mac,address,result\n"
                         u"02:00:00:00:00:01,10.1.2.30,no acknowledgement\n"
                         u"02:00:00:00:00:09,10.1.2.31,interrupted\n"
                         u"0A:0B:0C:0D:0E:0F,10.1.2.32,not sent\n"_s);
    QCOMPARE(firstLine(result.err), u"ranvo-setup: Stopped: 2 of 3 devices have no result."_s);
    // Nothing went out after the signal.
    QCOMPARE(m_devices->received().size(), 2);
}

void TestCli::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments"); // PLAN is the plan file's path
    QTest::addColumn<Sink>("out");
    QTest::addColumn<Sink>("err");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errFirstLine");
    QTest::addColumn<QString>("printed"); // standard output, where the test reads it

    const QString full = u"ranvo-setup: cannot write to standard output: No space left on device"_s;
    const QString closed = u"ranvo-setup: cannot write to standard output: Bad file descriptor"_s;
    const QString gone; // the caller closed it: said by the exit code alone
    const QStringList csv{u"--format"_s, u"csv"_s};
    const QStringList json{u"--format"_s, u"json"_s};
    const QStringList discover{u"discover"_s, u"--wait"_s, u"300"_s};

    // Text, each listing format, a plan's lines and a command's result: every path
    // to standard output.
    QTest::newRow("help, disk full") << QStringList{u"help"_s} << Sink::Full << Sink::Read << 3 << full << QString();
    QTest::newRow("--version, closed") << QStringList{u"--version"_s} << Sink::Closed << Sink::Read << 3 << closed
                                       << QString();
    QTest::newRow("help apply, reader gone")
        << QStringList{u"help"_s, u"apply"_s} << Sink::ReaderGone << Sink::Read << 3 << gone << QString();
    QTest::newRow("discover table, disk full") << discover << Sink::Full << Sink::Read << 3 << full << QString();
    QTest::newRow("discover csv, closed") << discover + csv << Sink::Closed << Sink::Read << 3 << closed << QString();
    QTest::newRow("discover json, reader gone")
        << discover + json << Sink::ReaderGone << Sink::Read << 3 << gone << QString();
    QTest::newRow("dry run, disk full") << QStringList{u"apply"_s, u"--dry-run"_s, u"PLAN"_s} << Sink::Full
                                        << Sink::Read << 3 << full << QString();
    QTest::newRow("acknowledged, closed") << QStringList{u"factory-defaults"_s, u"0A:0B:0C:0D:0E:0F"_s} << Sink::Closed
                                          << Sink::Read << 3 << closed << QString();
    // Reporting is all a watch does: it ends with its output instead of running on.
    QTest::newRow("watch, reader gone") << QStringList{u"discover"_s, u"--watch"_s, u"1"_s} << Sink::ReaderGone
                                        << Sink::Read << 3 << gone << QString();
    // A command that failed anyway keeps the code that says how.
    QTest::newRow("not acknowledged, disk full") << QStringList{u"apply"_s, u"PLAN"_s, u"--format"_s, u"csv"_s}
                                                 << Sink::Full << Sink::Read << 1 << full << QString();
    // Standard error that cannot be written changes nothing, and ends nothing early.
    QTest::newRow("both closed") << QStringList{u"help"_s} << Sink::Closed << Sink::Closed << 3 << QString()
                                 << QString();
    QTest::newRow("error output closed") << QStringList{u"--version"_s} << Sink::Read << Sink::Closed << 0 << QString()
                                         << u"ranvo-setup "_s + QString::fromLatin1(RANVO_SETUP_VERSION) + u'\n';
    QTest::newRow("usage error, error reader gone")
        << QStringList{u"help"_s, u"nosuch"_s} << Sink::Read << Sink::ReaderGone << 2 << QString() << QString();
}

// Standard output that cannot be written is said once on standard error (unless
// its reader has gone), and a command that did all else it was asked exits with 3: a script never takes a cut
// listing for the whole one.
void TestCli::outputThatCannotBeWritten()
{
    QFETCH(QStringList, arguments);
    QFETCH(Sink, out);
    QFETCH(Sink, err);
    QFETCH(int, exitCode);
    QFETCH(QString, errFirstLine);
    QFETCH(QString, printed);
    // The one device of the plan never acknowledges.
    const PlanFile plan("02:00:00:00:00:01,10.1.2.31\n");
    QVERIFY(plan.isWritten());
    arguments.replaceInStrings(u"PLAN"_s, plan.path());
    // The system's reasons in their own words, not in the test machine's language.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);

    CompanionProcess cli;
    cli.setEnvironment(environment);
    cli.setChildProcessModifier([out, err] {
        sendTo(out, STDOUT_FILENO);
        sendTo(err, STDERR_FILENO);
        // As a shell starts it, whatever this test's own process does with the signal.
        ::signal(SIGPIPE, SIG_DFL);
    });
    cli.start(arguments);
    const CompanionProcess::Result result = cli.finish();

    QVERIFY2(result.finished, qPrintable(result.err));
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(firstLine(result.err), errFirstLine);
    QCOMPARE(result.err.count(u"cannot write"_s), errFirstLine.isEmpty() ? 0 : 1);
    QCOMPARE(result.out, printed);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
