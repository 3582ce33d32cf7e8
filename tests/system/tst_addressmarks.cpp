// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/tform1.h"

#include "tests/support/celltooltip.h"
#include "tests/support/simulatorprocess.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QNetworkInterface>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

const QString unreachableNote = u"Not in this computer's networks: its web page cannot be opened from here until it "
                                u"has an address in one of them; Set IP Address reaches it anyway"_s;

// On the simulated segment the program is 192.0.2.1/24. Two devices share an
// address outside that network, one sits inside it alone, one has taken the
// program's own address, one answers twice, one announces the network's broadcast
// address.
const QStringList devices{
    u"--device"_s, u"TwinA,10.20.30.40,80,02:00:00:00:00:01"_s,
    u"--device"_s, u"<b>TwinB</b>,10.20.30.40,8080,02:00:00:00:00:02"_s,
    u"--device"_s, u"Inside,192.0.2.50,80,02:00:00:00:00:03"_s,
    u"--device"_s, u"Self,192.0.2.1,80,02:00:00:00:00:04"_s,
    u"--device"_s, u"Twice,192.0.2.60,80,02:00:00:00:00:07"_s,
    u"--device"_s, u"Twice,192.0.2.60,80,02:00:00:00:00:07"_s,
    u"--device"_s, u"Edge,192.0.2.255,80,02:00:00:00:00:06"_s,
};

} // namespace

// The address marks of the device list, against simulated devices on a private
// segment, read as a person reads them: the icon in the address cell, its tooltip
// through the view's own tooltip path, and what assistive tools are told.
class TestAddressMarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void marksAfterDiscover_data();
    void marksAfterDiscover();
    void marksFollowTheList();
    void networksLookedUpAtDiscoverAndClear();

private:
    QTableView *grid() const { return m_form->findChild<QTableView *>(u"RanvoGrid"_s); }
    void click(const char *button)
    {
        QTest::mouseClick(m_form->findChild<QPushButton *>(QLatin1StringView(button)), Qt::LeftButton);
    }
    // The address cell of the listed device with this MAC, or an invalid index.
    QModelIndex addressOf(const QString &mac) const;
    int listedDevices() const;

    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<SimulatorProcess> m_devices;
};

void TestAddressMarks::initTestCase()
{
    if (!SimulatorProcess::inTestNamespace())
        QSKIP("sends broadcasts: runs only inside the test network namespaces");
}

void TestAddressMarks::init()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    m_devices = std::make_unique<SimulatorProcess>();
    QVERIFY2(m_devices->start(devices), qPrintable(m_devices->errorString()));
}

void TestAddressMarks::cleanup()
{
    QVERIFY(HideToolTip());
    m_devices.reset();
    m_form.reset();
}

QModelIndex TestAddressMarks::addressOf(const QString &mac) const
{
    const QAbstractItemModel *model = grid()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, DeviceGridModel::MacColumn).data().toString() == mac)
            return model->index(row, DeviceGridModel::LocationColumn);
    }
    return {};
}

int TestAddressMarks::listedDevices() const
{
    int rows = 0;
    while (!m_form->cellText(rows + 1, DeviceGridModel::MacColumn).isEmpty())
        ++rows;
    return rows;
}

void TestAddressMarks::marksAfterDiscover_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QStringList>("notes");

    QTest::newRow("TwinA") << u"02:00:00:00:00:01"_s << u"10.20.30.40:80"_s
                           << QStringList{u"Address also used by <b>TwinB</b> (02:00:00:00:00:02)"_s, unreachableNote};
    QTest::newRow("TwinB") << u"02:00:00:00:00:02"_s << u"10.20.30.40:8080"_s
                           << QStringList{u"Address also used by TwinA (02:00:00:00:00:01)"_s, unreachableNote};
    QTest::newRow("Inside") << u"02:00:00:00:00:03"_s << u"192.0.2.50:80"_s << QStringList();
    QTest::newRow("Self") << u"02:00:00:00:00:04"_s << u"192.0.2.1:80"_s
                          << QStringList{u"Address also used by this computer"_s};
    QTest::newRow("Twice, no conflict with itself") << u"02:00:00:00:00:07"_s << u"192.0.2.60:80"_s << QStringList();
    QTest::newRow("Edge") << u"02:00:00:00:00:06"_s << u"192.0.2.255:80"_s
                          << QStringList{
                                 u"Network or broadcast address of this computer's network: no device's address"_s};
}

void TestAddressMarks::marksAfterDiscover()
{
    QFETCH(QString, mac);
    QFETCH(QString, location);
    QFETCH(QStringList, notes);

    click("Button1");
    QTRY_COMPARE(listedDevices(), 7);
    QModelIndex cell;
    QTRY_VERIFY((cell = addressOf(mac)).isValid());
    QCOMPARE(cell.data().toString(), location);

    // The icon, and the same words under the pointer and for assistive tools.
    QTRY_COMPARE(cell.data(Qt::DecorationRole).isValid(), !notes.isEmpty());
    const CellToolTip tip = ShowCellToolTip(*grid(), cell);
    QVERIFY(tip.shown);
    QVERIFY(!tip.hasImage);
    QCOMPARE(tip.rendered, (QStringList{location} + notes).join(u'\n'));

    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid());
    QVERIFY(table && table->tableInterface());
    QAccessibleInterface *accessibleCell = table->tableInterface()->cellAt(cell.row(), cell.column());
    QVERIFY(accessibleCell);
    QCOMPARE(accessibleCell->text(QAccessible::Name), location);
    QCOMPARE(accessibleCell->text(QAccessible::Description), (QStringList{u"IP Address"_s} + notes).join(u'\n'));

    // The marks are no part of the row's texts: commands and Copy see none of them.
    m_form->selectRow(cell.row() + 1);
    grid()->actions().at(0)->trigger(); // Copy Row
    QCOMPARE(QGuiApplication::clipboard()->text().split(u'\t').value(1), location);
}

void TestAddressMarks::marksFollowTheList()
{
    click("Button1");
    QTRY_COMPARE(listedDevices(), 7);
    const QModelIndex inside = addressOf(u"02:00:00:00:00:03"_s);
    QVERIFY(inside.isValid());
    QVERIFY(!inside.data(Qt::DecorationRole).isValid());

    // A device that turns up later on Inside's address marks Inside too.
    const QByteArray late = BuildAnnouncement({u"Late"_s, {192, 0, 2, 50}, 80, {0x02, 0, 0, 0, 0, 0x05}});
    QVERIFY(m_devices->command(
        u"send %1:9100 %2"_s.arg(qEnvironmentVariable("RANVO_PROGRAM_ADDRESS"), QString::fromLatin1(late.toHex()))));
    QTRY_COMPARE(listedDevices(), 8);
    QTRY_VERIFY(inside.data(Qt::DecorationRole).isValid());
    CellToolTip tip = ShowCellToolTip(*grid(), inside);
    QCOMPARE(tip.rendered, u"192.0.2.50:80\nAddress also used by Late (02:00:00:00:00:05)"_s);
    QVERIFY(HideToolTip());

    // Clear takes every mark with the rows.
    click("Button5");
    QCOMPARE(listedDevices(), 0);
    for (int row = 0; row < grid()->model()->rowCount(); ++row) {
        const QModelIndex cell = grid()->model()->index(row, DeviceGridModel::LocationColumn);
        QVERIFY(!cell.data(Qt::DecorationRole).isValid());
        QVERIFY(!ShowCellToolTip(*grid(), cell).shown);
    }

    // Discover lists the devices afresh: the late one is gone, and with it Inside's
    // mark; the twins are marked by each other only, not by their earlier rows.
    click("Button1");
    QTRY_COMPARE(listedDevices(), 7);
    QTRY_VERIFY(addressOf(u"02:00:00:00:00:01"_s).isValid());
    QVERIFY(!addressOf(u"02:00:00:00:00:03"_s).data(Qt::DecorationRole).isValid());
    tip = ShowCellToolTip(*grid(), addressOf(u"02:00:00:00:00:01"_s));
    QCOMPARE(tip.rendered,
             u"10.20.30.40:80\nAddress also used by <b>TwinB</b> (02:00:00:00:00:02)\n"_s + unreachableNote);
}

void TestAddressMarks::networksLookedUpAtDiscoverAndClear()
{
    // The window opened before this computer had an address in the twins' network.
    QString link;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().toString() == qEnvironmentVariable("RANVO_PROGRAM_ADDRESS"))
                link = interface.name();
        }
    }
    QVERIFY(!link.isEmpty());
    const QStringList address{u"10.20.30.1/24"_s, u"dev"_s, link};
    QCOMPARE(QProcess::execute(u"ip"_s, QStringList{u"address"_s, u"add"_s} + address), 0);
    auto removeAddress = qScopeGuard([&] {
        QProcess::execute(u"ip"_s, QStringList{u"address"_s, u"del"_s} + address);
    });

    // Discover looks again: the twins are now in one of this computer's networks.
    click("Button1");
    QTRY_COMPARE(listedDevices(), 7);
    QModelIndex twinA;
    QTRY_VERIFY((twinA = addressOf(u"02:00:00:00:00:01"_s)).isValid());
    QCOMPARE(ShowCellToolTip(*grid(), twinA).rendered,
             u"10.20.30.40:80\nAddress also used by <b>TwinB</b> (02:00:00:00:00:02)"_s);
    QVERIFY(HideToolTip());

    // So does Clear: with the address gone again, the next devices listed (unasked,
    // with no Discover) are out of reach once more.
    removeAddress.dismiss();
    QCOMPARE(QProcess::execute(u"ip"_s, QStringList{u"address"_s, u"del"_s} + address), 0);
    click("Button5");
    QVERIFY(m_devices->command(u"announce %1:9100"_s.arg(qEnvironmentVariable("RANVO_PROGRAM_ADDRESS"))));
    QTRY_COMPARE(listedDevices(), 7);
    QTRY_VERIFY((twinA = addressOf(u"02:00:00:00:00:01"_s)).isValid());
    QCOMPARE(ShowCellToolTip(*grid(), twinA).rendered,
             u"10.20.30.40:80\nAddress also used by <b>TwinB</b> (02:00:00:00:00:02)\n"_s + unreachableNote);
}

QTEST_MAIN(TestAddressMarks)
#include "tst_addressmarks.moc"
