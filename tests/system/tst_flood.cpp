// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/tform1.h"

#include "tests/support/modalboxcatcher.h"
#include "tests/support/simulatorprocess.h"
#include "tests/support/udpdrops.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <optional>

#if defined(Q_OS_LINUX)
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

constexpr int FloodSeconds = 3;
constexpr quint32 FloodSeed = 9100;
constexpr int GeneratedDevices = 3;
// What the flood may leave behind: a fixed allowance for the allocator's working
// room, and per listed row far more than its three short texts take.
constexpr qint64 MemoryAllowance = 2 * 1024 * 1024;
constexpr qint64 MemoryPerRow = 1024;

// The flood's counts come back on a line of the simulator's own, which
// SimulatorProcess does not keep, so this test runs the simulator itself, the same
// way: in the device namespace that scripts/netns/run-in-netns.sh prepared.
class FloodingSimulator
{
public:
    struct Counts
    {
        qint64 valid = 0;
        qint64 total = 0;
    };

    ~FloodingSimulator()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool start(const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, qEnvironmentVariable("RANVO_DEVICE_NETNS"),
                                             qEnvironmentVariable("RANVO_SIMULATOR")}
                                     + arguments);
        return m_process.waitForStarted(10000) && waitForLine("ready", 10000).has_value();
    }

    bool command(const QString &line)
    {
        const QByteArray bytes = line.toUtf8() + '\n';
        return m_process.write(bytes) == bytes.size() && m_process.waitForBytesWritten(5000);
    }

    // "flooded VALID TOTAL"
    std::optional<Counts> waitForFlooded(int timeoutMs)
    {
        const std::optional<QByteArray> line = waitForLine("flooded ", timeoutMs);
        if (!line)
            return std::nullopt;
        const QList<QByteArray> words = line->split(' ');
        bool validOk = false;
        bool totalOk = false;
        const Counts counts{words.value(1).toLongLong(&validOk), words.value(2).toLongLong(&totalOk)};
        if (words.size() != 3 || !validOk || !totalOk)
            return std::nullopt;
        return counts;
    }

private:
    std::optional<QByteArray> waitForLine(QByteArrayView prefix, int timeoutMs)
    {
        std::optional<QByteArray> found;
        const bool settled = QTest::qWaitFor(
            [&] {
                m_output += m_process.readAllStandardOutput();
                qsizetype newline;
                while (!found && (newline = m_output.indexOf('\n')) >= 0) {
                    const QByteArray line = m_output.first(newline);
                    m_output.remove(0, newline + 1);
                    if (line.startsWith(prefix))
                        found = line;
                }
                return found.has_value() || m_process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return settled ? found : std::nullopt;
    }

    QProcess m_process;
    QByteArray m_output;
};

// Resident memory of this process; none where /proc does not tell.
std::optional<qint64> residentBytes()
{
#if defined(Q_OS_LINUX)
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const qint64 pages = statm.readAll().split(' ').value(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return pages * ::sysconf(_SC_PAGESIZE);
#else
    return std::nullopt;
#endif
}

QString macText(quint8 block, int number)
{
    return MacText({0x02, 0x52, block, quint8(number >> 16), quint8(number >> 8), quint8(number)});
}

} // namespace

// A segment gone mad: thousands of datagrams a second of every length, from several
// senders, with a valid announcement among them now and then. The program must list
// exactly the valid ones, complain about nothing, and not hoard the junk.
class TestFlood : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listsOnlyTheValidAnnouncements();

private:
    void discover(TForm1 &form) { QTest::mouseClick(form.findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton); }
    static QStringList listedMacs(const TForm1 &form)
    {
        QStringList macs;
        for (int row = 1; row < form.gridRowCount(); ++row) {
            const QString mac = form.cellText(row, DeviceGridModel::MacColumn);
            if (!mac.isEmpty())
                macs.append(mac);
        }
        return macs;
    }
};

void TestFlood::initTestCase()
{
    if (!SimulatorProcess::inTestNamespace())
        QSKIP("sends broadcasts: runs only inside the test network namespaces");
}

void TestFlood::listsOnlyTheValidAnnouncements()
{
    FloodingSimulator devices;
    QVERIFY2(devices.start({u"--count"_s, QString::number(GeneratedDevices)}), "the simulator did not start");
    TForm1 form;
    form.show();
    ModalBoxCatcher boxes;

    discover(form);
    QTRY_COMPARE(listedMacs(form).size(), GeneratedDevices);
    const std::optional<qint64> residentBefore = residentBytes();
    const qint64 dropsBefore = KernelUdpDrops(DevicePort);

    const QString target = qEnvironmentVariable("RANVO_PROGRAM_ADDRESS") + u":9100"_s;
    QVERIFY(devices.command(u"flood %1 %2 %3"_s.arg(target).arg(FloodSeconds).arg(FloodSeed)));
    const std::optional<FloodingSimulator::Counts> flooded = devices.waitForFlooded((FloodSeconds + 30) * 1000);
    QVERIFY(flooded);
    QVERIFY2(flooded->valid > 0 && flooded->total > 5 * flooded->valid,
             qPrintable(u"flooded %1 %2"_s.arg(flooded->valid).arg(flooded->total)));

    // The generated devices announced once more, after the flood, from the port the
    // flood did not use: once they are listed, everything before them has been read.
    QVERIFY(devices.command(u"announce "_s + target));
    const QString lastGenerated = macText(0x00, GeneratedDevices);
    QTRY_VERIFY_WITH_TIMEOUT(listedMacs(form).size() > GeneratedDevices && listedMacs(form).last() == lastGenerated,
                             30000);
    const std::optional<qint64> residentAfter = residentBytes();
    QCOMPARE(boxes.count(), 0);

    QStringList expected;
    for (int number = 1; number <= flooded->valid; ++number)
        expected.append(macText(0x02, number));
    const QStringList listed = listedMacs(form);
    const QStringList floodRows = listed.mid(GeneratedDevices, listed.size() - 2 * GeneratedDevices);
    const qint64 drops = KernelUdpDrops(DevicePort) - dropsBefore;
    if (drops == 0) {
        QCOMPARE(listed.size(), GeneratedDevices + flooded->valid + GeneratedDevices);
        QStringList sortedRows = floodRows;
        sortedRows.sort(); // upper-case hex of one length sorts as the numbers do
        QCOMPARE(sortedRows, expected);
    } else {
        // Whatever the kernel threw away is lost to any program; what did arrive must
        // still be valid announcements only, each once.
        const QSet<QString> floodSet(floodRows.cbegin(), floodRows.cend());
        QCOMPARE(floodSet.size(), floodRows.size());
        QVERIFY(QSet<QString>(expected.cbegin(), expected.cend()).contains(floodSet));
    }

    // A sanitizer build keeps freed memory aside on purpose; its resident size says
    // nothing about what the program holds on to.
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool measurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    constexpr bool measurable = false;
#else
    constexpr bool measurable = true;
#endif
#else
    constexpr bool measurable = true;
#endif
    if (measurable && residentBefore && residentAfter) {
        const qint64 growth = *residentAfter - *residentBefore;
        const qint64 bound = MemoryAllowance + MemoryPerRow * listed.size();
        qInfo("flooded with %lld datagrams, %lld of them announcements; resident memory grew by %lld bytes",
              flooded->total, flooded->valid, growth);
        QVERIFY2(growth < bound,
                 qPrintable(u"resident memory grew by %1 bytes for %2 listed rows (bound %3)"_s.arg(growth)
                                .arg(listed.size())
                                .arg(bound)));
    }

    // Still answering: a new discovery lists the devices afresh.
    discover(form);
    QTRY_COMPARE(listedMacs(form).size(), GeneratedDevices);
    QCOMPARE(boxes.count(), 0);

    if (drops > 0) {
        QSKIP(qPrintable(u"the kernel dropped %1 datagrams of the flood on this machine, so the exact "
                         "count of listed devices could not be checked"_s.arg(drops)));
    }
    if (!residentBefore || !residentAfter)
        QSKIP("resident memory is read from /proc/self/statm, which this system does not have");
}

QTEST_MAIN(TestFlood)
#include "tst_flood.moc"
