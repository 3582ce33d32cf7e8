// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/tform1.h"

#include "dialogs/messageboxes.h"
#include "tests/support/modalboxcatcher.h"
#include "tests/support/simulatorprocess.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

// One of the kernel's UDP counters for this network namespace (Linux), or -1. With
// them a test knows that a datagram has arrived, and what became of it, instead of
// guessing how long it takes:
//   NoPorts       arrived for a port that no socket holds, and dropped
//   InDatagrams   read off a socket by its program
//   OutDatagrams  sent
qint64 udpCounter(QByteArrayView name)
{
    QFile snmp(u"/proc/net/snmp"_s);
    if (!snmp.open(QIODevice::ReadOnly))
        return -1;
    // Procfs gives no size, so the file is read whole rather than line by line.
    QList<QByteArray> names;
    for (const QByteArray &line : snmp.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.value(0) != "Udp:")
            continue;
        if (names.isEmpty()) {
            names = words;
            continue;
        }
        const qsizetype column = names.indexOf(name.toByteArray());
        return column > 0 ? words.value(column).toLongLong() : -1;
    }
    return -1;
}

} // namespace

// Discovery against simulated devices on a private segment: the test runs on the
// program's side of a veth pair, the simulator on the other.
class TestDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listsEveryDevice();
    void enterRunsDiscoverWhenTheWindowOpens_data();
    void enterRunsDiscoverWhenTheWindowOpens();
    void hearsNothingBeforeFirstSend();
    void ignoresWrongLengths();
    void discoverEmptiesTheListFirst();
    void keepsSelectedRowNumber();
    void reportsTakenPortThenRecovers();
    void holdsDispatchWhileAcknowledgementBoxIsOpen();

private:
    void discover() { QTest::mouseClick(m_form->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton); }
    QStringList row(int number) const
    {
        return {m_form->cellText(number, DeviceGridModel::NameColumn),
                m_form->cellText(number, DeviceGridModel::LocationColumn),
                m_form->cellText(number, DeviceGridModel::MacColumn)};
    }
    int listedDevices() const
    {
        int rows = 0;
        while (!m_form->cellText(rows + 1, DeviceGridModel::MacColumn).isEmpty())
            ++rows;
        return rows;
    }
    QString programTarget() const { return qEnvironmentVariable("RANVO_PROGRAM_ADDRESS") + u":9100"_s; }

    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<SimulatorProcess> m_devices;
};

void TestDiscovery::initTestCase()
{
    if (!SimulatorProcess::inTestNamespace())
        QSKIP("sends broadcasts: runs only inside the test network namespaces");
}

void TestDiscovery::init()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    m_devices = std::make_unique<SimulatorProcess>();
    QVERIFY2(m_devices->start({u"--device"_s, u"Lab,10.1.2.3,8080,0A:0B:0C:0D:0E:0F"_s, u"--device"_s,
                               u"Caf\u00e9 <b>2</b>,192.168.1.20,80,00:0A:FF:10:02:9C"_s}),
             qPrintable(m_devices->errorString()));
}

void TestDiscovery::cleanup()
{
    m_devices.reset();
    m_form.reset();
}

void TestDiscovery::listsEveryDevice()
{
    discover();
    QTRY_COMPARE(listedDevices(), 2);
    QCOMPARE(row(1), (QStringList{u"Lab"_s, u"10.1.2.3:8080"_s, u"0A:0B:0C:0D:0E:0F"_s}));
    QCOMPARE(row(2), (QStringList{u"Caf\u00e9 <b>2</b>"_s, u"192.168.1.20:80"_s, u"00:0A:FF:10:02:9C"_s}));

    // What went on the wire: exactly the seven request bytes, from port 9100.
    QVERIFY(m_devices->waitForReceived(1));
    const auto received = m_devices->received();
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().bytes.toHex(), QByteArray("1b48454c4c4f1b"));
    QCOMPARE(received.first().senderPort, quint16(9100));
    QCOMPARE(received.first().sender, qEnvironmentVariable("RANVO_PROGRAM_ADDRESS"));
}

void TestDiscovery::enterRunsDiscoverWhenTheWindowOpens_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void TestDiscovery::enterRunsDiscoverWhenTheWindowOpens()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QWidget *focused = QApplication::focusWidget();
    QCOMPARE(focused, m_form->findChild<QPushButton *>(u"Button1"_s));

    QTest::keyClick(focused, Qt::Key(key), modifiers);
    QTRY_COMPARE(listedDevices(), 2);
    QVERIFY(m_devices->waitForReceived(1));
    QCOMPARE(m_devices->received().first().bytes.toHex(), QByteArray("1b48454c4c4f1b"));
}

void TestDiscovery::hearsNothingBeforeFirstSend()
{
    // Until the first request the program has no socket: an unasked announcement is
    // lost. The kernel counts both of them dropped for want of a socket on the port.
    const qint64 droppedBefore = udpCounter("NoPorts");
    QVERIFY(droppedBefore >= 0);
    QVERIFY(m_devices->command(u"announce "_s + programTarget()));
    QTRY_COMPARE_GE(udpCounter("NoPorts"), droppedBefore + 2);
    QCOMPARE(listedDevices(), 0);

    discover();
    QTRY_COMPARE(listedDevices(), 2);
    QTest::qWait(200);
    QCOMPARE(listedDevices(), 2);
}

void TestDiscovery::ignoresWrongLengths()
{
    discover();
    QTRY_COMPARE(listedDevices(), 2);

    ModalBoxCatcher boxes;
    const QByteArray valid = QByteArray::fromHex("00"
                                                 "4e657700"
                                                 + QByteArray(34, '0')
                                                 + "0a000009"
                                                   "5000"
                                                   "020000000009");
    QCOMPARE(valid.size(), 34);
    // 33 and 35 bytes are nothing; the valid one after them shows they were read.
    QVERIFY(m_devices->command(u"send %1 %2"_s.arg(programTarget(), QString::fromLatin1(valid.chopped(1).toHex()))));
    QVERIFY(
        m_devices->command(u"send %1 %2"_s.arg(programTarget(), QString::fromLatin1(QByteArray(valid + 'x').toHex()))));
    QVERIFY(
        m_devices->command(u"send %1 %2"_s.arg(programTarget(), QString::fromLatin1(QByteArray(9000, 'F').toHex()))));
    QVERIFY(m_devices->command(u"send %1 %2"_s.arg(programTarget(), QString::fromLatin1(valid.toHex()))));
    QTRY_COMPARE(listedDevices(), 3);
    QCOMPARE(row(3), (QStringList{u"New"_s, u"10.0.0.9:80"_s, u"02:00:00:00:00:09"_s}));
    QCOMPARE(boxes.count(), 0);
}

void TestDiscovery::discoverEmptiesTheListFirst()
{
    discover();
    QTRY_COMPARE(listedDevices(), 2);
    discover();
    // Emptied by the click itself, before any answer can arrive.
    QCOMPARE(listedDevices(), 0);
    QTRY_COMPARE(listedDevices(), 2);
    QCOMPARE(row(3), (QStringList{QString(), QString(), QString()}));
    QVERIFY(m_devices->waitForReceived(2));
}

void TestDiscovery::keepsSelectedRowNumber()
{
    m_devices.reset();
    m_devices = std::make_unique<SimulatorProcess>();
    QVERIFY2(m_devices->start({u"--count"_s, u"4"_s}), qPrintable(m_devices->errorString()));

    discover();
    QTRY_COMPARE(listedDevices(), 4);
    m_form->selectRow(3);
    const QString third = m_form->cellText(3, DeviceGridModel::MacColumn);

    discover();
    QTRY_COMPARE(listedDevices(), 4);
    QCOMPARE(m_form->selectedRow(), 3);
    QCOMPARE(m_form->cellText(3, DeviceGridModel::MacColumn), third);
}

void TestDiscovery::reportsTakenPortThenRecovers()
{
    // The holder offers to share the port: only a program that binds it for itself
    // alone is refused, as it must be, since a shared port would let answers go to
    // the other program.
    auto holder = std::make_unique<QUdpSocket>();
    QVERIFY(holder->bind(QHostAddress::AnyIPv4, DevicePort,
                         QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));

    ModalBoxCatcher boxes;
    const qint64 sentBefore = udpCounter("OutDatagrams");
    QVERIFY(sentBefore >= 0);
    discover();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes().first().text, u"Could not bind socket. Address and port are already in use."_s);
    QCOMPARE(boxes.boxes().first().title, ApplicationTitle());
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    // Nothing went out: a send is counted by the time it returns.
    QCOMPARE(udpCounter("OutDatagrams"), sentBefore);
    QCOMPARE(listedDevices(), 0);
    QCOMPARE(m_devices->received().size(), 0);
    QVERIFY(!m_form->findChild<QPushButton *>(u"Button2"_s)->isEnabled());

    holder.reset();
    discover();
    QTRY_COMPARE(listedDevices(), 2);
    QCOMPARE(boxes.count(), 1);
}

void TestDiscovery::holdsDispatchWhileAcknowledgementBoxIsOpen()
{
    discover();
    QTRY_COMPARE(listedDevices(), 2);

    // While the success box of an acknowledgement is open, two more announcements
    // arrive. They must wait, and be listed once the box is closed.
    int listedWhileOpen = -1;
    ModalBoxCatcher boxes([&](QWidget *modal) {
        const qint64 readBefore = udpCounter("InDatagrams");
        QVERIFY(m_devices->command(u"announce "_s + programTarget()));
        // Both have been read off the socket while the box is open ...
        QTRY_COMPARE_GE(udpCounter("InDatagrams"), readBefore + 2);
        // ... and are still not listed a while after.
        QTest::qWait(200);
        listedWhileOpen = listedDevices();
        boxes.acceptMessageBox(modal);
    });
    // Lab answers Factory Defaults at once; its box is open while the two arrive.
    m_form->selectRow(1);
    QTest::mouseClick(m_form->findChild<QPushButton *>(u"Button2"_s), Qt::LeftButton);

    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.texts(), QStringList{u"Factory Defaults Set Successfully"_s});
    QCOMPARE(listedWhileOpen, 2);
    QTRY_COMPARE(listedDevices(), 4);
    QCOMPARE(row(3), (QStringList{u"Lab"_s, u"10.1.2.3:8080"_s, u"0A:0B:0C:0D:0E:0F"_s}));
    QCOMPARE(m_form->cellText(4, DeviceGridModel::MacColumn), u"00:0A:FF:10:02:9C"_s);
}

QTEST_MAIN(TestDiscovery)
#include "tst_discovery.moc"
