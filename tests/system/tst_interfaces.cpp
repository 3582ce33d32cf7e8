// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/tform1.h"

#include "protocol/devicerow.h"
#include "tests/support/modalboxcatcher.h"
#include "tests/support/simulatorprocess.h"

#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Ranvo;

// A host on two segments: the program's side has a link to each, with one default
// route. Every request must reach the devices of both, once each.
class TestInterfaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void requestsReachEverySegment();
};

void TestInterfaces::initTestCase()
{
    if (!SimulatorProcess::inTestNamespace() || !SimulatorProcess::hasSegment(2))
        QSKIP("needs the two-segment test network");
}

void TestInterfaces::requestsReachEverySegment()
{
    SimulatorProcess first;
    SimulatorProcess second;
    QVERIFY2(first.start({u"--device"_s, u"Routed,192.0.2.2,80,02:00:00:00:00:01,never"_s}, 1),
             qPrintable(first.errorString()));
    QVERIFY2(second.start({u"--device"_s, u"Other segment,198.51.100.2,80,02:00:00:00:00:02,never"_s}, 2),
             qPrintable(second.errorString()));

    TForm1 form;
    form.show();
    QTest::mouseClick(form.findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    QTRY_VERIFY(!form.cellText(2, DeviceGridModel::MacColumn).isEmpty());
    const QStringList names{form.cellText(1, DeviceGridModel::NameColumn),
                            form.cellText(2, DeviceGridModel::NameColumn)};
    QVERIFY2(names.contains(u"Routed"_s) && names.contains(u"Other segment"_s), qPrintable(names.join(u'|')));

    // A command goes out on both links too, with the same bytes.
    ModalBoxCatcher boxes;
    form.selectRow(1);
    QTest::mouseClick(form.findChild<QPushButton *>(u"Button2"_s), Qt::LeftButton);
    QVERIFY(first.waitForReceived(2));
    QVERIFY(second.waitForReceived(2));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 5000);

    const QByteArray command = BuildFactoryDefaultsCommand(MacFromText(form.cellText(1, DeviceGridModel::MacColumn)));
    for (SimulatorProcess *devices : {&first, &second}) {
        const auto received = devices->received();
        QCOMPARE(received.size(), 2);
        QCOMPARE(received[0].bytes.toHex(), QByteArray("1b48454c4c4f1b"));
        QCOMPARE(received[0].senderPort, quint16(9100));
        QCOMPARE(received[1].bytes.toHex(), command.toHex());
    }
}

QTEST_MAIN(TestInterfaces)
#include "tst_interfaces.moc"
