// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Checks the harness and the device simulator that the end-to-end tests stand on:
// the segment between the two namespaces carries a limited broadcast, and the
// simulated devices answer with the exact bytes and in the ways a test asks for.

#include "devicedatagrams.h"
#include "simulatorprocess.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace {

const QString LabDevice = u"Lab,10.1.2.3,8080,0A:0B:0C:0D:0E:0F"_s;

QByteArray discoveryRequest()
{
    return QByteArray(Ranvo::DiscoveryRequest.data(), Ranvo::DiscoveryRequest.size());
}

// Byte 0, the name field (21 bytes), then address, port (low byte first) and MAC.
QByteArray announcementBytes(char first, QByteArrayView nameField, QByteArrayView tailHex)
{
    return first + nameField.toByteArray() + QByteArray(Ranvo::NameFieldSize - nameField.size(), '\0')
        + QByteArray::fromHex(tailHex.toByteArray());
}

// The program's end of the segment, bound where the program binds.
class ProgramPort
{
public:
    bool bind()
    {
        return m_socket.bind(QHostAddress::AnyIPv4, Ranvo::DevicePort, QAbstractSocket::DontShareAddress);
    }

    bool send(const QByteArray &bytes, const QHostAddress &to = QHostAddress::Broadcast)
    {
        return m_socket.writeDatagram(bytes, to, Ranvo::DevicePort) == bytes.size();
    }

    // Waits until `count` datagrams from the device side have come. A broadcast of
    // ours is looped back to this socket too; it is not the devices' and is dropped.
    bool waitFor(qsizetype count)
    {
        return QTest::qWaitFor(
            [this, count] {
                while (m_socket.hasPendingDatagrams()) {
                    const QNetworkDatagram datagram = m_socket.receiveDatagram();
                    if (datagram.senderAddress() != ownAddress())
                        m_datagrams.append(datagram);
                }
                return m_datagrams.size() >= count;
            },
            5000);
    }

    const QList<QNetworkDatagram> &datagrams() const { return m_datagrams; }
    QByteArrayList payloads() const
    {
        QByteArrayList payloads;
        for (const QNetworkDatagram &datagram : m_datagrams)
            payloads.append(datagram.data());
        return payloads;
    }

    static QHostAddress ownAddress() { return QHostAddress(qEnvironmentVariable("RANVO_PROGRAM_ADDRESS")); }
    static QHostAddress deviceAddress() { return QHostAddress(qEnvironmentVariable("RANVO_DEVICE_ADDRESS")); }

private:
    QUdpSocket m_socket;
    QList<QNetworkDatagram> m_datagrams;
};

} // namespace

class TestSimulator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void broadcastDiscoveryIsAnsweredByEveryDevice();
    void announcementLayout_data();
    void announcementLayout();
    void acknowledgementModes();
    void sendsWhatStandardInputAsks();
    void refusesToStart_data();
    void refusesToStart();
    void reportsPortInUse();
};

void TestSimulator::initTestCase()
{
    if (!SimulatorProcess::inTestNamespace())
        QSKIP("needs the private network of tests/netns/run-in-netns.sh");
}

void TestSimulator::broadcastDiscoveryIsAnsweredByEveryDevice()
{
    SimulatorProcess simulator;
    QVERIFY2(simulator.start({u"--device"_s, LabDevice, u"--count"_s, u"2"_s}),
             qPrintable(simulator.errorString()));
    ProgramPort program;
    QVERIFY(program.bind());

    QVERIFY(program.send(discoveryRequest()));

    QVERIFY(program.waitFor(3));
    for (const QNetworkDatagram &datagram : program.datagrams()) {
        QCOMPARE(datagram.senderAddress(), ProgramPort::deviceAddress());
        QCOMPARE(datagram.senderPort(), Ranvo::DevicePort);
    }
    QCOMPARE(program.datagrams()[0].data(), announcementBytes(0, "Lab", "0a010203" "901f" "0a0b0c0d0e0f"));
    const Ranvo::DeviceAnnouncement first{u"Ranvo-0001"_s, {198, 51, 100, 1}, 80, {0x02, 0x52, 0, 0, 0, 1}};
    const Ranvo::DeviceAnnouncement second{u"Ranvo-0002"_s, {198, 51, 100, 2}, 80, {0x02, 0x52, 0, 0, 0, 2}};
    QCOMPARE(Ranvo::ParseAnnouncement(program.datagrams()[1].data()), first);
    QCOMPARE(Ranvo::ParseAnnouncement(program.datagrams()[2].data()), second);

    QVERIFY(simulator.waitForReceived(1));
    const SimulatorProcess::Received request{ProgramPort::ownAddress().toString(), Ranvo::DevicePort,
                                             discoveryRequest()};
    QCOMPARE(simulator.received(), QList{request});
}

void TestSimulator::announcementLayout_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("name filling the field has no NUL")
        << QStringList{u"--device"_s, u"ABCDEFGHIJKLMNOPQRSTU,192.0.2.77,65535,ff-ff-ff-ff-ff-fe"_s}
        << announcementBytes(0, "ABCDEFGHIJKLMNOPQRSTU", "c000024d" "ffff" "fffffffffffe");
    QTest::newRow("Latin-1 name, one byte per character")
        << QStringList{u"--device"_s, u"Caf\u00e9 \u00c4,10.0.0.1,1,00:00:00:00:00:01"_s}
        << announcementBytes(0, "Caf\xe9 \xc4", "0a000001" "0100" "000000000001");
    QTest::newRow("comma in the name, late acknowledgement")
        << QStringList{u"--device"_s, u"Lab, floor 2,10.0.0.2,256,00:00:00:00:00:02,20ms"_s}
        << announcementBytes(0, "Lab, floor 2", "0a000002" "0001" "000000000002");
    QTest::newRow("first byte from the command line")
        << QStringList{u"--first-byte"_s, u"165"_s, u"--device"_s, LabDevice}
        << announcementBytes('\xa5', "Lab", "0a010203" "901f" "0a0b0c0d0e0f");
}

void TestSimulator::announcementLayout()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);

    SimulatorProcess simulator;
    QVERIFY2(simulator.start(arguments), qPrintable(simulator.errorString()));
    ProgramPort program;
    QVERIFY(program.bind());

    QVERIFY(simulator.command(u"announce "_s + ProgramPort::ownAddress().toString() + u":9100"_s));

    QVERIFY(program.waitFor(1));
    QCOMPARE(program.datagrams()[0].data(), expected);
}

void TestSimulator::acknowledgementModes()
{
    const Ranvo::MacAddress immediate{0x02, 0, 0, 0, 0, 0x01};
    const Ranvo::MacAddress late{0x02, 0, 0, 0, 0, 0x02};
    const Ranvo::MacAddress silent{0x02, 0, 0, 0, 0, 0x03};
    const Ranvo::MacAddress unknown{0x02, 0, 0, 0, 0, 0x04};
    SimulatorProcess simulator;
    QVERIFY2(simulator.start({u"--device"_s, u"Now,10.0.0.1,80,02:00:00:00:00:01"_s,
                              u"--device"_s, u"Late,10.0.0.2,80,02:00:00:00:00:02,300ms"_s,
                              u"--device"_s, u"Never,10.0.0.3,80,02:00:00:00:00:03,never"_s}),
             qPrintable(simulator.errorString()));
    ProgramPort program;
    QVERIFY(program.bind());
    const QByteArrayList commands{
        Ranvo::BuildFactoryDefaultsCommand(silent),
        Ranvo::BuildFactoryDefaultsCommand(unknown),
        Ranvo::BuildSetAddressCommand(late, {10, 9, 8, 7}),
        Ranvo::BuildFactoryDefaultsCommand(immediate),
    };

    for (const QByteArray &command : commands)
        QVERIFY(program.send(command));

    // The only answers are the immediate device's, then the late one's although its
    // command went first: an answer from the silent device or for the unknown MAC
    // would come before both.
    QVERIFY(program.waitFor(2));
    QCOMPARE(program.payloads(), (QByteArrayList{"FACT", "IP  "}));

    QVERIFY(simulator.waitForReceived(commands.size()));
    const QList<SimulatorProcess::Received> received = simulator.received();
    QCOMPARE(received.size(), commands.size());
    for (qsizetype i = 0; i < commands.size(); ++i) {
        QCOMPARE(received[i].bytes, commands[i]);
        QCOMPARE(received[i].senderPort, Ranvo::DevicePort);
    }
}

void TestSimulator::sendsWhatStandardInputAsks()
{
    SimulatorProcess simulator;
    QVERIFY2(simulator.start({}), qPrintable(simulator.errorString()));
    ProgramPort program;
    QVERIFY(program.bind());
    const QString target = ProgramPort::ownAddress().toString() + u":9100"_s;

    // A bad line is reported and skipped; the lines after it still work.
    QVERIFY(simulator.command(u"send "_s + target + u" 1b4"_s));
    QVERIFY(simulator.command(u"send "_s + target + u" 00ff1b"_s));
    QVERIFY(simulator.command(u"send "_s + target));

    QVERIFY(program.waitFor(2));
    QCOMPARE(program.payloads(), (QByteArrayList{QByteArray("\x00\xff\x1b", 3), QByteArray()}));
    QCOMPARE(program.datagrams()[0].senderPort(), Ranvo::DevicePort);
}

void TestSimulator::refusesToStart_data()
{
    QTest::addColumn<QStringList>("arguments");

    const auto device = [](const QString &fields) { return QStringList{u"--device"_s, fields}; };
    QTest::newRow("name of 22 characters") << device(u"ABCDEFGHIJKLMNOPQRSTUV,10.0.0.1,80,00:00:00:00:00:01"_s);
    QTest::newRow("name outside Latin-1") << device(u"\u0141\u00f3d\u017a,10.0.0.1,80,00:00:00:00:00:01"_s);
    QTest::newRow("short address") << device(u"Lab,10.1,80,00:00:00:00:00:01"_s);
    QTest::newRow("port too big") << device(u"Lab,10.0.0.1,65536,00:00:00:00:00:01"_s);
    QTest::newRow("MAC of five bytes") << device(u"Lab,10.0.0.1,80,00:00:00:00:01"_s);
    QTest::newRow("unknown acknowledgement") << device(u"Lab,10.0.0.1,80,00:00:00:00:00:01,soon"_s);
    QTest::newRow("unknown option") << QStringList{u"--no-such-option"_s, u"3"_s};
}

void TestSimulator::refusesToStart()
{
    QFETCH(QStringList, arguments);

    SimulatorProcess simulator;
    QVERIFY(!simulator.start(arguments));
    QVERIFY2(simulator.errorString().contains(u"exited with code 2"_s), qPrintable(simulator.errorString()));
}

void TestSimulator::reportsPortInUse()
{
    SimulatorProcess first;
    QVERIFY2(first.start({}), qPrintable(first.errorString()));
    SimulatorProcess second;

    QVERIFY(!second.start({}));
    QVERIFY2(second.errorString().contains(u"cannot listen on UDP port 9100"_s),
             qPrintable(second.errorString()));
}

QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
