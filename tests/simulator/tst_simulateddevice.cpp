// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// One simulated appliance without a socket: what it answers to each datagram at a
// given time since power-up, and what a power cycle, silence and resuming change.

#include "tools/simulateddevice.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr Ranvo::MacAddress Mac{0x02, 0x52, 0x03, 0x00, 0x00, 0x01};
constexpr Ranvo::MacAddress OtherMac{0x02, 0x52, 0x03, 0x00, 0x00, 0x02};
constexpr Ranvo::Ipv4Octets FactoryAddress{192, 168, 1, 100};
constexpr std::chrono::milliseconds Window = 120s;

const Ranvo::DeviceAnnouncement Factory{u"Rack-01"_s, FactoryAddress, 80, Mac};

// One thing that happens to the device, and what it must send back: nothing when
// `expected` is empty.
struct Step
{
    enum class Action { Hear, PowerCycle, Silence, Resume, Announce };

    Action action = Action::Hear;
    std::chrono::milliseconds at{0};
    QByteArray datagram;
    QByteArray expected;
    std::chrono::milliseconds expectedDelay{0};
};

QByteArray discoveryRequest()
{
    return QByteArray(Ranvo::DiscoveryRequest.data(), Ranvo::DiscoveryRequest.size());
}

QByteArray announcing(const Ranvo::Ipv4Octets &address)
{
    Ranvo::DeviceAnnouncement announcement = Factory;
    announcement.address = address;
    return Ranvo::BuildAnnouncement(announcement);
}

Step hear(std::chrono::milliseconds at, const QByteArray &datagram, const QByteArray &expected = {})
{
    return {Step::Action::Hear, at, datagram, expected};
}

Step discover(std::chrono::milliseconds at, const Ranvo::Ipv4Octets &address)
{
    return hear(at, discoveryRequest(), announcing(address));
}

Step setAddress(std::chrono::milliseconds at, const Ranvo::Ipv4Octets &address, bool acknowledged = true)
{
    return hear(at, Ranvo::BuildSetAddressCommand(Mac, address), acknowledged ? "IP  " : "");
}

Step factoryDefaults(std::chrono::milliseconds at, bool acknowledged = true)
{
    return hear(at, Ranvo::BuildFactoryDefaultsCommand(Mac), acknowledged ? "FACT" : "");
}

Step powerCycle(std::chrono::milliseconds at)
{
    return {Step::Action::PowerCycle, at, {}, {}};
}

Step silence()
{
    return {Step::Action::Silence, 0ms, {}, {}};
}

Step resume()
{
    return {Step::Action::Resume, 0ms, {}, {}};
}

Step announce(const QByteArray &expected)
{
    return {Step::Action::Announce, 0ms, {}, expected};
}

const char *actionName(Step::Action action)
{
    switch (action) {
    case Step::Action::Hear:
        return "hear";
    case Step::Action::PowerCycle:
        return "power-cycle";
    case Step::Action::Silence:
        return "silence";
    case Step::Action::Resume:
        return "resume";
    case Step::Action::Announce:
        return "announce";
    }
    return "?";
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(Ranvo::Simulator::AckPolicy)
Q_DECLARE_METATYPE(Ranvo::Simulator::PowerWindow)

class TestSimulatedDevice : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
};

void TestSimulatedDevice::answers_data()
{
    using Ranvo::Simulator::AckPolicy;
    using Ranvo::Simulator::PowerWindow;
    QTest::addColumn<PowerWindow>("window");
    QTest::addColumn<AckPolicy>("ack");
    QTest::addColumn<QList<Step>>("steps");

    const AckPolicy now;
    const Ranvo::Ipv4Octets newAddress{10, 0, 0, 9};

    QTest::newRow("commands at the window's last moment are taken")
        << PowerWindow(Window) << now << QList{setAddress(119999ms, newAddress), factoryDefaults(119999ms)};
    QTest::newRow("commands once the window has closed are ignored")
        << PowerWindow(Window) << now
        << QList{setAddress(120000ms, newAddress, false), factoryDefaults(120000ms, false)};
    QTest::newRow("discovery is answered outside the window")
        << PowerWindow(Window) << now << QList{discover(3600000ms, FactoryAddress)};
    QTest::newRow("an ignored command changes nothing")
        << PowerWindow(Window) << now
        << QList{setAddress(200000ms, newAddress, false), powerCycle(200000ms), discover(200000ms, FactoryAddress)};
    QTest::newRow("a power cycle opens the window again")
        << PowerWindow(Window) << now
        << QList{powerCycle(200000ms), setAddress(319999ms, newAddress), setAddress(320000ms, newAddress, false)};
    QTest::newRow("no window: commands are never taken")
        << PowerWindow(0ms) << now
        << QList{setAddress(0ms, newAddress, false), powerCycle(5ms), factoryDefaults(5ms, false)};
    QTest::newRow("window for ever: commands are always taken")
        << PowerWindow() << now << QList{setAddress(std::chrono::hours(24 * 365), newAddress)};

    QTest::newRow("a new address is announced after the power cycle, not before")
        << PowerWindow(Window) << now
        << QList{setAddress(1000ms, newAddress), discover(1001ms, FactoryAddress), powerCycle(5000ms),
                 discover(5001ms, newAddress), announce(announcing(newAddress))};
    QTest::newRow("factory defaults then power cycle bring back the factory address")
        << PowerWindow(Window) << now
        << QList{setAddress(1000ms, newAddress),  powerCycle(2000ms),           discover(2001ms, newAddress),
                 factoryDefaults(3000ms),         discover(3001ms, newAddress), powerCycle(4000ms),
                 discover(4001ms, FactoryAddress)};
    QTest::newRow("factory defaults drop a new address not yet in effect")
        << PowerWindow(Window) << now
        << QList{setAddress(1000ms, newAddress), factoryDefaults(1001ms), powerCycle(2000ms),
                 discover(2001ms, FactoryAddress)};
    QTest::newRow("of several commands the last one wins")
        << PowerWindow(Window) << now
        << QList{factoryDefaults(1000ms), setAddress(1001ms, {10, 0, 0, 8}), setAddress(1002ms, newAddress),
                 powerCycle(2000ms), discover(2001ms, newAddress)};
    QTest::newRow("a power cycle with nothing pending keeps the address")
        << PowerWindow(Window) << now
        << QList{setAddress(1000ms, newAddress), powerCycle(2000ms), powerCycle(3000ms), discover(3001ms, newAddress)};

    QTest::newRow("a silent device answers nothing and takes no command")
        << PowerWindow(Window) << now
        << QList{silence(),
                 hear(1000ms, discoveryRequest()),
                 setAddress(1000ms, newAddress, false),
                 factoryDefaults(1000ms, false),
                 announce({}),
                 powerCycle(2000ms),
                 hear(2001ms, discoveryRequest()),
                 resume(),
                 discover(2002ms, FactoryAddress)};
    QTest::newRow("a resumed device answers again, within its window")
        << PowerWindow(Window) << now
        << QList{silence(), resume(), discover(1000ms, FactoryAddress), setAddress(1000ms, newAddress),
                 announce(announcing(FactoryAddress))};

    QTest::newRow("late acknowledgement, command taken at once")
        << PowerWindow(Window) << AckPolicy{true, 1500ms}
        << QList{Step{Step::Action::Hear, 1000ms, Ranvo::BuildSetAddressCommand(Mac, newAddress), "IP  ", 1500ms},
                 powerCycle(2000ms), discover(2001ms, newAddress)};
    QTest::newRow("never acknowledges: takes no command")
        << PowerWindow(Window) << AckPolicy{false, 0ms}
        << QList{setAddress(1000ms, newAddress, false), factoryDefaults(1000ms, false), powerCycle(2000ms),
                 discover(2001ms, FactoryAddress)};

    QTest::newRow("commands that are not for this device")
        << PowerWindow(Window) << now
        << QList{hear(1000ms, Ranvo::BuildSetAddressCommand(OtherMac, newAddress)),
                 hear(1000ms, Ranvo::BuildFactoryDefaultsCommand(OtherMac)),
                 hear(1000ms, Ranvo::BuildSetAddressCommand(Mac, newAddress).chopped(1)),
                 hear(1000ms, Ranvo::BuildFactoryDefaultsCommand(Mac) + '\0'),
                 hear(1000ms, "FACT"),
                 hear(1000ms, discoveryRequest() + '\0'),
                 hear(1000ms, {}),
                 powerCycle(2000ms),
                 discover(2001ms, FactoryAddress)};
}

void TestSimulatedDevice::answers()
{
    QFETCH(Ranvo::Simulator::PowerWindow, window);
    QFETCH(Ranvo::Simulator::AckPolicy, ack);
    QFETCH(QList<Step>, steps);

    Ranvo::Simulator::SimulatedDevice device(Factory, ack, window);

    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        const QByteArray where = "step " + QByteArray::number(i) + " (" + actionName(step.action) + ')';
        std::optional<QByteArray> sent;
        std::chrono::milliseconds delay{0};
        switch (step.action) {
        case Step::Action::Hear:
            if (const std::optional<Ranvo::Simulator::Reply> reply = device.receive(step.datagram, step.at)) {
                sent = reply->datagram;
                delay = reply->delay;
            }
            break;
        case Step::Action::PowerCycle:
            device.powerCycle(step.at);
            break;
        case Step::Action::Silence:
            device.setSilent(true);
            break;
        case Step::Action::Resume:
            device.setSilent(false);
            break;
        case Step::Action::Announce:
            sent = device.announce();
            break;
        }
        const QByteArray what = where + (sent ? " sent " + sent->toHex(' ') : QByteArray(" sent nothing")) + ", delay "
                                + QByteArray::number(qint64(delay.count())) + " ms";
        QVERIFY2(sent.has_value() == !step.expected.isEmpty(), what.constData());
        QVERIFY2(!sent || *sent == step.expected, what.constData());
        QVERIFY2(delay == step.expectedDelay, what.constData());
    }
}

QTEST_APPLESS_MAIN(TestSimulatedDevice)
#include "tst_simulateddevice.moc"
