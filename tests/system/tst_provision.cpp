// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// `ranvo-setup provision`, run as an integrator runs it against a simulated bench on
// a private segment: devices powering up, power-cycled, outside their window, an
// address taken by a stray box, two devices swapping addresses, a bench of sixty;
// what it prints, what it puts on the wire and the exit code a script sees.

#include "tests/support/companionprocess.h"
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

#include <algorithm>

#include <sys/ioctl.h>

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

qsizetype discoveryRequests(SimulatorProcess &devices)
{
    const QList<SimulatorProcess::Received> received = devices.received();
    return std::count_if(received.cbegin(), received.cend(),
                         [](const SimulatorProcess::Received &one) { return one.bytes == DiscoveryRequest; });
}

// Switched off for a few seconds, as a real device is while it restarts: silent for
// ten discovery requests (over three rounds), power-cycled, on again.
bool powerCycle(SimulatorProcess &devices, const QString &which)
{
    if (!devices.command(u"silent "_s + which))
        return false;
    const qsizetype before = discoveryRequests(devices);
    if (!QTest::qWaitFor([&] { return discoveryRequests(devices) >= before + 10; }, 20000))
        return false;
    return devices.command(u"power-cycle "_s + which) && devices.command(u"resume "_s + which);
}

// One run of ranvo-setup provision with JSON output, read as events while it runs.
// Each event reads "EVENT NAME ADDRESS PLANNED", with "final " before a line left at
// the end and " holder NAME MAC" after an address in use.
class ProvisionRun
{
public:
    explicit ProvisionRun(const QStringList &arguments) { m_run.start(QStringList{u"provision"_s} + arguments); }

    QStringList events()
    {
        QStringList events;
        for (const QByteArray &line : m_run.output().split('\n')) {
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

    QByteArray output() { return m_run.output(); }

    bool waitForEvent(const QString &event, int timeoutMs = 15000, qsizetype times = 1)
    {
        return QTest::qWaitFor([this, &event, times] { return events().count(event) >= times; }, timeoutMs);
    }

    // Exit code, or -1 when it did not end normally in time.
    int finish(int timeoutMs = ProcessTimeoutMs)
    {
        const CompanionProcess::Result result = m_run.finish(timeoutMs);
        return result.finished ? result.exitCode : -1;
    }

    bool isRunning() const { return m_run.isRunning(); }
    QString errors() { return m_run.errors(); }
    bool signal(int number) { return m_run.signal(number); }

private:
    CompanionProcess m_run;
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
    void strayOnAPlannedAddress();
    void swappedAddresses();
    void benchOfSixty();
    void endsWithTheDevicesNotVerified_data();
    void endsWithTheDevicesNotVerified();
    void dryRun_data();
    void dryRun();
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
// when provision asks. A second run over the finished rack is a check that ends
// after its first round and sends nothing but requests.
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
    int prompts = 0;
    for (const QString &mac : {MacB, MacC}) {
        const QString name = mac == MacB ? u"Rack-B"_s : u"Rack-C"_s;
        const QString planned = mac == MacB ? u"192.0.2.22"_s : u"192.0.2.23"_s;
        QVERIFY(devices.command(u"resume "_s + mac));
        QVERIFY2(run.waitForEvent(u"sent "_s + name + u" 192.0.2.100 "_s + planned), qPrintable(dump(run)));
        QVERIFY2(run.waitForEvent(u"power-cycle"_s, 15000, ++prompts), qPrintable(dump(run)));
        QVERIFY(devices.command(u"power-cycle "_s + mac));
        QVERIFY2(run.waitForEvent(u"verified "_s + name + u' ' + planned + u' ' + planned), qPrintable(dump(run)));
    }
    const int exitCode = run.finish();
    QVERIFY2(exitCode == 0, qPrintable(QString::number(exitCode) + u'\n' + dump(run) + u'\n' + run.errors()));
    QCOMPARE(run.errors(), QString());
    QCOMPARE(run.events(),
             (QStringList{u"verified Rack-A 192.0.2.21 192.0.2.21"_s, u"sent Rack-B 192.0.2.100 192.0.2.22"_s,
                          u"power-cycle"_s, u"verified Rack-B 192.0.2.22 192.0.2.22"_s,
                          u"sent Rack-C 192.0.2.100 192.0.2.23"_s, u"power-cycle"_s,
                          u"verified Rack-C 192.0.2.23 192.0.2.23"_s}));
    // Three copies each while it was heard unchanged, nothing to the device in place.
    QCOMPARE(setAddressCommands(devices),
             (QStringList{MacB + u">192.0.2.22"_s, MacB + u">192.0.2.22"_s, MacB + u">192.0.2.22"_s,
                          MacC + u">192.0.2.23"_s, MacC + u">192.0.2.23"_s, MacC + u">192.0.2.23"_s}));

    const qsizetype heardBefore = devices.received().size();
    ProvisionRun again({plan.path(), u"--format"_s, u"json"_s});
    QCOMPARE(again.finish(5000), 0);
    QCOMPARE(again.events(),
             (QStringList{u"verified Rack-A 192.0.2.21 192.0.2.21"_s, u"verified Rack-B 192.0.2.22 192.0.2.22"_s,
                          u"verified Rack-C 192.0.2.23 192.0.2.23"_s}));
    for (const SimulatorProcess::Received &received : devices.received().sliced(heardBefore))
        QCOMPARE(received.bytes, DiscoveryRequest);
}

// B powered up long before the run: its copies go unanswered, and nothing says it
// took them. Back from its power cycle at its old address it is sent again at once,
// inside its new window, and is verified after the next power cycle.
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
    QVERIFY2(run.waitForEvent(u"power-cycle"_s), qPrintable(dump(run)));
    QCOMPARE(setAddressCommands(devices).size(), 3);
    QVERIFY(powerCycle(devices, MacB));
    QVERIFY2(run.waitForEvent(u"power-cycle"_s, 15000, 2), qPrintable(dump(run)));
    QVERIFY(devices.command(u"power-cycle "_s + MacB));
    QCOMPARE(run.finish(), 0);
    QStringList events = run.events();
    events.removeAll(u"gone Rack-B 192.0.2.100 192.0.2.22"_s); // as the silence lasted
    QCOMPARE(events, (QStringList{u"sent Rack-B 192.0.2.100 192.0.2.22"_s, u"power-cycle"_s,
                                  u"sent Rack-B 192.0.2.100 192.0.2.22"_s, u"power-cycle"_s,
                                  u"verified Rack-B 192.0.2.22 192.0.2.22"_s}));
    QCOMPARE(setAddressCommands(devices), QStringList(6, MacB + u">192.0.2.22"_s));
}

// A stray box announces A's planned address: A is sent nothing while it is there,
// and its address once the stray box is gone.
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
    QVERIFY2(run.waitForEvent(u"power-cycle"_s, 20000), qPrintable(dump(run)));
    QVERIFY(devices.command(u"power-cycle "_s + MacA));
    QCOMPARE(run.finish(), 0);
    QCOMPARE(run.events(), (QStringList{u"unplanned Stray 192.0.2.21"_s, inUse, u"sent Rack-A 192.0.2.100 192.0.2.21"_s,
                                        u"power-cycle"_s, u"verified Rack-A 192.0.2.21 192.0.2.21"_s}));
    QCOMPARE(setAddressCommands(devices), QStringList(3, MacA + u">192.0.2.21"_s));
}

// The second run as a check: A announces its planned address, and so does a stray
// box. A is not verified, the box is named, and the exit code says so.
void TestProvision::strayOnAPlannedAddress()
{
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--device"_s, device(u"Rack-A"_s, u"192.0.2.21"_s, MacA), u"--device"_s,
                            device(u"Stray"_s, u"192.0.2.21"_s, StrayMac)}),
             qPrintable(devices.errorString()));
    const PlanFile plan("02:00:00:00:0A:01,192.0.2.21\n", u"rack.csv"_s);
    QVERIFY(plan.isWritten());

    ProvisionRun run({plan.path(), u"--format"_s, u"json"_s, u"--timeout"_s, u"3"_s});
    QCOMPARE(run.finish(), 1);
    const QString inUse = u"address in use Rack-A 192.0.2.21 192.0.2.21 holder Stray "_s + StrayMac;
    QCOMPARE(run.events(), (QStringList{u"unplanned Stray 192.0.2.21"_s, inUse, u"final "_s + inUse}));
    QCOMPARE(setAddressCommands(devices), QStringList());
}

// A and B hold each other's planned addresses: both are moving, both are sent, and
// both verified after one power cycle of the bench.
void TestProvision::swappedAddresses()
{
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--device"_s, device(u"Rack-A"_s, u"192.0.2.22"_s, MacA), u"--device"_s,
                            device(u"Rack-B"_s, u"192.0.2.21"_s, MacB)}),
             qPrintable(devices.errorString()));
    const PlanFile plan("02:00:00:00:0A:01,192.0.2.21\n02:00:00:00:0A:02,192.0.2.22\n", u"rack.csv"_s);
    QVERIFY(plan.isWritten());

    ProvisionRun run({plan.path(), u"--format"_s, u"json"_s, u"--timeout"_s, u"60"_s});
    QVERIFY2(run.waitForEvent(u"power-cycle"_s), qPrintable(dump(run)));
    QVERIFY(devices.command(u"power-cycle all"_s));
    QCOMPARE(run.finish(), 0);
    QCOMPARE(run.events(), (QStringList{u"sent Rack-A 192.0.2.22 192.0.2.21"_s, u"sent Rack-B 192.0.2.21 192.0.2.22"_s,
                                        u"power-cycle"_s, u"verified Rack-A 192.0.2.21 192.0.2.21"_s,
                                        u"verified Rack-B 192.0.2.22 192.0.2.22"_s}));
}

// A bench of sixty powered up long before the run (windows of five seconds): the
// first power cycle brings every device back at its old address, sent again at once
// inside its new window; the second verifies them all.
void TestProvision::benchOfSixty()
{
    constexpr int Devices = 60;
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--power-window"_s, u"5"_s, u"--rack"_s, u"60,192.0.2.100"_s}),
             qPrintable(devices.errorString()));
    QByteArray planText = "mac,address\n";
    for (int device = 1; device <= Devices; ++device)
        planText += QByteArray("02:52:03:00:00:") + QByteArray::number(device, 16).rightJustified(2, '0').toUpper()
                    + ",192.0.2." + QByteArray::number(20 + device) + '\n';
    const PlanFile plan(planText, u"bench.csv"_s);
    QVERIFY(plan.isWritten());
    QTest::qWait(5500);

    ProvisionRun run({plan.path(), u"--format"_s, u"json"_s, u"--timeout"_s, u"120"_s});
    // The administrator: the whole bench power-cycled whenever provision asks.
    int cycles = 0;
    while (cycles < 4) {
        QVERIFY2(
            QTest::qWaitFor([&] { return !run.isRunning() || run.events().count(u"power-cycle"_s) > cycles; }, 30000),
            qPrintable(dump(run)));
        if (run.events().count(u"power-cycle"_s) == cycles)
            break;
        ++cycles;
        QVERIFY(powerCycle(devices, u"all"_s));
    }
    QCOMPARE(run.finish(), 0);
    QCOMPARE(cycles, 2);
    const QStringList events = run.events();
    QCOMPARE(events.filter(QRegularExpression(u"^verified Rack-\\d+ (192\\.0\\.2\\.\\d+) \\1$"_s)).size(), Devices);
    QCOMPARE(events.filter(u"power-cycle"_s), QStringList(2, u"power-cycle"_s));
    // Three copies in each window, the first one's closed.
    QCOMPARE(setAddressCommands(devices).size(), Devices * 6);
}

// A has its address waiting but is never power-cycled, C never powers up: the
// time-out or a signal ends the run with a line for each.
void TestProvision::endsWithTheDevicesNotVerified_data()
{
    QTest::addColumn<int>("signalNumber"); // 0: the time-out
    QTest::addColumn<int>("exitCode");

    QTest::newRow("time-out") << 0 << 1;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    QTest::newRow("Ctrl+C") << int(SIGINT) << 130;
    QTest::newRow("SIGHUP: the terminal closed") << int(SIGHUP) << 129;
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
    ProvisionRun run({plan.path(), u"--format"_s, u"json"_s, u"--timeout"_s, signalNumber == 0 ? u"9"_s : u"60"_s});
    QVERIFY2(run.waitForEvent(u"power-cycle"_s), qPrintable(dump(run)));
    if (signalNumber != 0) {
        QVERIFY(run.signal(signalNumber));
        QCOMPARE(run.finish(5000), exitCode);
    } else {
        QCOMPARE(run.finish(), exitCode);
        // Not before its time.
        QVERIFY2(clock.elapsed() >= 9000, qPrintable(QString::number(clock.elapsed())));
    }
    QCOMPARE(run.errors(), QString());
    QCOMPARE(run.events(),
             (QStringList{u"verified Rack-B 192.0.2.22 192.0.2.22"_s, u"sent Rack-A 192.0.2.100 192.0.2.21"_s,
                          u"power-cycle"_s, u"final address waiting Rack-A 192.0.2.100 192.0.2.21"_s,
                          u"final not found 192.0.2.23"_s}));
}

// A dry run over a bench with A in place, B to be sent its address and a stray box
// on C's: each judged in every format, and no set-address on the wire.
void TestProvision::dryRun_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("heading"); // the first line, before any event

    QTest::newRow("json") << u"json"_s << QByteArray("{");
    QTest::newRow("csv") << u"csv"_s << QByteArray("event,time,mac,name,address,planned,final,note,devices");
    QTest::newRow("table") << u"table"_s << QByteArray("Time");
}

void TestProvision::dryRun()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, heading);
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--device"_s, device(u"Rack-A"_s, u"192.0.2.21"_s, MacA), u"--device"_s,
                            device(u"Rack-B"_s, u"192.0.2.100"_s, MacB), u"--device"_s,
                            device(u"Rack-C"_s, u"192.0.2.101"_s, MacC), u"--device"_s,
                            device(u"Stray"_s, u"192.0.2.23"_s, StrayMac)}),
             qPrintable(devices.errorString()));
    const PlanFile plan(Plan, u"rack.csv"_s);
    QVERIFY(plan.isWritten());

    ProvisionRun run({plan.path(), u"--dry-run"_s, u"--format"_s, format});
    QCOMPARE(run.finish(), 1);
    QCOMPARE(run.errors(), QString());
    const QList<QByteArray> lines = run.output().trimmed().split('\n');
    QVERIFY2(lines.constFirst().startsWith(heading), run.output().constData());
    // Each judgement is one line that names the device by its MAC.
    const QList<std::pair<QByteArray, QString>> judged{
        {"verified", MacA}, {"would send", MacB}, {"address in use", MacC}, {"unplanned", StrayMac}};
    for (const auto &[event, mac] : judged) {
        QVERIFY2(
            std::any_of(lines.cbegin(), lines.cend(),
                        [&](const QByteArray &line) { return line.contains(event) && line.contains(mac.toLatin1()); }),
            qPrintable(QString::fromLatin1(event) + u' ' + mac + u'\n' + QString::fromUtf8(run.output())));
    }
    if (format == u"json") {
        QCOMPARE(run.events(),
                 (QStringList{u"unplanned Stray 192.0.2.23"_s, u"verified Rack-A 192.0.2.21 192.0.2.21"_s,
                              u"address in use Rack-C 192.0.2.101 192.0.2.23 holder Stray "_s + StrayMac,
                              u"final would send Rack-B 192.0.2.100 192.0.2.22"_s,
                              u"final address in use Rack-C 192.0.2.101 192.0.2.23 holder Stray "_s + StrayMac}));
    }
    // Whatever it sent has arrived once a datagram sent after its end has.
    const qsizetype heard = devices.received().size();
    QVERIFY(devices.command(u"send 192.0.2.2:9100 1b48454c4c4f1b"_s));
    QVERIFY(devices.waitForReceived(heard + 1));
    QVERIFY(discoveryRequests(devices) > 0);
    QCOMPARE(setAddressCommands(devices), QStringList());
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
    QTest::newRow("gone after no round") << Plan << QStringList{u"--gone-after"_s, u"0"_s}
                                         << u"--gone-after takes a number of rounds from 1 to 1000, not \"0\""_s;
    QTest::newRow("option of another command")
        << Plan << QStringList{u"--first"_s, u"192.0.2.5"_s} << u"--first does not go with provision"_s;
    QTest::newRow("a time-out for a dry run") << Plan << QStringList{u"--dry-run"_s, u"--timeout"_s, u"5"_s}
                                              << u"--timeout does not go with --dry-run: a dry run lasts one round"_s;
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

// A terminal as a person sees it: 60 columns by 20 rows, long lines wrapped, lines
// that leave the top kept in a scrollback; the cursor moves the status uses. As a
// terminal multiplexer does, clearing the screen from its top row keeps a copy of
// what was on it in the scrollback.
class Terminal
{
public:
    Terminal(int columns, int rows)
        : m_columns(columns)
        , m_rows(rows)
        , m_screen(rows)
    {
    }

    void resize(int columns) { m_columns = columns; }

    void feed(const QByteArray &bytes)
    {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                qsizetype end = i + 2;
                while (end < bytes.size() && !QChar::isLetter(uchar(bytes[end])))
                    ++end;
                const int count = std::max(1, bytes.mid(i + 2, end - i - 2).toInt());
                if (end < bytes.size() && bytes[end] == 'A')
                    m_row = std::max(0, m_row - count);
                else if (end < bytes.size() && bytes[end] == 'J')
                    clearBelow();
                else if (end < bytes.size() && bytes[end] == 'K')
                    m_screen[m_row].truncate(m_column);
                i = end;
            } else if (c == '\r') {
                m_column = 0;
            } else if (c == '\n') {
                newLine();
            } else {
                if (m_column == m_columns) {
                    newLine();
                    m_column = 0;
                }
                QByteArray &line = m_screen[m_row];
                line = line.leftJustified(m_column, ' ', true);
                line.replace(m_column, 1, QByteArray(1, c));
                ++m_column;
            }
        }
    }

    const QByteArrayList &scrollback() const { return m_scrollback; }
    const QByteArrayList &screen() const { return m_screen; }

private:
    void newLine()
    {
        if (++m_row == m_rows) {
            m_scrollback.append(m_screen.takeFirst());
            m_screen.append(QByteArray());
            m_row = m_rows - 1;
        }
    }

    void clearBelow()
    {
        if (m_row == 0 && m_column == 0) {
            for (const QByteArray &line : std::as_const(m_screen)) {
                if (!line.isEmpty())
                    m_scrollback.append(line);
            }
        }
        m_screen[m_row].truncate(m_column);
        for (int row = m_row + 1; row < m_rows; ++row)
            m_screen[row].clear();
    }

    int m_columns;
    int m_rows;
    int m_row = 0;
    int m_column = 0;
    QByteArrayList m_screen;
    QByteArrayList m_scrollback;
};

// On a terminal of 60x20 with thirty devices, more than it has rows, the status
// fits: no line wraps, nothing but the line printed before it goes into the
// scrollback, and after the terminal is made wider the status uses the width.
void TestProvision::statusOnATerminal()
{
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--rack"_s, u"30,192.0.2.100"_s}), qPrintable(devices.errorString()));
    QByteArray planText;
    for (int device = 1; device <= 30; ++device)
        planText += QByteArray("02:52:03:00:00:") + QByteArray::number(device, 16).rightJustified(2, '0').toUpper()
                    + ",192.0.2." + QByteArray::number(20 + device) + '\n';
    const PlanFile plan(planText, u"bench.csv"_s);
    QVERIFY(plan.isWritten());

    int terminal = -1;
    int terminalSide = -1;
    winsize size{20, 60, 0, 0};
    QVERIFY(::openpty(&terminal, &terminalSide, nullptr, nullptr, &size) == 0);
    const auto closeTerminal = qScopeGuard([&] {
        ::close(terminal);
        if (terminalSide >= 0)
            ::close(terminalSide);
    });
    QVERIFY(::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK) == 0);
    // A line already on the screen, as a shell's prompt is.
    Terminal screen(60, 20);
    screen.feed("$ ranvo-setup provision bench.csv\r\n");

    CompanionProcess cli;
    cli.setChildProcessModifier([terminalSide] { ::dup2(terminalSide, STDOUT_FILENO); });
    cli.start({u"provision"_s, plan.path()});
    QVERIFY(cli.waitForStarted());
    ::close(std::exchange(terminalSide, -1));

    QByteArray output;
    const auto read = [&] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
            output.append(buffer, got);
            screen.feed(QByteArray(buffer, got));
        }
        return screen.screen().join('\n');
    };
    QVERIFY2(QTest::qWaitFor([&] { return read().contains(">> 30 devices were sent their address"); }, 30000),
             read().constData());
    // A status as tall as the terminal allows pushes the line above it into the
    // scrollback, once; no copy of the status ever goes there.
    const QByteArrayList promptOnly{"$ ranvo-setup provision bench.csv"};
    QVERIFY2(screen.scrollback().isEmpty() || screen.scrollback() == promptOnly,
             screen.scrollback().join('\n').constData());
    for (const QByteArray &line : screen.screen())
        QVERIFY2(line.size() < 60, line.constData());
    QVERIFY(output.count("\x1b[K") > 40);

    size.ws_col = 100;
    QVERIFY(::ioctl(terminal, TIOCSWINSZ, &size) == 0);
    screen.resize(100);
    QVERIFY(devices.command(u"power-cycle all"_s));
    const CompanionProcess::Result result = cli.finish(15000);
    read();
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(screen.scrollback().isEmpty() || screen.scrollback() == promptOnly,
             screen.scrollback().join('\n').constData());
    QVERIFY2(screen.screen().contains("30/30 verified, 0 address waiting, 0 sending, 0 address in use, 0 gone, 0 not "
                                      "heard yet"),
             screen.screen().join('\n').constData());
}

QTEST_GUILESS_MAIN(TestProvision)
#include "tst_provision.moc"
