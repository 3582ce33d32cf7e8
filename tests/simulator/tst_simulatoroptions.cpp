// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// What the simulator makes of its command line and of the lines on its standard
// input, and how it writes text that came from outside.

#include "protocol/devicerow.h"
#include "tools/inputcommand.h"
#include "tools/simulatoroptions.h"
#include "tools/simulatoroutput.h"

#include <QCommandLineParser>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Ranvo::Simulator::InputCommand;
using Ranvo::Simulator::PowerWindow;
using Ranvo::Simulator::SimulatorOptions;

std::optional<SimulatorOptions> readOptions(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    Ranvo::Simulator::DeclareOptions(parser);
    if (!parser.parse(QStringList{u"ranvo-device-simulator"_s} + arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    return Ranvo::Simulator::ReadOptions(parser, error);
}

// "Rack-01 192.168.1.100:80 02:52:03:00:00:01 now" for each device played.
QStringList describe(const SimulatorOptions &options)
{
    QStringList texts;
    for (const Ranvo::Simulator::DeviceSettings &device : options.devices) {
        const Ranvo::DeviceRow row = Ranvo::DeviceRowFromAnnouncement(device.factory);
        const QString ack = !device.ack.answers       ? u"never"_s
                            : device.ack.delay == 0ms ? u"now"_s
                                                      : QString::number(device.ack.delay.count()) + u"ms"_s;
        texts.append(row.name + u' ' + row.location + u' ' + row.mac + u' ' + ack);
    }
    return texts;
}

// A column of its own type: std::optional of a std::variant declares comparisons
// that the meta-type system would try and fail to instantiate.
struct ExpectedCommand
{
    std::optional<InputCommand> command;
};

Ranvo::Simulator::Endpoint endpoint(const char *address, quint16 port)
{
    return {QHostAddress(QString::fromLatin1(address)), port};
}

} // namespace

Q_DECLARE_METATYPE(PowerWindow)
Q_DECLARE_METATYPE(ExpectedCommand)

class TestSimulatorOptions : public QObject
{
    Q_OBJECT

private slots:
    void playsDevices_data();
    void playsDevices();
    void powerWindow_data();
    void powerWindow();
    void loss_data();
    void loss();
    void answerLag();
    void refusesOptions_data();
    void refusesOptions();
    void inputLines_data();
    void inputLines();
    void plainText_data();
    void plainText();
};

void TestSimulatorOptions::playsDevices_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("a rack shares one address, with consecutive MACs")
        << QStringList{u"--rack"_s, u"3,192.168.1.100"_s}
        << QStringList{u"Rack-01 192.168.1.100:80 02:52:03:00:00:01 now"_s,
                       u"Rack-02 192.168.1.100:80 02:52:03:00:00:02 now"_s,
                       u"Rack-03 192.168.1.100:80 02:52:03:00:00:03 now"_s};
    QTest::newRow("racks without FIRSTMAC follow on from the one before")
        << QStringList{u"--rack"_s, u"1,10.0.0.1,02:00:00:00:00:10"_s, u"--rack"_s, u"2,10.0.0.2"_s}
        << QStringList{u"Rack-01 10.0.0.1:80 02:00:00:00:00:10 now"_s, u"Rack-01 10.0.0.2:80 02:00:00:00:00:11 now"_s,
                       u"Rack-02 10.0.0.2:80 02:00:00:00:00:12 now"_s};
    QTest::newRow("MACs carry into the next byte")
        << QStringList{u"--rack"_s, u"2,10.0.0.1,02:00:00:00:00:ff"_s}
        << QStringList{u"Rack-01 10.0.0.1:80 02:00:00:00:00:FF now"_s, u"Rack-02 10.0.0.1:80 02:00:00:00:01:00 now"_s};
    QTest::newRow("a rack may end at the last MAC")
        << QStringList{u"--rack"_s, u"2,10.0.0.1,FF:FF:FF:FF:FF:FE"_s}
        << QStringList{u"Rack-01 10.0.0.1:80 FF:FF:FF:FF:FF:FE now"_s, u"Rack-02 10.0.0.1:80 FF:FF:FF:FF:FF:FF now"_s};
    QTest::newRow("devices sharing an address and a MAC are all played")
        << QStringList{u"--device"_s, u"A,10.0.0.1,80,02:00:00:00:00:01,never"_s, u"--device"_s,
                       u"B,10.0.0.1,8080,02:00:00:00:00:01,250ms"_s}
        << QStringList{u"A 10.0.0.1:80 02:00:00:00:00:01 never"_s, u"B 10.0.0.1:8080 02:00:00:00:00:01 250ms"_s};
    QTest::newRow("--device first, then --rack, then --count")
        << QStringList{u"--count"_s,    u"1"_s,        u"--rack"_s,
                       u"1,10.0.0.5"_s, u"--device"_s, u"X,10.0.0.9,81,02:00:00:00:00:09"_s}
        << QStringList{u"X 10.0.0.9:81 02:00:00:00:00:09 now"_s, u"Rack-01 10.0.0.5:80 02:52:03:00:00:01 now"_s,
                       u"Ranvo-0001 198.51.100.1:80 02:52:00:00:00:01 now"_s};

    QStringList hundred;
    for (int i = 1; i <= 100; ++i) {
        hundred.append(u"Rack-%1 10.0.0.1:80 %2 now"_s.arg(i, 3, 10, QChar(u'0'))
                           .arg(Ranvo::MacText({0x02, 0x52, 0x03, 0x00, 0x00, quint8(i)})));
    }
    QTest::newRow("a rack of a hundred has three digits in every name")
        << QStringList{u"--rack"_s, u"100,10.0.0.1"_s} << hundred;
}

void TestSimulatorOptions::playsDevices()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);

    QString error;
    const std::optional<SimulatorOptions> options = readOptions(arguments, &error);

    QVERIFY2(options, qPrintable(error));
    QCOMPARE(describe(*options), expected);
}

void TestSimulatorOptions::powerWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<PowerWindow>("expected");

    QTest::newRow("two minutes unless given") << QStringList{} << PowerWindow(120s);
    QTest::newRow("none") << QStringList{u"--power-window"_s, u"0"_s} << PowerWindow(0ms);
    QTest::newRow("the longest") << QStringList{u"--power-window=999999"_s} << PowerWindow(999999s);
    QTest::newRow("always") << QStringList{u"--power-window"_s, u"always"_s} << PowerWindow();
    QTest::newRow("the last one given wins")
        << QStringList{u"--power-window"_s, u"always"_s, u"--power-window"_s, u"1"_s} << PowerWindow(1s);
}

void TestSimulatorOptions::powerWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(PowerWindow, expected);

    QString error;
    const std::optional<SimulatorOptions> options = readOptions(arguments, &error);

    QVERIFY2(options, qPrintable(error));
    QVERIFY(options->powerWindow == expected);
}

void TestSimulatorOptions::loss_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("percent");
    QTest::addColumn<quint32>("seed");

    QTest::newRow("none unless given") << QStringList{} << 0 << quint32(1);
    QTest::newRow("a busy wireless segment")
        << QStringList{u"--loss"_s, u"15"_s, u"--loss-seed"_s, u"7"_s} << 15 << quint32(7);
    QTest::newRow("everything, largest seed")
        << QStringList{u"--loss=100"_s, u"--loss-seed=4294967295"_s} << 100 << quint32(4294967295u);
}

void TestSimulatorOptions::loss()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, percent);
    QFETCH(quint32, seed);

    QString error;
    const std::optional<SimulatorOptions> options = readOptions(arguments, &error);

    QVERIFY2(options, qPrintable(error));
    QCOMPARE(options->lossPercent, percent);
    QCOMPARE(options->lossSeed, seed);
}

void TestSimulatorOptions::answerLag()
{
    QString error;
    std::optional<SimulatorOptions> options = readOptions({}, &error);
    QVERIFY2(options, qPrintable(error));
    QVERIFY(!options->lag);

    options = readOptions({u"--lag"_s, u"192.0.2.3,9999"_s}, &error);
    QVERIFY2(options, qPrintable(error));
    QVERIFY(options->lag == (Ranvo::Simulator::AnswerLag{{192, 0, 2, 3}, 9999ms}));
}

void TestSimulatorOptions::refusesOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    QTest::newRow("rack of a thousand") << QStringList{u"--rack"_s, u"1000,10.0.0.1"_s} << u"1 to 999"_s;
    QTest::newRow("rack with a short MAC")
        << QStringList{u"--rack"_s, u"2,10.0.0.1,02:00:00:00:01"_s} << u"is not a MAC address"_s;
    QTest::newRow("rack with a short address") << QStringList{u"--rack"_s, u"2,10.1"_s} << u"is not an IPv4 address"_s;
    QTest::newRow("rack with a fourth field")
        << QStringList{u"--rack"_s, u"2,10.0.0.1,02:00:00:00:00:01,now"_s} << u"expected N,ADDRESS"_s;
    QTest::newRow("rack running past the last MAC")
        << QStringList{u"--rack"_s, u"3,10.0.0.1,FF:FF:FF:FF:FF:FE"_s} << u"run past FF:FF:FF:FF:FF:FF"_s;
    QTest::newRow("no MAC left for a rack without FIRSTMAC")
        << QStringList{u"--rack"_s, u"1,10.0.0.1,FF:FF:FF:FF:FF:FF"_s, u"--rack"_s, u"1,10.0.0.2"_s}
        << u"give FIRSTMAC"_s;
    const QString window = u"--power-window must be"_s;
    QTest::newRow("negative window") << QStringList{u"--power-window=-1"_s} << window;
    QTest::newRow("fractional window") << QStringList{u"--power-window=1.5"_s} << window;
    QTest::newRow("empty window") << QStringList{u"--power-window="_s} << window;
    QTest::newRow("window of seven digits") << QStringList{u"--power-window=1000000"_s} << window;
    QTest::newRow("ALWAYS in capitals") << QStringList{u"--power-window=ALWAYS"_s} << window;
    QTest::newRow("loss above 100") << QStringList{u"--loss=101"_s} << u"--loss must be"_s;
    QTest::newRow("fractional loss") << QStringList{u"--loss=1.5"_s} << u"--loss must be"_s;
    QTest::newRow("seed beyond 32 bits") << QStringList{u"--loss-seed=4294967296"_s} << u"--loss-seed must be"_s;
    QTest::newRow("negative seed") << QStringList{u"--loss-seed=-1"_s} << u"--loss-seed must be"_s;
    const QString lag = u"--lag must be ADDRESS,MS"_s;
    QTest::newRow("lag without milliseconds") << QStringList{u"--lag=192.0.2.3"_s} << lag;
    QTest::newRow("lag of five digits") << QStringList{u"--lag=192.0.2.3,10000"_s} << lag;
    QTest::newRow("lag with a short address") << QStringList{u"--lag=192.0.2,5"_s} << lag;
    QTest::newRow("lag in seconds") << QStringList{u"--lag=192.0.2.3,5s"_s} << lag;
}

void TestSimulatorOptions::refusesOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);

    QString error;
    const std::optional<SimulatorOptions> options = readOptions(arguments, &error);

    QVERIFY(!options);
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestSimulatorOptions::inputLines_data()
{
    using Ranvo::Simulator::AnnounceCommand;
    using Ranvo::Simulator::ControlCommand;
    using Ranvo::Simulator::FloodCommand;
    using Ranvo::Simulator::SendCommand;
    using Action = ControlCommand::Action;
    QTest::addColumn<QString>("line");
    QTest::addColumn<ExpectedCommand>("expected");

    const Ranvo::MacAddress mac{0x02, 0x52, 0x03, 0x00, 0x00, 0x0A};
    const auto command = [](const InputCommand &command) { return ExpectedCommand{command}; };
    const ExpectedCommand none;

    QTest::newRow("power-cycle one device")
        << u"power-cycle 02:52:03:00:00:0a"_s << command(ControlCommand{Action::PowerCycle, mac});
    QTest::newRow("silent, MAC with hyphens")
        << u"silent 02-52-03-00-00-0A"_s << command(ControlCommand{Action::Silence, mac});
    QTest::newRow("resume all") << u"resume all"_s << command(ControlCommand{Action::Resume, std::nullopt});
    QTest::newRow("send") << u"send 192.0.2.1:9100 00ff1b"_s
                          << command(SendCommand{endpoint("192.0.2.1", 9100), QByteArray("\x00\xff\x1b", 3)});
    QTest::newRow("send nothing") << u"send 192.0.2.1:9100"_s << command(SendCommand{endpoint("192.0.2.1", 9100), {}});
    QTest::newRow("announce") << u"announce 192.0.2.1:1"_s << command(AnnounceCommand{endpoint("192.0.2.1", 1)});
    QTest::newRow("longest flood") << u"flood 192.0.2.1:9100 3600 4294967295"_s
                                   << command(FloodCommand{endpoint("192.0.2.1", 9100), 3600, 4294967295u});

    QTest::newRow("control without a device") << u"power-cycle"_s << none;
    QTest::newRow("control with two devices") << u"silent 02:52:03:00:00:0a all"_s << none;
    QTest::newRow("control with a short MAC") << u"resume 02:52:03:00:00"_s << none;
    QTest::newRow("ALL in capitals") << u"power-cycle ALL"_s << none;
    QTest::newRow("unknown control") << u"reboot all"_s << none;
    QTest::newRow("odd number of hex digits") << u"send 192.0.2.1:9100 1b4"_s << none;
    QTest::newRow("send to port 0") << u"send 192.0.2.1:0 00"_s << none;
    QTest::newRow("announce without a target") << u"announce"_s << none;
    QTest::newRow("flood of no time") << u"flood 192.0.2.1:9100 0 1"_s << none;
    QTest::newRow("flood past an hour") << u"flood 192.0.2.1:9100 3601 1"_s << none;
    QTest::newRow("flood seed past 32 bits") << u"flood 192.0.2.1:9100 1 4294967296"_s << none;
}

void TestSimulatorOptions::inputLines()
{
    QFETCH(QString, line);
    QFETCH(ExpectedCommand, expected);

    QVERIFY(Ranvo::Simulator::ParseInputLine(line) == expected.command);
}

void TestSimulatorOptions::plainText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("printable ASCII stays")
        << u"bad --device \"Lab, 2\": x"_s << QByteArray("bad --device \"Lab, 2\": x");
    QTest::newRow("escape sequence") << u"A\x1b[2Jb"_s << QByteArray("A\\x1b[2Jb");
    QTest::newRow("line breaks, tab, delete") << u"a\r\n\t\x7f"_s << QByteArray("a\\x0d\\x0a\\x09\\x7f");
    QTest::newRow("C1 control and Latin-1 letter") << u"\u009b\u00e9"_s << QByteArray("\\x9b\\xe9");
    QTest::newRow("beyond Latin-1") << u"\u0141\u202e"_s << QByteArray("\\u0141\\u202e");
    QTest::newRow("a backslash cannot fake an escape") << u"\\x1b"_s << QByteArray("\\\\x1b");
}

void TestSimulatorOptions::plainText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);

    QCOMPARE(Ranvo::Simulator::PlainText(text), expected);
}

QTEST_APPLESS_MAIN(TestSimulatorOptions)
#include "tst_simulatoroptions.moc"
