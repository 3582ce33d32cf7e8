// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Checks the harness and the device simulator that the end-to-end tests stand on:
// the segment between the two namespaces carries a limited broadcast, and the
// simulated devices answer with the exact bytes and in the ways a test asks for.

#include "protocol/devicedatagrams.h"
#include "protocol/devicerow.h"
#include "tests/support/simulatorprocess.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <utility>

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
    bool bind() { return m_socket.bind(QHostAddress::AnyIPv4, Ranvo::DevicePort, QAbstractSocket::DontShareAddress); }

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

    // What has come so far, forgotten here so that the next waitFor() counts afresh.
    QList<QNetworkDatagram> take() { return std::exchange(m_datagrams, {}); }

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

// "Rack-01 10.0.0.100" for each announcement, "ack FACT" for anything else.
QStringList describe(const QList<QNetworkDatagram> &datagrams)
{
    QStringList texts;
    for (const QNetworkDatagram &datagram : datagrams) {
        if (const std::optional<Ranvo::DeviceAnnouncement> device = Ranvo::ParseAnnouncement(datagram.data()))
            texts.append(device->name + u' ' + Ranvo::AddressText(device->address));
        else
            texts.append(u"ack "_s + QString::fromLatin1(datagram.data()));
    }
    return texts;
}

QByteArray powerCycledLine(QByteArrayView mac, QByteArrayView address)
{
    return "power-cycled " + mac.toByteArray() + ' ' + address.toByteArray();
}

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
    void commandsOutsidePowerWindowAreIgnored();
    void powerCycleBringsTheCommandedAddress();
    void silentDeviceAnswersNothingUntilResumed();
    void silenceDropsAnAnswerStillOwed();
    void refusesToStart_data();
    void refusesToStart();
    void reportsPortInUse();
};

void TestSimulator::initTestCase()
{
    if (!SimulatorProcess::inTestNamespace())
        QSKIP("needs the private network of scripts/netns/run-in-netns.sh");
}

void TestSimulator::broadcastDiscoveryIsAnsweredByEveryDevice()
{
    SimulatorProcess simulator;
    QVERIFY2(simulator.start({u"--device"_s, LabDevice, u"--count"_s, u"2"_s}), qPrintable(simulator.errorString()));
    ProgramPort program;
    QVERIFY(program.bind());

    QVERIFY(program.send(discoveryRequest()));

    QVERIFY(program.waitFor(3));
    for (const QNetworkDatagram &datagram : program.datagrams()) {
        QCOMPARE(datagram.senderAddress(), ProgramPort::deviceAddress());
        QCOMPARE(datagram.senderPort(), Ranvo::DevicePort);
    }
    QCOMPARE(program.datagrams()[0].data(), announcementBytes(0, "Lab",
                                                              "0a010203"
                                                              "901f"
                                                              "0a0b0c0d0e0f"));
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
        << announcementBytes(0, "ABCDEFGHIJKLMNOPQRSTU",
                             "c000024d"
                             "ffff"
                             "fffffffffffe");
    QTest::newRow("Latin-1 name, one byte per character")
        << QStringList{u"--device"_s, u"Caf\u00e9 \u00c4,10.0.0.1,1,00:00:00:00:00:01"_s}
        << announcementBytes(0, "Caf\xe9 \xc4",
                             "0a000001"
                             "0100"
                             "000000000001");
    QTest::newRow("comma in the name, late acknowledgement")
        << QStringList{u"--device"_s, u"Lab, floor 2,10.0.0.2,256,00:00:00:00:00:02,20ms"_s}
        << announcementBytes(0, "Lab, floor 2",
                             "0a000002"
                             "0001"
                             "000000000002");
    QTest::newRow("first byte from the command line")
        << QStringList{u"--first-byte"_s, u"165"_s, u"--device"_s, LabDevice}
        << announcementBytes('\xa5', "Lab",
                             "0a010203"
                             "901f"
                             "0a0b0c0d0e0f");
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
    QVERIFY2(simulator.start({u"--device"_s, u"Now,10.0.0.1,80,02:00:00:00:00:01"_s, u"--device"_s,
                              u"Late,10.0.0.2,80,02:00:00:00:00:02,300ms"_s, u"--device"_s,
                              u"Never,10.0.0.3,80,02:00:00:00:00:03,never"_s}),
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

void TestSimulator::commandsOutsidePowerWindowAreIgnored()
{
    const Ranvo::MacAddress mac{0x02, 0, 0, 0, 0, 0x01};
    SimulatorProcess simulator;
    QVERIFY2(simulator.start({u"--power-window"_s, u"2"_s, u"--device"_s, u"Late,10.0.0.1,80,02:00:00:00:00:01"_s}),
             qPrintable(simulator.errorString()));
    ProgramPort program;
    QVERIFY(program.bind());

    // Past the window that opened when the simulator started.
    QTest::qWait(2500);
    QVERIFY(program.send(Ranvo::BuildSetAddressCommand(mac, {10, 0, 0, 9})));
    QVERIFY(program.send(Ranvo::BuildFactoryDefaultsCommand(mac)));
    QVERIFY(program.send(discoveryRequest()));

    // One socket answers in order, so an acknowledgement would come before the
    // announcement: discovery is answered, the commands are not.
    QVERIFY(program.waitFor(1));
    QCOMPARE(describe(program.take()), QStringList{u"Late 10.0.0.1"_s});

    // Nor did they change anything, and a power cycle opens the window again.
    QVERIFY(simulator.command(u"power-cycle 02:00:00:00:00:01"_s));
    QVERIFY(simulator.waitForLine(powerCycledLine("02:00:00:00:00:01", "10.0.0.1")));
    QVERIFY(program.send(Ranvo::BuildSetAddressCommand(mac, {10, 0, 0, 9})));
    QVERIFY(program.waitFor(1));
    QCOMPARE(describe(program.take()), QStringList{u"ack IP  "_s});
}

void TestSimulator::powerCycleBringsTheCommandedAddress()
{
    const Ranvo::MacAddress second{0x02, 0x52, 0x03, 0, 0, 0x02};
    SimulatorProcess simulator;
    QVERIFY2(simulator.start({u"--rack"_s, u"2,10.0.0.100"_s}), qPrintable(simulator.errorString()));
    ProgramPort program;
    QVERIFY(program.bind());
    const auto discover = [&program] {
        const qsizetype before = program.datagrams().size();
        return program.send(discoveryRequest()) && program.waitFor(before + 2);
    };

    QVERIFY(program.send(Ranvo::BuildSetAddressCommand(second, {10, 0, 0, 102})));
    QVERIFY(program.waitFor(1));
    QVERIFY(discover());
    QCOMPARE(describe(program.take()), (QStringList{u"ack IP  "_s, u"Rack-01 10.0.0.100"_s, u"Rack-02 10.0.0.100"_s}));

    QVERIFY(simulator.command(u"power-cycle 02-52-03-00-00-02"_s));
    QVERIFY(simulator.waitForLine(powerCycledLine("02:52:03:00:00:02", "10.0.0.102")));
    QVERIFY(discover());
    QCOMPARE(describe(program.take()), (QStringList{u"Rack-01 10.0.0.100"_s, u"Rack-02 10.0.0.102"_s}));

    QVERIFY(program.send(Ranvo::BuildFactoryDefaultsCommand(second)));
    QVERIFY(program.waitFor(1));
    QVERIFY(simulator.command(u"power-cycle all"_s));
    QVERIFY(simulator.waitForLine(powerCycledLine("02:52:03:00:00:02", "10.0.0.100")));
    QVERIFY(discover());
    QCOMPARE(describe(program.take()), (QStringList{u"ack FACT"_s, u"Rack-01 10.0.0.100"_s, u"Rack-02 10.0.0.100"_s}));
    QCOMPARE(simulator.lines(), (QByteArrayList{powerCycledLine("02:52:03:00:00:02", "10.0.0.102"),
                                                powerCycledLine("02:52:03:00:00:01", "10.0.0.100"),
                                                powerCycledLine("02:52:03:00:00:02", "10.0.0.100")}));
}

void TestSimulator::silentDeviceAnswersNothingUntilResumed()
{
    const Ranvo::MacAddress quiet{0x02, 0, 0, 0, 0, 0x01};
    SimulatorProcess simulator;
    QVERIFY2(simulator.start({u"--device"_s, u"Quiet,10.0.0.1,80,02:00:00:00:00:01"_s, u"--device"_s,
                              u"Talking,10.0.0.2,80,02:00:00:00:00:02"_s}),
             qPrintable(simulator.errorString()));
    ProgramPort program;
    QVERIFY(program.bind());
    const QString target = ProgramPort::ownAddress().toString() + u":9100"_s;

    QVERIFY(simulator.command(u"silent 02:00:00:00:00:01"_s));
    QVERIFY(simulator.waitForLine("silent 02:00:00:00:00:01"));
    // The silent device comes first in every answer, so whatever it sent would come
    // before the other device's answer.
    QVERIFY(program.send(Ranvo::BuildFactoryDefaultsCommand(quiet)));
    QVERIFY(program.send(discoveryRequest()));
    QVERIFY(program.waitFor(1));
    QVERIFY(simulator.command(u"announce "_s + target));
    QVERIFY(program.waitFor(2));
    QCOMPARE(describe(program.take()), (QStringList{u"Talking 10.0.0.2"_s, u"Talking 10.0.0.2"_s}));

    QVERIFY(simulator.command(u"resume all"_s));
    QVERIFY(simulator.waitForLine("resumed 02:00:00:00:00:02"));
    QVERIFY(program.send(Ranvo::BuildFactoryDefaultsCommand(quiet)));
    QVERIFY(program.send(discoveryRequest()));
    QVERIFY(program.waitFor(3));
    QCOMPARE(describe(program.take()), (QStringList{u"ack FACT"_s, u"Quiet 10.0.0.1"_s, u"Talking 10.0.0.2"_s}));
    QCOMPARE(simulator.lines(),
             (QByteArrayList{"silent 02:00:00:00:00:01", "resumed 02:00:00:00:00:01", "resumed 02:00:00:00:00:02"}));
}

void TestSimulator::silenceDropsAnAnswerStillOwed()
{
    const Ranvo::MacAddress late{0x02, 0, 0, 0, 0, 0x01};
    SimulatorProcess simulator;
    QVERIFY2(simulator.start({u"--device"_s, u"Late,10.0.0.1,80,02:00:00:00:00:01,1500ms"_s, u"--device"_s,
                              u"Other,10.0.0.2,80,02:00:00:00:00:02"_s}),
             qPrintable(simulator.errorString()));
    ProgramPort program;
    QVERIFY(program.bind());

    QVERIFY(program.send(Ranvo::BuildSetAddressCommand(late, {10, 0, 0, 9})));
    QVERIFY(simulator.waitForReceived(1));
    QVERIFY(simulator.command(u"silent 02:00:00:00:00:01"_s));
    QVERIFY(simulator.waitForLine("silent 02:00:00:00:00:01"));

    // Past the moment the answer was due; the discovery answer is the first to come.
    QTest::qWait(1700);
    QVERIFY(program.send(discoveryRequest()));
    QVERIFY(program.waitFor(1));
    QCOMPARE(describe(program.take()), QStringList{u"Other 10.0.0.2"_s});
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
    QTest::newRow("rack of none") << QStringList{u"--rack"_s, u"0,10.0.0.1"_s};
    QTest::newRow("rack past the last MAC") << QStringList{u"--rack"_s, u"2,10.0.0.1,FF:FF:FF:FF:FF:FF"_s};
    QTest::newRow("rack without an address") << QStringList{u"--rack"_s, u"2"_s};
    QTest::newRow("power window in minutes") << QStringList{u"--power-window"_s, u"2m"_s};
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
    QVERIFY2(second.errorString().contains(u"cannot listen on UDP port 9100"_s), qPrintable(second.errorString()));
}

QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
