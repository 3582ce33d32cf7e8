// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// `ranvo-setup provision`, run as an integrator runs it against a simulated rack on
// a private segment: devices powering up, power-cycled, outside their window, an
// address taken by a stray box; what it prints, what it puts on the wire and the
// exit code a script sees.

#include "tests/support/planfile.h"
#include "tests/support/simulatorprocess.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int ProcessTimeoutMs = 60000;

// Three devices of one rack with their factory address, each planned at .2N.
const QString MacA = u"02:00:00:00:0A:01"_s;
const QString MacB = u"02:00:00:00:0A:02"_s;
const QString MacC = u"02:00:00:00:0A:03"_s;
const QString StrayMac = u"02:00:00:00:0B:09"_s;
const QByteArray Plan = "mac,address\n"
                        "02:00:00:00:0A:01,192.0.2.21\n"
                        "02:00:00:00:0A:02,192.0.2.22\n"
                        "02:00:00:00:0A:03,192.0.2.23\n";

QString device(const QString &name, const QString &address, const QString &mac)
{
    return name + u',' + address + u",80,"_s + mac;
}

const QByteArray DiscoveryRequest = QByteArray::fromHex("1b48454c4c4f1b");

// The set-address commands the simulator heard, as "MAC>ADDRESS".
QStringList setAddressCommands(SimulatorProcess &devices)
{
    QStringList commands;
    for (const SimulatorProcess::Received &received : devices.received()) {
        if (received.bytes.size() != 16 || !received.bytes.startsWith(QByteArray::fromHex("1b495020201b")))
            continue;
        const QByteArray mac = received.bytes.mid(6, 6).toHex(':').toUpper();
        const QByteArray address = received.bytes.last(4);
        commands.append(QString::fromLatin1(mac) + u'>'
                        + u"%1.%2.%3.%4"_s.arg(quint8(address[0]))
                              .arg(quint8(address[1]))
                              .arg(quint8(address[2]))
                              .arg(quint8(address[3])));
    }
    return commands;
}

// One run of ranvo-setup provision with JSON output, read as events while it runs.
// Each event reads "EVENT NAME ADDRESS PLANNED", with "final " before a line left at
// the end and " holder NAME MAC" after an address in use.
class ProvisionRun
{
public:
    explicit ProvisionRun(const QStringList &arguments)
    {
        m_process.start(qEnvironmentVariable("RANVO_CLI"), QStringList{u"provision"_s} + arguments);
    }

    ~ProvisionRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QStringList events()
    {
        m_out += m_process.readAllStandardOutput();
        QStringList events;
        for (const QByteArray &line : m_out.split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            QString text = (object.value(u"final"_s).toBool() ? u"final "_s : QString())
                           + object.value(u"event"_s).toString() + u' ' + object.value(u"name"_s).toString() + u' '
                           + object.value(u"address"_s).toString() + u' ' + object.value(u"planned"_s).toString();
            if (object.contains(u"holder"_s)) {
                const QJsonObject holder = object.value(u"holder"_s).toObject();
                text += u" holder "_s + holder.value(u"name"_s).toString() + u' ' + holder.value(u"mac"_s).toString();
            }
            events.append(text.simplified());
        }
        return events;
    }

    QByteArray output()
    {
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }

    bool waitForEvent(const QString &event, int timeoutMs = 15000)
    {
        return QTest::qWaitFor([this, &event] { return events().contains(event); }, timeoutMs);
    }

    // Exit code, or -1 when it did not end normally in time.
    int finish(int timeoutMs = ProcessTimeoutMs)
    {
        // It may have ended already while a wait processed events.
        const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
        if (!ended || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
        return m_process.exitCode();
    }

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QString errors() const { return QString::fromUtf8(m_err); }
    bool signal(int number) { return ::kill(pid_t(m_process.processId()), number) == 0; }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

QString dump(ProvisionRun &run)
{
    return run.events().join(u'\n');
}

} // namespace

class TestProvision : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void rackPowersUp();
    void outsideItsWindow();
    void addressHeldOutsideThePlan();
    void endsWithTheDevicesNotVerified_data();
    void endsWithTheDevicesNotVerified();
    void refusesPlan_data();
    void refusesPlan();
    void statusOnATerminal();
};

void TestProvision::initTestCase()
{
    if (!SimulatorProcess::inTestNamespace())
        QSKIP("sends broadcasts: runs only inside the test network namespaces");
    QVERIFY2(QFileInfo(qEnvironmentVariable("RANVO_CLI")).isExecutable(), "RANVO_CLI names no program");
}

// A is in place already; B and C power up one after the other, each is power-cycled
// once it acknowledged. A second run over the finished rack ends at once.
void TestProvision::rackPowersUp()
{
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--device"_s, device(u"Rack-A"_s, u"192.0.2.21"_s, MacA), u"--device"_s,
                            device(u"Rack-B"_s, u"192.0.2.100"_s, MacB), u"--device"_s,
                            device(u"Rack-C"_s, u"192.0.2.100"_s, MacC)}),
             qPrintable(devices.errorString()));
    // B and C are still switched off.
    QVERIFY(devices.command(u"silent "_s + MacB));
    QVERIFY(devices.command(u"silent "_s + MacC));
    QVERIFY(devices.waitForLine("silent " + MacC.toLatin1()));
    const PlanFile plan(Plan, u"rack.csv"_s);
    QVERIFY(plan.isWritten());

    ProvisionRun run({plan.path(), u"--format"_s, u"json"_s, u"--timeout"_s, u"60"_s});
    QVERIFY2(run.waitForEvent(u"verified Rack-A 192.0.2.21 192.0.2.21"_s), qPrintable(dump(run)));
    for (const QString &mac : {MacB, MacC}) {
        const QString name = mac == MacB ? u"Rack-B"_s : u"Rack-C"_s;
        const QString planned = mac == MacB ? u"192.0.2.22"_s : u"192.0.2.23"_s;
        QVERIFY(devices.command(u"resume "_s + mac));
        QVERIFY2(run.waitForEvent(u"acknowledged "_s + name + u" 192.0.2.100 "_s + planned), qPrintable(dump(run)));
        QVERIFY(devices.command(u"power-cycle "_s + mac));
        QVERIFY2(run.waitForEvent(u"verified "_s + name + u' ' + planned + u' ' + planned), qPrintable(dump(run)));
    }
    const int exitCode = run.finish();
    QVERIFY2(exitCode == 0, qPrintable(QString::number(exitCode) + u'\n' + dump(run) + u'\n' + run.errors()));
    QCOMPARE(run.errors(), QString());
    QCOMPARE(run.events(),
             (QStringList{u"verified Rack-A 192.0.2.21 192.0.2.21"_s, u"acknowledged Rack-B 192.0.2.100 192.0.2.22"_s,
                          u"verified Rack-B 192.0.2.22 192.0.2.22"_s, u"acknowledged Rack-C 192.0.2.100 192.0.2.23"_s,
                          u"verified Rack-C 192.0.2.23 192.0.2.23"_s}));
    // Once each, and nothing to the device that was in place.
    QCOMPARE(setAddressCommands(devices), (QStringList{MacB + u">192.0.2.22"_s, MacC + u">192.0.2.23"_s}));

    const qsizetype heardBefore = devices.received().size();
    ProvisionRun again({plan.path(), u"--format"_s, u"json"_s});
    QCOMPARE(again.finish(5000), 0);
    QCOMPARE(again.events(),
             (QStringList{u"verified Rack-A 192.0.2.21 192.0.2.21"_s, u"verified Rack-B 192.0.2.22 192.0.2.22"_s,
                          u"verified Rack-C 192.0.2.23 192.0.2.23"_s}));
    for (const SimulatorProcess::Received &received : devices.received().sliced(heardBefore))
        QCOMPARE(received.bytes, DiscoveryRequest);
}

// B powered up long before the run: its command goes unanswered. After its power
// cycle (off for more than two rounds) it is sent the command again, takes it and
// is verified after the next one.
void TestProvision::outsideItsWindow()
{
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--power-window"_s, u"3"_s, u"--device"_s, device(u"Rack-B"_s, u"192.0.2.100"_s, MacB)}),
             qPrintable(devices.errorString()));
    const PlanFile plan("02:00:00:00:0A:02,192.0.2.22\n", u"rack.csv"_s);
    QVERIFY(plan.isWritten());
    // The window closes three seconds after the simulator started.
    QTest::qWait(3500);

    ProvisionRun run({plan.path(), u"--format"_s, u"json"_s});
    QVERIFY2(run.waitForEvent(u"no acknowledgement Rack-B 192.0.2.100 192.0.2.22"_s), qPrintable(dump(run)));
    QCOMPARE(setAddressCommands(devices).size(), 1);

    // Switched off: gone once two requests go unanswered. Then on again.
    QVERIFY(devices.command(u"silent "_s + MacB));
    QVERIFY(devices.waitForLine("silent " + MacB.toLatin1()));
    const qsizetype heardBefore = devices.received().size();
    QVERIFY(devices.waitForReceived(heardBefore + 3, 10000));
    QCOMPARE(setAddressCommands(devices).size(), 1);
    QVERIFY(devices.command(u"power-cycle "_s + MacB));
    QVERIFY(devices.command(u"resume "_s + MacB));
    QVERIFY2(run.waitForEvent(u"acknowledged Rack-B 192.0.2.100 192.0.2.22"_s), qPrintable(dump(run)));
    QVERIFY(devices.command(u"power-cycle "_s + MacB));
    QCOMPARE(run.finish(), 0);
    QCOMPARE(run.events(), (QStringList{u"no acknowledgement Rack-B 192.0.2.100 192.0.2.22"_s,
                                        u"acknowledged Rack-B 192.0.2.100 192.0.2.22"_s,
                                        u"verified Rack-B 192.0.2.22 192.0.2.22"_s}));
    QCOMPARE(setAddressCommands(devices), (QStringList{MacB + u">192.0.2.22"_s, MacB + u">192.0.2.22"_s}));
}

// A stray box announces A's planned address: A is sent nothing while it is there,
// and its command once the stray box is gone.
void TestProvision::addressHeldOutsideThePlan()
{
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--device"_s, device(u"Stray"_s, u"192.0.2.21"_s, StrayMac), u"--device"_s,
                            device(u"Rack-A"_s, u"192.0.2.100"_s, MacA)}),
             qPrintable(devices.errorString()));
    const PlanFile plan("02:00:00:00:0A:01,192.0.2.21\n", u"rack.csv"_s);
    QVERIFY(plan.isWritten());

    ProvisionRun run({plan.path(), u"--format"_s, u"json"_s});
    const QString inUse = u"address in use Rack-A 192.0.2.100 192.0.2.21 holder Stray "_s + StrayMac;
    QVERIFY2(run.waitForEvent(inUse), qPrintable(dump(run)));
    // Some rounds with the stray box still there.
    const qsizetype heardBefore = devices.received().size();
    QVERIFY(devices.waitForReceived(heardBefore + 3, 10000));
    QCOMPARE(setAddressCommands(devices), QStringList());

    QVERIFY(devices.command(u"silent "_s + StrayMac));
    QVERIFY2(run.waitForEvent(u"acknowledged Rack-A 192.0.2.100 192.0.2.21"_s), qPrintable(dump(run)));
    QVERIFY(devices.command(u"power-cycle "_s + MacA));
    QCOMPARE(run.finish(), 0);
    QCOMPARE(run.events(),
             (QStringList{u"unplanned Stray 192.0.2.21"_s, inUse, u"acknowledged Rack-A 192.0.2.100 192.0.2.21"_s,
                          u"verified Rack-A 192.0.2.21 192.0.2.21"_s}));
    QCOMPARE(setAddressCommands(devices), QStringList{MacA + u">192.0.2.21"_s});
}

// A is acknowledged but never power-cycled, C never powers up: the time-out or a
// signal ends the run with a line for each.
void TestProvision::endsWithTheDevicesNotVerified_data()
{
    QTest::addColumn<int>("signalNumber"); // 0: the time-out
    QTest::addColumn<int>("exitCode");

    QTest::newRow("time-out") << 0 << 1;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    QTest::newRow("Ctrl+C") << int(SIGINT) << 130;
}

void TestProvision::endsWithTheDevicesNotVerified()
{
    QFETCH(int, signalNumber);
    QFETCH(int, exitCode);
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--device"_s, device(u"Rack-A"_s, u"192.0.2.100"_s, MacA), u"--device"_s,
                            device(u"Rack-B"_s, u"192.0.2.22"_s, MacB)}),
             qPrintable(devices.errorString()));
    const PlanFile plan(Plan, u"rack.csv"_s);
    QVERIFY(plan.isWritten());

    QElapsedTimer clock;
    clock.start();
    ProvisionRun run({plan.path(), u"--format"_s, u"json"_s, u"--timeout"_s, signalNumber == 0 ? u"4"_s : u"60"_s});
    QVERIFY2(run.waitForEvent(u"acknowledged Rack-A 192.0.2.100 192.0.2.21"_s), qPrintable(dump(run)));
    if (signalNumber != 0) {
        QVERIFY(run.signal(signalNumber));
        QCOMPARE(run.finish(5000), exitCode);
    } else {
        QCOMPARE(run.finish(), exitCode);
        // Not before its time.
        QVERIFY2(clock.elapsed() >= 4000, qPrintable(QString::number(clock.elapsed())));
    }
    QCOMPARE(run.errors(), QString());
    QCOMPARE(run.events(),
             (QStringList{u"verified Rack-B 192.0.2.22 192.0.2.22"_s, u"acknowledged Rack-A 192.0.2.100 192.0.2.21"_s,
                          u"final acknowledged Rack-A 192.0.2.100 192.0.2.21"_s, u"final not found 192.0.2.23"_s}));
}

void TestProvision::refusesPlan_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error"); // after "ranvo-setup: "; FILE for the plan's path

    QTest::newRow("malformed line") << QByteArray("02:00:00:00:0A:01,192.0.2.21\n02:00:00:00:0A:02\n") << QStringList()
                                    << u"FILE:2: expected \"mac,address\", not \"02:00:00:00:0A:02\""_s;
    QTest::newRow("address given twice") << QByteArray("02:00:00:00:0A:01,192.0.2.21\n02:00:00:00:0A:02,192.0.2.21\n")
                                         << QStringList()
                                         << u"FILE:2: duplicate address 192.0.2.21 (first on line 1)"_s;
    // The plan's addresses pass the rule every command applies to an address.
    QTest::newRow("multicast address")
        << QByteArray("02:00:00:00:0A:01,192.0.2.21\n02:00:00:00:0A:02,224.0.0.5\n") << QStringList()
        << u"FILE:2: invalid IP address \"224.0.0.5\": no device can use it; 224.0.0.0/4 is for multicast groups, "
           u"not for a device"_s;
    QTest::newRow("the segment's broadcast address")
        << QByteArray("02:00:00:00:0A:01,192.0.2.255\n") << QStringList()
        << u"FILE:1: invalid IP address \"192.0.2.255\": no device can use it; it is the network or broadcast "
           u"address of one of this computer's networks"_s;
    QTest::newRow("time-out of zero") << Plan << QStringList{u"--timeout"_s, u"0"_s}
                                      << u"--timeout takes a number of seconds from 1 to 604800, not \"0\""_s;
    QTest::newRow("option of another command")
        << Plan << QStringList{u"--dry-run"_s} << u"--dry-run does not go with provision"_s;
}

void TestProvision::refusesPlan()
{
    QFETCH(QByteArray, plan);
    QFETCH(QStringList, options);
    QFETCH(QString, error);
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--device"_s, device(u"Rack-A"_s, u"192.0.2.100"_s, MacA)}),
             qPrintable(devices.errorString()));
    const PlanFile file(plan);
    QVERIFY(file.isWritten());

    ProvisionRun run(QStringList{file.path()} + options);
    QCOMPARE(run.finish(), 2);
    QCOMPARE(run.output(), QByteArray());
    QCOMPARE(run.errors().section(u'\n', 0, 0), u"ranvo-setup: "_s + error.replace(u"FILE"_s, file.path()));
    // Nothing sent: the simulator has heard nothing, not even a request. One sent
    // now shows that it would have.
    QVERIFY(devices.command(u"send 192.0.2.2:9100 1b48454c4c4f1b"_s));
    QVERIFY(devices.waitForReceived(1));
    QCOMPARE(devices.received().size(), 1);
}

// On a terminal the rack's status is drawn and redrawn in place, with its count;
// no event lines.
void TestProvision::statusOnATerminal()
{
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--device"_s, device(u"Rack-A"_s, u"192.0.2.21"_s, MacA), u"--device"_s,
                            device(u"Rack-B"_s, u"192.0.2.100"_s, MacB)}),
             qPrintable(devices.errorString()));
    const PlanFile plan("02:00:00:00:0A:01,192.0.2.21\n02:00:00:00:0A:02,192.0.2.22\n", u"rack.csv"_s);
    QVERIFY(plan.isWritten());

    int terminal = -1;
    int terminalSide = -1;
    QVERIFY(::openpty(&terminal, &terminalSide, nullptr, nullptr, nullptr) == 0);
    const auto closeTerminal = qScopeGuard([&] {
        ::close(terminal);
        if (terminalSide >= 0)
            ::close(terminalSide);
    });
    QVERIFY(::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK) == 0);

    QProcess cli;
    cli.setChildProcessModifier([terminalSide] { ::dup2(terminalSide, STDOUT_FILENO); });
    cli.start(qEnvironmentVariable("RANVO_CLI"), {u"provision"_s, plan.path()});
    QVERIFY(cli.waitForStarted());
    ::close(std::exchange(terminalSide, -1));

    QByteArray screen;
    const auto readScreen = [&] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;)
            screen.append(buffer, got);
        return screen;
    };
    QVERIFY2(QTest::qWaitFor([&] { return readScreen().contains("acknowledged: cycle power"); }, 15000),
             screen.constData());
    QVERIFY(screen.contains("1/2 verified"));
    QVERIFY(devices.command(u"power-cycle "_s + MacB));
    QVERIFY(cli.state() == QProcess::NotRunning || cli.waitForFinished(15000));
    readScreen();
    QCOMPARE(cli.exitCode(), 0);

    // The terminal turns line feeds into CR LF. Every status after the first starts
    // by going back up over the one before: a header, a line per device and the count.
    const QList<QByteArray> draws = screen.split('\x1b');
    QVERIFY2(screen.startsWith("Mac Address"), screen.constData());
    QVERIFY2(screen.contains("\x1b[4A\r\x1b[J"), screen.constData());
    const QByteArray last = screen.sliced(screen.lastIndexOf("\x1b[J") + 3);
    const QRegularExpression row(u"^02:00:00:00:0A:02 +192\\.0\\.2\\.22 +192\\.0\\.2\\.22 +verified$"_s,
                                 QRegularExpression::MultilineOption);
    const QString lastStatus = QString::fromUtf8(last).remove(u'\r');
    QVERIFY2(row.match(lastStatus).hasMatch(), qPrintable(lastStatus));
    QVERIFY2(lastStatus.endsWith(u"2/2 verified\n"_s), qPrintable(lastStatus));
    QVERIFY(!screen.contains("Time"));
    QVERIFY(draws.size() > 2);
}

QTEST_GUILESS_MAIN(TestProvision)
#include "tst_provision.moc"
