// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// The check every test, benchmark and tool runs before it broadcasts or touches a
// link: it says yes inside the harness's namespaces and no in the machine's own, even
// with the harness's variable set there. Nothing here sends a datagram, so a broken
// check cannot make this test reach a real network: the machine's namespace is only
// entered to ask the question (this program's --report mode prints two numbers).

#include "tests/support/simulatorprocess.h"
#include "tests/support/testnetwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr int ProcessTimeoutMs = 10000;

// "private=P test=T": what this program's check says where it runs.
QByteArray report()
{
    return "private=" + QByteArray::number(int(Ranvo::TestNetwork::isPrivateNetworkNamespace()))
           + " test=" + QByteArray::number(int(Ranvo::TestNetwork::inTestNetwork()));
}

} // namespace

class TestTestNetwork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void insideTheHarness();
    void askedFromElsewhere_data();
    void askedFromElsewhere();
    void namespaceFiles_data();
    void namespaceFiles();
    void initialNamespaceFile_data();
    void initialNamespaceFile();
    void simulatorRefusesAnUnknownDeviceNamespace();
};

void TestTestNetwork::initTestCase()
{
    // Only the answers inside the harness are known in advance; nothing here sends.
    if (qEnvironmentVariableIsEmpty("RANVO_TEST_NETNS"))
        QSKIP("compares the harness's namespace with the machine's: ctest runs it through "
              "scripts/netns/run-in-netns.sh");
}

void TestTestNetwork::insideTheHarness()
{
    QVERIFY(Ranvo::TestNetwork::isPrivateNetworkNamespace());
    QVERIFY(Ranvo::TestNetwork::inTestNetwork());
    QVERIFY(SimulatorProcess::inTestNamespace());
    QCOMPARE(report(), QByteArray("private=1 test=1"));
}

// The same program, started elsewhere, with or without the harness's variable.
void TestTestNetwork::askedFromElsewhere_data()
{
    QTest::addColumn<QStringList>("launcher");
    QTest::addColumn<bool>("harnessVariable");
    QTest::addColumn<QByteArray>("expected");

    const QString initial = QString::fromStdString(Ranvo::TestNetwork::initialNetworkNamespaceFile());
    const QStringList machineNamespace{u"nsenter"_s, u"--net="_s + initial, u"--"_s};
    QTest::newRow("machine's namespace, harness variable set")
        << machineNamespace << true << QByteArray("private=0 test=0");
    QTest::newRow("machine's namespace, no harness variable")
        << machineNamespace << false << QByteArray("private=0 test=0");
    QTest::newRow("test namespace, no harness variable") << QStringList{} << false << QByteArray("private=1 test=0");
    // A user who may not look at process 1 cannot tell; that must mean no.
    QTest::newRow("test namespace, process 1 hidden from the user")
        << QStringList{u"setpriv"_s, u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"--"_s} << true
        << QByteArray("private=0 test=0");
}

void TestTestNetwork::askedFromElsewhere()
{
    QFETCH(QStringList, launcher);
    QFETCH(bool, harnessVariable);
    QFETCH(QByteArray, expected);

    QVERIFY2(!Ranvo::TestNetwork::initialNetworkNamespaceFile().empty(), "the machine's namespace cannot be read");
    if (!launcher.isEmpty() && QStandardPaths::findExecutable(launcher.first()).isEmpty())
        QSKIP(qPrintable(launcher.first() + u" (util-linux) is not installed"_s));
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (harnessVariable)
        environment.insert(u"RANVO_TEST_NETNS"_s, u"1"_s);
    else
        environment.remove(u"RANVO_TEST_NETNS"_s);
    probe.setProcessEnvironment(environment);
    const QStringList command = launcher + QStringList{QCoreApplication::applicationFilePath(), u"--report"_s};
    probe.start(command.first(), command.mid(1));
    QVERIFY2(probe.waitForFinished(ProcessTimeoutMs), qPrintable(probe.errorString()));
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
             probe.readAllStandardError().constData());
    QCOMPARE(probe.readAllStandardOutput().trimmed(), expected);
}

void TestTestNetwork::namespaceFiles_data()
{
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<bool>("isPrivate");

    const QString self = u"/proc/self/ns/net"_s;
    const QString first = QString::fromStdString(Ranvo::TestNetwork::initialNetworkNamespaceFile());
    const QString device = u"/var/run/netns/"_s + qEnvironmentVariable("RANVO_DEVICE_NETNS");
    QTest::newRow("this namespace") << self << first << true;
    QTest::newRow("the device namespace, by its name") << device << first << true;
    QTest::newRow("the machine's namespace") << first << first << false;
    QTest::newRow("the same namespace by two paths")
        << self << u"/proc/%1/ns/net"_s.arg(QCoreApplication::applicationPid()) << false;
    // Not being able to look must never pass for being elsewhere.
    QTest::newRow("own file missing") << u"/proc/self/ns/no-such-namespace"_s << first << false;
    QTest::newRow("initial file missing") << self << u"/proc/self/ns/no-such-namespace"_s << false;
    QTest::newRow("both missing") << u"/nonexistent/a"_s << u"/nonexistent/b"_s << false;
}

void TestTestNetwork::namespaceFiles()
{
    QFETCH(QString, own);
    QFETCH(QString, initial);
    QFETCH(bool, isPrivate);

    QCOMPARE(Ranvo::TestNetwork::isPrivateNetworkNamespace(own.toStdString(), initial.toStdString()), isPrivate);
}

// Where process 1 is closed to us, the kernel's own threads tell the machine's
// namespace; a process that only looks like one by its name does not.
void TestTestNetwork::initialNamespaceFile_data()
{
    QTest::addColumn<QStringList>("files"); // "PATH" or "PATH=CONTENT", under a stand-in for /proc
    QTest::addColumn<QString>("expected");  // relative to it; empty for none

    const QString kthreadd = u"2/stat=2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 0 0 0 20 0 1 0 23"_s;
    QTest::newRow("process 1 readable") << QStringList{u"1/ns/net"_s, kthreadd, u"2/ns/net"_s} << u"1/ns/net"_s;
    QTest::newRow("process 1 closed, 2 a kernel thread") << QStringList{kthreadd, u"2/ns/net"_s} << u"2/ns/net"_s;
    QTest::newRow("process 1 closed, 2 an ordinary process")
        << QStringList{u"2/stat=2 (bash) S 1 2 2 0 -1 4194304 0 0 0 0 0 0 0 0 20 0 1 0 23"_s, u"2/ns/net"_s}
        << QString();
    QTest::newRow("process 2 named to look like a kernel thread")
        << QStringList{u"2/stat=2 (x) S 0 0 0 0 -1 2129984 0) S 1 2 2 0 -1 4194304 0 0 0 0 0"_s, u"2/ns/net"_s}
        << QString();
    QTest::newRow("kernel thread's namespace closed") << QStringList{kthreadd} << QString();
    QTest::newRow("nothing readable") << QStringList{} << QString();
}

void TestTestNetwork::initialNamespaceFile()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);

    QTemporaryDir proc;
    QVERIFY(proc.isValid());
    for (const QString &file : std::as_const(files)) {
        const QString path = proc.filePath(file.section(u'=', 0, 0));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.write(file.section(u'=', 1).toLatin1() + '\n') > 0);
    }
    const std::string found = Ranvo::TestNetwork::initialNetworkNamespaceFile(proc.path().toStdString());
    QCOMPARE(QString::fromStdString(found), expected.isEmpty() ? QString() : proc.filePath(expected));
}

void TestTestNetwork::simulatorRefusesAnUnknownDeviceNamespace()
{
    // The simulator is started by namespace name; a name that is no private
    // namespace is refused before anything runs.
    const QByteArray saved = qgetenv("RANVO_DEVICE_NETNS");
    qputenv("RANVO_DEVICE_NETNS", "ranvo-no-such-namespace");
    SimulatorProcess simulator;
    const bool started = simulator.start({});
    qputenv("RANVO_DEVICE_NETNS", saved);
    QVERIFY(!started);
    QVERIFY2(simulator.errorString().contains(u"names no private network namespace"_s),
             qPrintable(simulator.errorString()));
}

int main(int argc, char *argv[])
{
    // Asked from another namespace or as another user: answer and leave, before Qt
    // is even started.
    if (argc == 2 && std::strcmp(argv[1], "--report") == 0) {
        std::puts(report().constData());
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestTestNetwork test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testnetwork.moc"
