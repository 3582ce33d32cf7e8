// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// The rounds of `discover --watch`: when a device appears, when its marks change,
// when it is gone, and the marks each event carries.

#include "cli/engines/devicewatch.h"

#include <QTest>

using namespace Ranvo;
using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

namespace {

using Kind = WatchEvent::Kind;

// A wired card at 192.0.2.1/24.
LocalNetworks workstation()
{
    return LocalNetworks({{PackedAddress({192, 0, 2, 1}), PackedAddress({255, 255, 255, 0}), false}});
}

DeviceAnnouncement device(quint8 macEnd, const Ipv4Octets &address = {192, 168, 1, 100})
{
    return {u"RV-"_s + QString::number(macEnd), address, 80, {0x02, 0, 0, 0, 0, macEnd}};
}

// Rounds of a watch as letters: what was heard in each round, in order. The result
// is every event, each as "+N" (appeared), "~N" (changed) or "-N" (gone) by the
// device's MAC end, "!" after it when the event says conflict, "=" when it says the
// MAC is heard from another address too, with "|" where a round ended.
QString play(const QList<QList<DeviceAnnouncement>> &rounds, DeviceWatch watch = DeviceWatch(2))
{
    const LocalNetworks local = workstation();
    QStringList log;
    const auto record = [&log](const WatchEvent &event) {
        const QString kind = event.kind == Kind::Appeared ? u"+"_s : event.kind == Kind::Changed ? u"~"_s : u"-"_s;
        log.append(kind + QString::number(event.device.mac[5]) + (event.marks.conflict() ? u"!"_s : QString())
                   + (event.marks.sharedMac ? u"="_s : QString()));
    };
    for (const QList<DeviceAnnouncement> &round : rounds) {
        for (const DeviceAnnouncement &heard : round) {
            for (const WatchEvent &event : watch.hear(heard, local))
                record(event);
        }
        for (const WatchEvent &event : watch.endRound(local))
            record(event);
        log.append(u"|"_s);
    }
    return log.join(u' ');
}

} // namespace

class TestDeviceWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rounds_data();
    void rounds();
    void goneAfterMissedRounds_data();
    void goneAfterMissedRounds();
    void crowdComesAndGoes();
    void marksAtTheTimeOfTheEvent();
};

void TestDeviceWatch::rounds_data()
{
    QTest::addColumn<QList<QList<DeviceAnnouncement>>>("rounds");
    QTest::addColumn<QString>("events");

    const DeviceAnnouncement a = device(1);
    const DeviceAnnouncement b = device(2);
    DeviceAnnouncement aMoved = a;
    aMoved.address = {192, 0, 2, 21};

    QTest::newRow("nothing heard") << QList<QList<DeviceAnnouncement>>{{}, {}, {}} << u"| | |"_s;
    QTest::newRow("heard every round, and twice in one")
        << QList<QList<DeviceAnnouncement>>{{a, a}, {a}, {a}} << u"+1 | | |"_s;
    // One missed round is a lost answer, not a device gone.
    QTest::newRow("one round missed") << QList<QList<DeviceAnnouncement>>{{a}, {}, {a}, {}, {a}} << u"+1 | | | | |"_s;
    QTest::newRow("two rounds missed") << QList<QList<DeviceAnnouncement>>{{a}, {}, {}, {}} << u"+1 | | -1 | |"_s;
    QTest::newRow("back after going") << QList<QList<DeviceAnnouncement>>{{a}, {}, {}, {a}} << u"+1 | | -1 | +1 |"_s;
    QTest::newRow("a rack powering up one by one, one unplugged")
        << QList<QList<DeviceAnnouncement>>{{a}, {a, b}, {b}, {b}} << u"+1 | +2! ~1! | ~2 | -1! |"_s;
    QTest::newRow("gone together, in the order they appeared")
        << QList<QList<DeviceAnnouncement>>{{b}, {a, b}, {}, {}} << u"+2 | +1 ~2! ~1! | | -2! -1! |"_s;
    // A new address is a new device to see: the old one goes two rounds later.
    QTest::newRow("address changed") << QList<QList<DeviceAnnouncement>>{{a}, {aMoved}, {aMoved}, {aMoved}}
                                     << u"+1 | +1 | -1 | |"_s;

    // Marks. Devices a and b start on the factory address; a device that appears is
    // judged among those heard before it in the round, and every device heard in a
    // round again when the round ends.
    DeviceAnnouncement b21 = b;
    b21.address = {192, 0, 2, 21};
    DeviceAnnouncement a22 = a;
    a22.address = {192, 0, 2, 22};
    DeviceAnnouncement b22 = b;
    b22.address = {192, 0, 2, 22};
    DeviceAnnouncement aRenamed = a;
    aRenamed.name = u"Renamed"_s;
    QTest::newRow("a clash: both marked, the first one again")
        << QList<QList<DeviceAnnouncement>>{{a, b}, {a, b}} << u"+1 +2! ~1! | |"_s;
    QTest::newRow("a clash heard the other way round in a later round")
        << QList<QList<DeviceAnnouncement>>{{a, b}, {b, a}} << u"+1 +2! ~1! | |"_s;
    QTest::newRow("the same device answering twice is no clash")
        << QList<QList<DeviceAnnouncement>>{{a, a}, {a, a}} << u"+1 | |"_s;
    QTest::newRow("one device under two names is no clash")
        << QList<QList<DeviceAnnouncement>>{{a, aRenamed}} << u"+1 +1 |"_s;
    // After a power cycle the two have swapped addresses; the entries of the old
    // round are not yet gone but were not heard in this one.
    QTest::newRow("two devices swapping addresses")
        << QList<QList<DeviceAnnouncement>>{{aMoved, b22}, {a22, b21}, {a22, b21}, {a22, b21}}
        << u"+1 +2 | +1 +2 | -1 -2 | |"_s;
    QTest::newRow("a clash resolved: the one left is clean again")
        << QList<QList<DeviceAnnouncement>>{{a, b}, {a}, {a}, {a}} << u"+1 +2! ~1! | ~1 | -2! | |"_s;
    QTest::newRow("the second device of a clash arriving a round later")
        << QList<QList<DeviceAnnouncement>>{{a}, {a, b}, {b, a}} << u"+1 | +2! ~1! | |"_s;
    // Two devices answer to one MAC: both marked, and the mark goes with the round
    // that no longer hears the second.
    QTest::newRow("one MAC from two addresses in a round")
        << QList<QList<DeviceAnnouncement>>{{a, aMoved}, {aMoved}} << u"+1 +1= ~1= | ~1 |"_s;
    QTest::newRow("one MAC from two addresses, the second a round later")
        << QList<QList<DeviceAnnouncement>>{{a}, {a, a22}} << u"+1 | +1= ~1= |"_s;
}

void TestDeviceWatch::rounds()
{
    QFETCH(QList<QList<DeviceAnnouncement>>, rounds);
    QFETCH(QString, events);
    QCOMPARE(play(rounds), events);
}

// How many silent rounds in a row make a device gone, and that one answer in
// between starts the count again.
void TestDeviceWatch::goneAfterMissedRounds_data()
{
    QTest::addColumn<int>("goneAfter"); // 0: the default
    QTest::addColumn<QList<QList<DeviceAnnouncement>>>("rounds");
    QTest::addColumn<QString>("events");

    const DeviceAnnouncement a = device(1);
    QTest::newRow("1: the first silent round")
        << 1 << QList<QList<DeviceAnnouncement>>{{a}, {}, {a}} << u"+1 | -1 | +1 |"_s;
    QTest::newRow("default: two silent rounds are not enough")
        << 0 << QList<QList<DeviceAnnouncement>>{{a}, {}, {}, {a}, {}, {}, {a}} << u"+1 | | | | | | |"_s;
    QTest::newRow("default: the third silent round")
        << 0 << QList<QList<DeviceAnnouncement>>{{a}, {}, {}, {}, {}} << u"+1 | | | -1 | |"_s;
    QTest::newRow("5") << 5 << QList<QList<DeviceAnnouncement>>{{a}, {}, {}, {}, {}, {a}, {}, {}, {}, {}, {}}
                       << u"+1 | | | | | | | | | | -1 |"_s;
}

void TestDeviceWatch::goneAfterMissedRounds()
{
    QFETCH(int, goneAfter);
    QFETCH(QList<QList<DeviceAnnouncement>>, rounds);
    QFETCH(QString, events);
    QCOMPARE(play(rounds, goneAfter == 0 ? DeviceWatch() : DeviceWatch(goneAfter)), events);
}

// A crowd that came and went leaves the watch as it was: the next device is new,
// the crowd's devices are new when they come again.
void TestDeviceWatch::crowdComesAndGoes()
{
    DeviceWatch watch(1);
    const LocalNetworks local = workstation();
    constexpr int Crowd = 5000;
    const auto crowdDevice = [](int number) {
        return DeviceAnnouncement{u"Crowd"_s,
                                  UnpackedAddress(PackedAddress({10, 0, 0, 0}) + quint32(number)),
                                  80,
                                  {0x02, 0x01, 0, 0, quint8(number >> 8), quint8(number)}};
    };
    for (int number = 0; number < Crowd; ++number)
        QVERIFY(!watch.hear(crowdDevice(number), local).isEmpty());
    QCOMPARE(watch.endRound(local).size(), 0);
    QCOMPARE(watch.presentCount(), Crowd);
    QVERIFY(!watch.hear(device(1), local).isEmpty());
    QCOMPARE(watch.endRound(local).size(), Crowd);
    QCOMPARE(watch.presentCount(), 1);
    QVERIFY(watch.hear(device(1), local).isEmpty());
    QVERIFY(!watch.hear(crowdDevice(7), local).isEmpty());
    QCOMPARE(watch.presentCount(), 2);
}

void TestDeviceWatch::marksAtTheTimeOfTheEvent()
{
    DeviceWatch watch(2);
    const LocalNetworks local = workstation();
    const DeviceAnnouncement first = device(1);
    const DeviceAnnouncement second = device(2);
    const DeviceAnnouncement own = device(3, {192, 0, 2, 1});

    // Alone on the factory address at first; the second device on it shares it.
    QCOMPARE(watch.hear(first, local), (QList<WatchEvent>{{Kind::Appeared, first, {false, false, false}}}));
    QCOMPARE(watch.hear(second, local), (QList<WatchEvent>{{Kind::Appeared, second, {true, false, false}},
                                                           {Kind::Changed, first, {true, false, false}}}));
    QCOMPARE(watch.hear(own, local), (QList<WatchEvent>{{Kind::Appeared, own, {false, true, true}}}));
    QCOMPARE(watch.presentCount(), 3);

    // Both going in the same round still show the address they shared.
    QVERIFY(watch.endRound(local).isEmpty());
    QVERIFY(watch.hear(own, local).isEmpty());
    QVERIFY(watch.endRound(local).isEmpty());
    QVERIFY(watch.hear(own, local).isEmpty());
    QCOMPARE(watch.endRound(local), (QList<WatchEvent>{{Kind::Gone, first, {true, false, false}},
                                                       {Kind::Gone, second, {true, false, false}}}));
    QCOMPARE(watch.presentCount(), 1);

    // With the others gone, the address is no longer shared.
    QCOMPARE(watch.hear(first, local), (QList<WatchEvent>{{Kind::Appeared, first, {false, false, false}}}));
}

QTEST_APPLESS_MAIN(TestDeviceWatch)
#include "tst_devicewatch.moc"
