// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// What waits between the receive thread and the window: the whole of a large burst
// when nothing holds dispatch, and no more than the bound, with the rest counted,
// while an acknowledgement's message box holds it.

#include "console/tform1.h"

#include "protocol/datagramendpoint.h"
#include "protocol/devicerow.h"
#include "tests/support/modalboxcatcher.h"
#include "tests/support/simulatorprocess.h"
#include "tests/support/udpdrops.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

// Well beyond what may wait for dispatch, so that a held burst overflows it even if
// the kernel drops a few thousand on a busy machine.
constexpr int Burst = 100000;
static_assert(Burst > DatagramEndpoint::MaxQueuedDatagrams + 20000);
constexpr int BurstTimeoutMs = 30000;

// A sanitizer build lists rows several times slower than any real build while the
// network delivers them as fast, and falls as far behind on half the burst.
#if defined(__SANITIZE_ADDRESS__)
constexpr int UnheldBurst = Burst / 2;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int UnheldBurst = Burst / 2;
#else
constexpr int UnheldBurst = Burst;
#endif
#else
constexpr int UnheldBurst = Burst;
#endif

const QString HeldDevice = u"Held,10.1.2.3,80,02:00:00:00:00:10"_s;

qsizetype listedRows(const TForm1 &form)
{
    qsizetype rows = 0;
    while (rows + 1 < form.gridRowCount() && !form.cellText(int(rows + 1), DeviceGridModel::MacColumn).isEmpty())
        ++rows;
    return rows;
}

// The simulator's burst devices are numbered from 1 in the MAC's last three bytes.
QString burstMac(int number)
{
    return MacText({0x02, 0x52, 0x01, quint8(number >> 16), quint8(number >> 8), quint8(number)});
}

} // namespace

class TestReceiveQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listsTheWholeBurstWhenNotHeld();
    void holdKeepsNoMoreThanTheBound();
};

void TestReceiveQueue::initTestCase()
{
    if (!SimulatorProcess::inTestNamespace())
        QSKIP("sends broadcasts: runs only inside the test network namespaces");
}

void TestReceiveQueue::listsTheWholeBurstWhenNotHeld()
{
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--device"_s, HeldDevice, u"--burst"_s, QString::number(UnheldBurst)}),
             qPrintable(devices.errorString()));
    TForm1 form;
    form.show();
    const auto *endpoint = form.findChild<DatagramEndpoint *>(u"UDP"_s);
    QVERIFY(endpoint);
    const qint64 kernelDropsBefore = KernelUdpDrops(DevicePort);

    QTest::mouseClick(form.findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(devices.sentCounts().size(), 1, BurstTimeoutMs);
    const qint64 sent = devices.sentCounts().constFirst();
    QCOMPARE(sent, 1 + UnheldBurst);
    const auto accountedFor = [&] {
        return listedRows(form) + qint64(endpoint->statistics().droppedQueueFull) + KernelUdpDrops(DevicePort)
               - kernelDropsBefore;
    };
    QTRY_VERIFY_WITH_TIMEOUT(accountedFor() >= sent, BurstTimeoutMs);
    const qint64 lostInTheKernel = KernelUdpDrops(DevicePort) - kernelDropsBefore;
    const DatagramEndpoint::Statistics statistics = endpoint->statistics();
    QCOMPARE(statistics.droppedQueueFull, quint64(0));
    QCOMPARE(statistics.queued, 0);
    QCOMPARE(listedRows(form), sent - lostInTheKernel);
    QVERIFY(statistics.peakQueued <= DatagramEndpoint::MaxQueuedDatagrams);
    qInfo("a burst of %lld: listed %lld, at most %lld waited for dispatch, the kernel dropped %lld", sent,
          qlonglong(listedRows(form)), qlonglong(statistics.peakQueued), lostInTheKernel);
    if (lostInTheKernel == 0)
        QCOMPARE(form.cellText(int(sent), DeviceGridModel::MacColumn), burstMac(UnheldBurst));
}

// Factory Defaults is acknowledged just before a Discover's burst of answers comes
// in, so the success box holds dispatch while the whole burst arrives.
void TestReceiveQueue::holdKeepsNoMoreThanTheBound()
{
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--device"_s, HeldDevice}), qPrintable(devices.errorString()));
    TForm1 form;
    form.show();
    const auto *endpoint = form.findChild<DatagramEndpoint *>(u"UDP"_s);
    QVERIFY(endpoint);
    QTest::mouseClick(form.findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    QTRY_COMPARE(listedRows(form), 1);
    form.selectRow(1);
    QVERIFY2(devices.start({u"--device"_s, HeldDevice, u"--burst"_s, QString::number(Burst)}),
             qPrintable(devices.errorString()));

    // What the box held, read just before it is closed.
    bool settled = false;
    DatagramEndpoint::Statistics held;
    qint64 lostInTheKernel = -1;
    const qint64 kernelDropsBefore = KernelUdpDrops(DevicePort);
    ModalBoxCatcher boxes([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box || box->text() != u"Factory Defaults Set Successfully"_s)
            return;
        settled = QTest::qWaitFor(
            [&] {
                const DatagramEndpoint::Statistics now = endpoint->statistics();
                const QList<qint64> sent = devices.sentCounts();
                return sent.size() == 1
                       && now.queued + qint64(now.droppedQueueFull) + KernelUdpDrops(DevicePort) - kernelDropsBefore
                              >= sent[0];
            },
            BurstTimeoutMs);
        held = endpoint->statistics();
        lostInTheKernel = KernelUdpDrops(DevicePort) - kernelDropsBefore;
        boxes.acceptMessageBox(box);
    });

    // Pressed one after the other, before the acknowledgement is in.
    form.Button2Click();
    form.Button1Click();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, BurstTimeoutMs);
    QVERIFY2(settled, "the burst did not arrive while the box was open");
    const qint64 sent = devices.sentCounts().value(0);
    QCOMPARE(sent, 1 + Burst);
    qInfo("held a burst of %lld: %lld waited, %llu dropped, the kernel dropped %lld", sent, qlonglong(held.queued),
          held.droppedQueueFull, lostInTheKernel);

    // Every datagram that arrived while the box was open either waited or was
    // counted. Our own discovery request comes back to us as well, and when it comes
    // after the acknowledgement it waits too.
    const qint64 ownRequestHeld = held.queued + qint64(held.droppedQueueFull) + lostInTheKernel - sent;
    QVERIFY2(ownRequestHeld == 0 || ownRequestHeld == 1, qPrintable(QString::number(ownRequestHeld)));
    // No more than the bound waited, and the bound was reached unless the kernel
    // dropped so much that less arrived.
    const qint64 arrived = sent - lostInTheKernel + ownRequestHeld;
    QCOMPARE(held.queued, std::min<qint64>(arrived, DatagramEndpoint::MaxQueuedDatagrams));
    QCOMPARE(held.peakQueued, held.queued);
    QVERIFY(held.queuedBytes <= DatagramEndpoint::MaxQueuedBytes);

    // Once the box is closed, every announcement that waited is listed, oldest first:
    // the newest were the ones dropped. Listed and dropped together are all that
    // reached the program.
    QTRY_COMPARE_WITH_TIMEOUT(listedRows(form), held.queued - ownRequestHeld, BurstTimeoutMs);
    QCOMPARE(listedRows(form) + qint64(held.droppedQueueFull) + lostInTheKernel, sent);
    QCOMPARE(endpoint->statistics().queued, 0);
    QCOMPARE(endpoint->statistics().droppedQueueFull, held.droppedQueueFull);
    QCOMPARE(form.cellText(1, DeviceGridModel::NameColumn), u"Held"_s);
    if (lostInTheKernel == 0) {
        const int lastRow = int(listedRows(form));
        QCOMPARE(form.cellText(2, DeviceGridModel::MacColumn), burstMac(1));
        QCOMPARE(form.cellText(lastRow, DeviceGridModel::MacColumn), burstMac(lastRow - 1));
    }
    QCOMPARE(boxes.count(), 1);
    if (arrived <= DatagramEndpoint::MaxQueuedDatagrams) {
        QSKIP(qPrintable(u"the kernel dropped %1 datagrams of the burst on this machine, so too few arrived "
                         "to fill the queue"_s.arg(lostInTheKernel)));
    }
}

QTEST_MAIN(TestReceiveQueue)
#include "tst_receivequeue.moc"
