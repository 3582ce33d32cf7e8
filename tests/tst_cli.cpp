// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// ranvo-setup, the command-line program, run as a user runs it against simulated
// devices on a private segment: what it prints, what it puts on the wire, and the
// exit code a script sees.

#include "simulatorprocess.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int ProcessTimeoutMs = 30000;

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

struct CliResult
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// One run of ranvo-setup, started and then awaited, so that a test can act on the
// segment while it runs.
class CliProcess
{
public:
    void start(const QStringList &arguments) { m_process.start(qEnvironmentVariable("RANVO_CLI"), arguments); }

    CliResult finish()
    {
        CliResult result;
        result.finished = m_process.waitForFinished(ProcessTimeoutMs) && m_process.exitStatus() == QProcess::NormalExit;
        result.exitCode = m_process.exitCode();
        result.out = QString::fromUtf8(m_process.readAllStandardOutput());
        result.err = QString::fromUtf8(m_process.readAllStandardError());
        return result;
    }

private:
    QProcess m_process;
};

CliResult runCli(const QStringList &arguments)
{
    CliProcess process;
    process.start(arguments);
    return process.finish();
}

QString firstLine(const QString &text)
{
    return text.section(u'\n', 0, 0);
}

QString programAddress()
{
    return qEnvironmentVariable("RANVO_PROGRAM_ADDRESS");
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void discover_data();
    void discover();
    void commands_data();
    void commands();
    void onlyTheAwaitedAcknowledgementCounts_data();
    void onlyTheAwaitedAcknowledgementCounts();
    void rejectsInput_data();
    void rejectsInput();
    void portInUse_data();
    void portInUse();
    void hearsTheSecondSegment();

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
    const CliResult probe = runCli({u"discover"_s, u"--wait"_s, u"0"_s});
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

    // Default wait and format. Control characters show as U+FFFD, so the row stays
    // one line and the columns stay aligned.
    QTest::newRow("table") << QStringList{}
                           << u"Name          IP Address     Mac Address\n"
                              u"Lab, \"East\"   10.1.2.3:8080  0A:0B:0C:0D:0E:0F\n"
                              u"Caf\u00e9\ufffd[31m\ufffd\ufffd\ufffd  192.0.2.77:80  02:00:00:00:00:01\n"
                              u"Lab, \"East\"   10.1.2.3:8080  0A:0B:0C:0D:0E:0F\n"
                              u"Slow          10.1.2.5:443   02:00:00:00:00:05\n"_s;
    QTest::newRow("csv") << QStringList{u"--format"_s, u"csv"_s, u"--wait"_s, u"1500"_s}
                         << u"name,address,port,mac\n"
                            u"\"Lab, \"\"East\"\"\",10.1.2.3,8080,0A:0B:0C:0D:0E:0F\n"
                            u"\"Caf\u00e9\u001b[31m\u009b\r\n\",192.0.2.77,80,02:00:00:00:00:01\n"
                            u"\"Lab, \"\"East\"\"\",10.1.2.3,8080,0A:0B:0C:0D:0E:0F\n"
                            u"Slow,10.1.2.5,443,02:00:00:00:00:05\n"_s;
    // Compared as parsed JSON: a port given as a string would not be equal.
    QTest::newRow("json") << QStringList{u"--format"_s, u"json"_s}
                          << uR"([{"name": "Lab, \"East\"", "address": "10.1.2.3", "port": 8080, "mac": "0A:0B:0C:0D:0E:0F"},
                                 {"name": "Caf\u00e9\u001b[31m\u009b\r\n", "address": "192.0.2.77", "port": 80, "mac": "02:00:00:00:00:01"},
                                 {"name": "Lab, \"East\"", "address": "10.1.2.3", "port": 8080, "mac": "0A:0B:0C:0D:0E:0F"},
                                 {"name": "Slow", "address": "10.1.2.5", "port": 443, "mac": "02:00:00:00:00:05"}])"_s;
}

void TestCli::discover()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);

    const CliResult result = runCli(QStringList{u"discover"_s} + options);

    QVERIFY(result.finished);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    if (QByteArrayView(QTest::currentDataTag()) == "json") {
        QJsonParseError error;
        const QJsonDocument printed = QJsonDocument::fromJson(result.out.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + u'\n' + result.out));
        QCOMPARE(printed, QJsonDocument::fromJson(expected.toUtf8()));
    } else {
        QCOMPARE(result.out, expected);
    }
    QVERIFY(m_devices->waitForReceived(1));
    const QList<SimulatorProcess::Received> heard{{programAddress(), 9100, DiscoveryRequest}};
    QCOMPARE(m_devices->received(), heard);
}

void TestCli::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("errFirstLine");

    const QString factoryDone = u"Factory Defaults Set Successfully\n"_s;
    const QString addressDone = u"IP Address has been changed successfully\n"_s;

    QTest::newRow("factory defaults, lower-case MAC")
        << QStringList{u"factory-defaults"_s, u"0a:0b:0c:0d:0e:0f"_s}
        << QByteArray("1b464143541b" "0a0b0c0d0e0f") << 0 << factoryDone << QString();
    QTest::newRow("factory defaults, no acknowledgement")
        << QStringList{u"factory-defaults"_s, u"02-00-00-00-00-01"_s}
        << QByteArray("1b464143541b" "020000000001") << 1 << QString() << NoAcknowledgement;
    QTest::newRow("set address, acknowledged late")
        << QStringList{u"set-address"_s, u"02:00:00:00:00:05"_s, u"10.9.8.7"_s}
        << QByteArray("1b495020201b" "020000000005" "0a090807") << 0 << addressDone << QString();
    QTest::newRow("set address, highest first octet")
        << QStringList{u"set-address"_s, u"0A-0B-0C-0D-0E-0F"_s, u"254.255.255.255"_s}
        << QByteArray("1b495020201b" "0a0b0c0d0e0f" "feffffff") << 0 << addressDone << QString();
    QTest::newRow("set address, no acknowledgement")
        << QStringList{u"set-address"_s, u"02:00:00:00:00:01"_s, u"0.0.0.1"_s}
        << QByteArray("1b495020201b" "020000000001" "00000001") << 1 << QString() << NoAcknowledgement;
}

void TestCli::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, wire);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, errFirstLine);

    const CliResult result = runCli(arguments);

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
    CliProcess cli;

    // The silent device never answers; the reply is sent by hand while the program waits.
    cli.start({u"set-address"_s, u"02:00:00:00:00:01"_s, u"10.9.8.7"_s});
    QVERIFY(m_devices->waitForReceived(1));
    QVERIFY(m_devices->command(u"send "_s + programAddress() + u":9100 "_s + QString::fromLatin1(reply)));

    const CliResult result = cli.finish();
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
}

void TestCli::rejectsInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("errFirstLine");

    const QString goodMac = u"0A:0B:0C:0D:0E:0F"_s;
    const auto badMac = [](const QString &mac) -> QString {
        return u"ranvo-setup: invalid MAC address \""_s + mac
            + u"\": expected six hex pairs separated by ':' or '-', like 00:0A:FF:10:02:9C"_s;
    };
    const auto badAddress = [](const QString &address) -> QString {
        return u"ranvo-setup: invalid IP address \""_s + address
            + u"\": expected four numbers from 0 to 255 separated by dots, like 192.168.1.20"_s;
    };
    const auto refusedAddress = [](const QString &address) -> QString {
        return u"ranvo-setup: invalid IP address \""_s + address
            + u"\": a device cannot take 0.0.0.0 or an address starting with 255"_s;
    };

    for (const QString &mac : {u"0A:0B:0C:0D:0E"_s, u"0A:0B:0C:0D:0E:0F:10"_s, u"0A:0B-0C:0D:0E:0F"_s,
                               u"0A:0B:0C:0D:0E:0G"_s, u"A:B:C:D:E:F"_s, u"0A0B0C0D0E0F"_s}) {
        QTest::addRow("factory-defaults %s", qPrintable(mac)) << QStringList{u"factory-defaults"_s, mac}
                                                               << badMac(mac);
    }
    QTest::newRow("set-address, bad MAC")
        << QStringList{u"set-address"_s, u"0A:0B:0C:0D:0E:0F "_s, u"10.1.2.3"_s} << badMac(u"0A:0B:0C:0D:0E:0F "_s);
    for (const QString &address : {u"10.1.2"_s, u"10.1.2.256"_s, u"10.01.2.3"_s, u"10.1.2.3 "_s, u"0x0A.1.2.3"_s,
                                   u"::1"_s}) {
        QTest::addRow("set-address %s", qPrintable(address))
            << QStringList{u"set-address"_s, goodMac, address} << badAddress(address);
    }
    for (const QString &address : {u"0.0.0.0"_s, u"255.0.0.1"_s}) {
        QTest::addRow("set-address %s", qPrintable(address))
            << QStringList{u"set-address"_s, goodMac, address} << refusedAddress(address);
    }

    QTest::newRow("no command") << QStringList{} << u"ranvo-setup: no command given"_s;
    QTest::newRow("unknown command")
        << QStringList{u"reboot"_s, goodMac}
        << u"ranvo-setup: unknown command \"reboot\": use discover, set-address or factory-defaults"_s;
    QTest::newRow("set-address without an address")
        << QStringList{u"set-address"_s, goodMac} << u"ranvo-setup: set-address takes a MAC and an address"_s;
    QTest::newRow("--format with a command")
        << QStringList{u"factory-defaults"_s, goodMac, u"--format"_s, u"csv"_s}
        << u"ranvo-setup: --wait and --format go with discover only"_s;
    QTest::newRow("unknown format") << QStringList{u"discover"_s, u"--format"_s, u"xml"_s}
                                    << u"ranvo-setup: unknown format \"xml\": use table, csv or json"_s;
    QTest::newRow("negative wait") << QStringList{u"discover"_s, u"--wait"_s, u"-1"_s}
                                   << u"ranvo-setup: --wait takes a number of milliseconds, not \"-1\""_s;
    QTest::newRow("unknown option") << QStringList{u"discover"_s, u"--all"_s}
                                    << u"ranvo-setup: Unknown option 'all'."_s;
}

void TestCli::rejectsInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, errFirstLine);

    const CliResult result = runCli(arguments);

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QString());
    QCOMPARE(firstLine(result.err), errFirstLine);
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
    QVERIFY(holder->bind(QHostAddress::AnyIPv4, 9100, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));

    const CliResult result = runCli(arguments);

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, u"ranvo-setup: Could not bind socket. Address and port are already in use.\n"_s);
    holder.reset();
    verifyNothingSent();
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
    CliProcess cli;

    cli.start({u"discover"_s, u"--format"_s, u"csv"_s});
    // The request reaching the first segment shows the program is listening.
    QVERIFY(m_devices->waitForReceived(1));
    QVERIFY(farDevice.command(u"announce "_s + qEnvironmentVariable("RANVO_PROGRAM_ADDRESS_2") + u":9100"_s));

    const CliResult result = cli.finish();
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = result.out.split(u'\n');
    QVERIFY2(lines.contains(u"Far,198.51.100.2,80,02:00:00:00:02:02"_s), qPrintable(result.out));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
