// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/devicegridmodel.h"

#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;
using namespace Ranvo;

using Marks = DeviceGridModel::AddressMarks;
using Mark = DeviceGridModel::AddressMark;

namespace {

const QString unreachableNote = u"Not in this computer's networks: its web page cannot be opened from here until it "
                                u"has an address in one of them; Set IP Address reaches it anyway"_s;
const QString ownNote = u"Address also used by this computer"_s;
const QString sharedMacNote = u"two devices answer with this MAC: a command reaches both"_s;

// This computer: 192.0.2.1 in 192.0.2.0/24, and loopback.
LocalNetworks thisComputer()
{
    return LocalNetworks(
        {{PackedAddress({192, 0, 2, 1}), 0xFFFFFF00, false}, {PackedAddress({127, 0, 0, 1}), 0xFF000000, true}});
}

DeviceRow device(const QString &name, const QString &location, int serial)
{
    return {name, location, u"02:00:00:00:00:%1"_s.arg(serial, 2, 10, QChar(u'0'))};
}

QIcon filledIcon(Qt::GlobalColor colour)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// What a tooltip shows, read the way a label reads rich text.
QString shownText(const QVariant &toolTip)
{
    QTextDocument document;
    document.setHtml(toolTip.toString());
    return document.toPlainText();
}

// A grid as the window sets it up: nine empty rows, already shown, headers set.
struct Grid
{
    Grid()
    {
        model.setHeaderData(DeviceGridModel::NameColumn, Qt::Horizontal, u"Name"_s);
        model.setHeaderData(DeviceGridModel::LocationColumn, Qt::Horizontal, u"IP Address"_s);
        model.setHeaderData(DeviceGridModel::MacColumn, Qt::Horizontal, u"Mac Address"_s);
        model.setMarkIcons(conflictIcon, unreachableIcon);
        model.setRowCount(9);
        model.publishRows();
    }

    // Written as the window writes an announcement: into the next row, a new row
    // once the nine are full.
    void add(const DeviceRow &row)
    {
        if (next >= model.rows())
            model.setRowCount(model.rows() + 1);
        model.setRow(next++, row);
    }
    void add(const DeviceAnnouncement &announcement)
    {
        if (next >= model.rows())
            model.setRowCount(model.rows() + 1);
        model.setRow(next++, announcement);
    }

    void clear()
    {
        for (; next >= 1; --next)
            model.clearRow(next - 1);
        model.setRowCount(9);
    }

    QModelIndex location(int row) const { return model.index(row, DeviceGridModel::LocationColumn); }

    DeviceGridModel model;
    QIcon conflictIcon = filledIcon(Qt::red);
    QIcon unreachableIcon = filledIcon(Qt::blue);
    int next = 0;
};

// Whether some dataChanged of the spy covered the cell, for the role of a mark.
bool markChangeCovers(const QSignalSpy &spy, const QModelIndex &cell)
{
    for (const QList<QVariant> &arguments : spy) {
        const auto topLeft = arguments.at(0).value<QModelIndex>();
        const auto bottomRight = arguments.at(1).value<QModelIndex>();
        const auto roles = arguments.at(2).value<QList<int>>();
        if (topLeft.row() <= cell.row() && cell.row() <= bottomRight.row() && topLeft.column() <= cell.column()
            && cell.column() <= bottomRight.column() && (roles.isEmpty() || roles.contains(Qt::DecorationRole)))
            return true;
    }
    return false;
}

} // namespace

class TestDeviceGridModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void marks_data();
    void marks();
    void firstRowMarkedWhenSecondArrives_data();
    void firstRowMarkedWhenSecondArrives();
    void marksGoWithTheirRows();
    void deviceHeardTwiceMarkedWhenAnotherArrives();
    void announcedRowsMarkedAsWrittenOnes_data();
    void announcedRowsMarkedAsWrittenOnes();
    void firstRowMarkedWhenItsMacArrivesElsewhere_data();
    void firstRowMarkedWhenItsMacArrivesElsewhere();
    void clearRemovesEveryMark();
    void copyKeepsPlainTexts();
    void textsStayWhenMostAreReplaced();
};

void TestDeviceGridModel::marks_data()
{
    QTest::addColumn<QList<DeviceRow>>("rows");
    QTest::addColumn<bool>("networksKnown");
    QTest::addColumn<int>("row");
    QTest::addColumn<Marks>("marks");
    QTest::addColumn<QStringList>("notes");

    const DeviceRow lab = device(u"Lab"_s, u"192.0.2.10:80"_s, 1);
    QTest::newRow("unique address") << QList{lab} << true << 0 << Marks() << QStringList();
    QTest::newRow("addresses alike as text only")
        << QList{device(u"A"_s, u"192.0.2.2:80"_s, 1), device(u"B"_s, u"192.0.2.20:80"_s, 2),
                 device(u"C"_s, u"192.0.2.200:80"_s, 3)}
        << true << 1 << Marks() << QStringList();
    QTest::newRow("two share, other ports")
        << QList{device(u"TwinA"_s, u"192.0.2.20:80"_s, 1), device(u"TwinB"_s, u"192.0.2.20:8080"_s, 2)} << true << 0
        << Marks(Mark::SharedWithDevice) << QStringList{u"Address also used by TwinB (02:00:00:00:00:02)"_s};
    QTest::newRow("three share, the middle one")
        << QList{device(u"A"_s, u"192.0.2.20:80"_s, 1), lab, device(u"B"_s, u"192.0.2.20:80"_s, 2),
                 device(u"C"_s, u"192.0.2.20:80"_s, 3)}
        << true << 2 << Marks(Mark::SharedWithDevice)
        << QStringList{u"Address also used by A (02:00:00:00:00:01)"_s,
                       u"Address also used by C (02:00:00:00:00:03)"_s};
    QTest::newRow("many share: counted") << QList{device(u"A"_s, u"192.0.2.20:80"_s, 1),
                                                  device(u"B"_s, u"192.0.2.20:80"_s, 2),
                                                  device(u"C"_s, u"192.0.2.20:80"_s, 3),
                                                  device(u"D"_s, u"192.0.2.20:80"_s, 4),
                                                  device(u"E"_s, u"192.0.2.20:80"_s, 5)}
                                         << true << 4 << Marks(Mark::SharedWithDevice)
                                         << QStringList{u"Address also used by 4 other listed devices"_s};
    QTest::newRow("unnamed other device: its MAC")
        << QList{device(u"A"_s, u"192.0.2.20:80"_s, 1), device(QString(), u"192.0.2.20:80"_s, 2)} << true << 0
        << Marks(Mark::SharedWithDevice) << QStringList{u"Address also used by 02:00:00:00:00:02"_s};
    QTest::newRow("other device's name kept as written")
        << QList{device(u"A"_s, u"192.0.2.20:80"_s, 1), device(u"<b>%1 & %2</b>"_s, u"192.0.2.20:80"_s, 2)} << true << 0
        << Marks(Mark::SharedWithDevice) << QStringList{u"Address also used by <b>%1 & %2</b> (02:00:00:00:00:02)"_s};
    QTest::newRow("this computer's address") << QList{device(u"Self"_s, u"192.0.2.1:80"_s, 1)} << true << 0
                                             << Marks(Mark::OwnAddress) << QStringList{ownNote};
    QTest::newRow("unreachable") << QList{device(u"Far"_s, u"10.0.0.5:80"_s, 1)} << true << 0
                                 << Marks(Mark::Unreachable) << QStringList{unreachableNote};
    QTest::newRow("shared and unreachable")
        << QList{device(u"TwinA"_s, u"10.0.0.5:80"_s, 1), device(u"TwinB"_s, u"10.0.0.5:80"_s, 2)} << true << 1
        << Marks(Mark::SharedWithDevice | Mark::Unreachable)
        << QStringList{u"Address also used by TwinA (02:00:00:00:00:01)"_s, unreachableNote};
    QTest::newRow("loopback: ours, and no way to its web page")
        << QList{device(u"Echo"_s, u"127.0.0.1:80"_s, 1)} << true << 0 << Marks(Mark::OwnAddress | Mark::Unreachable)
        << QStringList{ownNote, unreachableNote};
    QTest::newRow("networks not known yet: only shared addresses")
        << QList{device(u"TwinA"_s, u"10.0.0.5:80"_s, 1), device(u"TwinB"_s, u"10.0.0.5:80"_s, 2),
                 device(u"Self"_s, u"192.0.2.1:80"_s, 3)}
        << false << 0 << Marks(Mark::SharedWithDevice)
        << QStringList{u"Address also used by TwinB (02:00:00:00:00:02)"_s};
    // A device that answers twice is one device, not a device sharing its address.
    QTest::newRow("one device heard twice")
        << QList{device(u"Twice"_s, u"192.0.2.30:80"_s, 1), device(u"Twice"_s, u"192.0.2.30:80"_s, 1)} << true << 0
        << Marks() << QStringList();
    QTest::newRow("heard twice, beside another device: named once")
        << QList{device(u"A"_s, u"192.0.2.30:80"_s, 1), device(u"Twice"_s, u"192.0.2.30:80"_s, 2),
                 device(u"Twice"_s, u"192.0.2.30:80"_s, 2)}
        << true << 0 << Marks(Mark::SharedWithDevice)
        << QStringList{u"Address also used by Twice (02:00:00:00:00:02)"_s};
    QTest::newRow("heard twice, beside another device: not by itself")
        << QList{device(u"A"_s, u"192.0.2.30:80"_s, 1), device(u"Twice"_s, u"192.0.2.30:80"_s, 2),
                 device(u"Twice"_s, u"192.0.2.30:80"_s, 2)}
        << true << 2 << Marks(Mark::SharedWithDevice) << QStringList{u"Address also used by A (02:00:00:00:00:01)"_s};
    QTest::newRow("this computer's network address")
        << QList{device(u"Edge"_s, u"192.0.2.0:80"_s, 1)} << true << 0 << Marks(Mark::Unreachable)
        << QStringList{u"Network or broadcast address of this computer's network: no device's address"_s};
    QTest::newRow("this computer's broadcast address")
        << QList{device(u"Edge"_s, u"192.0.2.255:80"_s, 1)} << true << 0 << Marks(Mark::Unreachable)
        << QStringList{u"Network or broadcast address of this computer's network: no device's address"_s};
    QTest::newRow("one MAC at two addresses")
        << QList{device(u"Clone"_s, u"192.0.2.40:80"_s, 1), device(u"Clone"_s, u"192.0.2.41:80"_s, 1)} << true << 0
        << Marks(Mark::SharedMac) << QStringList{sharedMacNote};
    QTest::newRow("one MAC at two addresses, one shared, one out of reach")
        << QList{device(u"Clone"_s, u"192.0.2.40:80"_s, 1), device(u"Other"_s, u"10.0.0.5:80"_s, 2),
                 device(u"Clone"_s, u"10.0.0.5:80"_s, 1)}
        << true << 2 << Marks(Mark::SharedWithDevice | Mark::SharedMac | Mark::Unreachable)
        << QStringList{u"Address also used by Other (02:00:00:00:00:02)"_s, sharedMacNote, unreachableNote};
    QTest::newRow("an empty row between")
        << QList{device(u"A"_s, u"10.0.0.5:80"_s, 1), DeviceRow()} << true << 1 << Marks() << QStringList();
}

void TestDeviceGridModel::marks()
{
    QFETCH(QList<DeviceRow>, rows);
    QFETCH(bool, networksKnown);
    QFETCH(int, row);
    QFETCH(Marks, marks);
    QFETCH(QStringList, notes);

    Grid grid;
    if (networksKnown)
        grid.model.setLocalNetworks(thisComputer());
    for (const DeviceRow &each : std::as_const(rows))
        grid.add(each);
    grid.model.publishRows();

    QCOMPARE(grid.model.addressMarks(row), marks);
    QCOMPARE(grid.model.addressNotes(row), notes);

    // The icon: a warning for a shared address, a note for one that is only out of reach.
    const QModelIndex cell = grid.location(row);
    const QVariant decoration = cell.data(Qt::DecorationRole);
    QCOMPARE(decoration.isValid(), !notes.isEmpty());
    if (decoration.isValid()) {
        const bool conflict = (marks & (Mark::SharedWithDevice | Mark::OwnAddress | Mark::SharedMac)).toInt() != 0;
        QCOMPARE(decoration.value<QIcon>().cacheKey(),
                 (conflict ? grid.conflictIcon : grid.unreachableIcon).cacheKey());
    }
    for (const int other : {int(DeviceGridModel::NameColumn), int(DeviceGridModel::MacColumn)})
        QVERIFY(!grid.model.index(row, other).data(Qt::DecorationRole).isValid());

    // The words, in the tooltip under the address and in the accessible description
    // under the column's name; the cell's own texts are untouched.
    const QString location = rows[row].location;
    const QStringList toolTipLines = QStringList{location} + notes;
    if (location.isEmpty())
        QVERIFY(!cell.data(Qt::ToolTipRole).isValid());
    else
        QCOMPARE(shownText(cell.data(Qt::ToolTipRole)), toolTipLines.join(u'\n'));
    QCOMPARE(cell.data(Qt::AccessibleDescriptionRole).toString(), (QStringList{u"IP Address"_s} + notes).join(u'\n'));
    QCOMPARE(cell.data(Qt::DisplayRole).toString(), location);
    QCOMPARE(cell.data(Qt::AccessibleTextRole).toString(), location);
    // The row as a screen reader reads it, and whichever of its cells the keyboard
    // reaches: the mark's words follow the texts.
    QString rowDescription =
        location.isEmpty() ? u"Empty row"_s : QStringList({rows[row].name, location, rows[row].mac}).join(u", "_s);
    if (!notes.isEmpty())
        rowDescription += u". "_s + notes.join(u". "_s);
    QCOMPARE(grid.model.headerData(row, Qt::Vertical).toString(), rowDescription);
    QCOMPARE(grid.model.index(row, DeviceGridModel::NameColumn).data(Qt::AccessibleDescriptionRole).toString(),
             (QStringList{u"Name"_s} + notes).join(u'\n'));
}

void TestDeviceGridModel::firstRowMarkedWhenSecondArrives_data()
{
    QTest::addColumn<int>("devicesBefore");

    // The second one lands in a row the views know, or in a row still waiting for
    // its batch.
    QTest::newRow("second in the first nine rows") << 0;
    QTest::newRow("second in a new row") << 9;
}

void TestDeviceGridModel::firstRowMarkedWhenSecondArrives()
{
    QFETCH(int, devicesBefore);

    Grid grid;
    grid.model.setLocalNetworks(thisComputer());
    for (int i = 0; i < devicesBefore; ++i)
        grid.add(device(u"Other"_s, u"192.0.2.%1:80"_s.arg(100 + i), 10 + i));
    grid.add(device(u"TwinA"_s, u"192.0.2.20:80"_s, 1));
    grid.model.publishRows();
    const int first = grid.next - 1;
    QVERIFY(!grid.location(first).data(Qt::DecorationRole).isValid());

    QSignalSpy changed(&grid.model, &DeviceGridModel::dataChanged);
    grid.add(device(u"TwinB"_s, u"192.0.2.20:8080"_s, 2));
    const int second = grid.next - 1;
    // The views hear of the first row's new mark with the next batch.
    QTRY_VERIFY(markChangeCovers(changed, grid.location(first)));
    QTRY_COMPARE(grid.model.rowCount(), grid.model.rows());
    QVERIFY(grid.location(first).data(Qt::DecorationRole).isValid());
    QVERIFY(grid.location(second).data(Qt::DecorationRole).isValid());
    QCOMPARE(grid.model.addressNotes(first), QStringList{u"Address also used by TwinB (02:00:00:00:00:02)"_s});

    // Unrelated rows are not marked along with them.
    for (int row = 0; row < grid.model.rowCount(); ++row) {
        if (row != first && row != second)
            QVERIFY2(!grid.location(row).data(Qt::DecorationRole).isValid(), qPrintable(QString::number(row)));
    }
}

// Two rows of one device share nothing; a second device on their address marks both
// of them, and its row going away unmarks them again.
void TestDeviceGridModel::deviceHeardTwiceMarkedWhenAnotherArrives()
{
    Grid grid;
    grid.model.setLocalNetworks(thisComputer());
    grid.add(device(u"Twice"_s, u"192.0.2.30:80"_s, 1));
    grid.add(device(u"Twice"_s, u"192.0.2.30:80"_s, 1));
    grid.model.publishRows();
    QCOMPARE(grid.model.addressMarks(0), Marks());
    QCOMPARE(grid.model.addressMarks(1), Marks());

    QSignalSpy changed(&grid.model, &DeviceGridModel::dataChanged);
    grid.add(device(u"Other"_s, u"192.0.2.30:80"_s, 2));
    for (const int row : {0, 1, 2})
        QCOMPARE(grid.model.addressMarks(row), Marks(Mark::SharedWithDevice));
    QTRY_VERIFY(markChangeCovers(changed, grid.location(0)));
    QVERIFY(markChangeCovers(changed, grid.location(1)));

    changed.clear();
    grid.model.setRowCount(2);
    QCOMPARE(grid.model.addressMarks(0), Marks());
    QCOMPARE(grid.model.addressMarks(1), Marks());
    QTRY_VERIFY(markChangeCovers(changed, grid.location(1)));

    // A MAC written over one of the rows makes it another device.
    grid.model.setText(1, DeviceGridModel::MacColumn, u"02:00:00:00:00:07"_s);
    QCOMPARE(grid.model.addressMarks(0), Marks(Mark::SharedWithDevice));
    QCOMPARE(grid.model.addressMarks(1), Marks(Mark::SharedWithDevice));
}

// The window writes a row from the announcement itself, counting its address and MAC
// as announced: the texts, the marks and their words are those of a row written from
// its texts.
void TestDeviceGridModel::announcedRowsMarkedAsWrittenOnes_data()
{
    QTest::addColumn<QList<DeviceAnnouncement>>("announced");

    const auto announcement = [](const QString &name, const Ipv4Octets &address, quint8 macEnd) {
        return DeviceAnnouncement{name, address, 80, {0x02, 0x00, 0x00, 0x00, 0x00, macEnd}};
    };
    QTest::newRow("a rack on one address, one of them heard twice")
        << QList{announcement(u"A"_s, {192, 0, 2, 20}, 1), announcement(u"B"_s, {192, 0, 2, 20}, 2),
                 announcement(u"B"_s, {192, 0, 2, 20}, 2), announcement(u"C"_s, {192, 0, 2, 21}, 3)};
    QTest::newRow("a MAC from three addresses, this computer's among them")
        << QList{announcement(u"A"_s, {192, 0, 2, 1}, 1), announcement(u"B"_s, {10, 0, 0, 1}, 1),
                 announcement(u"C"_s, {192, 0, 2, 255}, 1), announcement(u"D"_s, {192, 0, 2, 30}, 4)};
    QTest::newRow("many on one address: counted")
        << QList{announcement(u"A"_s, {192, 0, 2, 20}, 1), announcement(u"B"_s, {192, 0, 2, 20}, 2),
                 announcement(u"C"_s, {192, 0, 2, 20}, 3), announcement(u"D"_s, {192, 0, 2, 20}, 4),
                 announcement(u"E"_s, {192, 0, 2, 20}, 5), announcement(QString(), {192, 0, 2, 20}, 5)};
}

void TestDeviceGridModel::announcedRowsMarkedAsWrittenOnes()
{
    QFETCH(QList<DeviceAnnouncement>, announced);

    Grid fromAnnouncements;
    Grid fromTexts;
    for (Grid *grid : {&fromAnnouncements, &fromTexts})
        grid->model.setLocalNetworks(thisComputer());
    for (const DeviceAnnouncement &each : std::as_const(announced)) {
        fromAnnouncements.add(each);
        fromTexts.add(DeviceRowFromAnnouncement(each));
    }
    bool anyMarked = false;
    for (int row = 0; row < fromTexts.model.rows(); ++row) {
        for (int column = 0; column < DeviceGridModel::ColumnCount; ++column) {
            const auto which = DeviceGridModel::Column(column);
            QCOMPARE(fromAnnouncements.model.text(row, which), fromTexts.model.text(row, which));
        }
        QCOMPARE(fromAnnouncements.model.addressMarks(row), fromTexts.model.addressMarks(row));
        QCOMPARE(fromAnnouncements.model.addressNotes(row), fromTexts.model.addressNotes(row));
        anyMarked =
            anyMarked || (fromTexts.model.addressMarks(row) & (Mark::SharedWithDevice | Mark::SharedMac)).toInt();
    }
    QVERIFY(anyMarked);
}

void TestDeviceGridModel::firstRowMarkedWhenItsMacArrivesElsewhere_data()
{
    QTest::addColumn<int>("devicesBefore");

    QTest::newRow("second in the first nine rows") << 0;
    QTest::newRow("second in a new row") << 9;
}

// A device heard from a second address marks the row of the first at once, and the
// views hear of it; a row's own mark goes when the other row is written over.
void TestDeviceGridModel::firstRowMarkedWhenItsMacArrivesElsewhere()
{
    QFETCH(int, devicesBefore);

    Grid grid;
    grid.model.setLocalNetworks(thisComputer());
    for (int i = 0; i < devicesBefore; ++i)
        grid.add(DeviceAnnouncement{u"Other"_s, {192, 0, 2, quint8(100 + i)}, 80, {0x02, 0, 0, 0, 1, quint8(i)}});
    const DeviceAnnouncement clone{u"Clone"_s, {192, 0, 2, 40}, 80, {0x02, 0, 0, 0, 0, 0x01}};
    grid.add(clone);
    grid.model.publishRows();
    const int first = grid.next - 1;
    QVERIFY(!grid.location(first).data(Qt::DecorationRole).isValid());

    QSignalSpy changed(&grid.model, &DeviceGridModel::dataChanged);
    DeviceAnnouncement elsewhere = clone;
    elsewhere.address = {192, 0, 2, 41};
    grid.add(elsewhere);
    const int second = grid.next - 1;
    QCOMPARE(grid.model.addressMarks(first), Marks(Mark::SharedMac));
    QCOMPARE(grid.model.addressMarks(second), Marks(Mark::SharedMac));
    QTRY_VERIFY(markChangeCovers(changed, grid.location(first)));
    QTRY_COMPARE(grid.model.rowCount(), grid.model.rows());
    QCOMPARE(grid.location(second).data(Qt::DecorationRole).value<QIcon>().cacheKey(), grid.conflictIcon.cacheKey());
    QVERIFY(grid.location(first).data(Qt::ToolTipRole).toString().contains(u"two devices answer with this MAC"_s));
    for (int row = 0; row < grid.model.rowCount(); ++row) {
        if (row != first && row != second)
            QVERIFY2(!grid.location(row).data(Qt::DecorationRole).isValid(), qPrintable(QString::number(row)));
    }

    // Another MAC written over the second row: the first has its MAC to itself again.
    changed.clear();
    grid.model.setText(second, DeviceGridModel::MacColumn, u"02:00:00:00:00:09"_s);
    QCOMPARE(grid.model.addressMarks(first), Marks());
    QCOMPARE(grid.model.addressMarks(second), Marks());
    QTRY_VERIFY(markChangeCovers(changed, grid.location(first)));
}

void TestDeviceGridModel::marksGoWithTheirRows()
{
    Grid grid;
    grid.model.setLocalNetworks(thisComputer());
    for (int i = 0; i < 12; ++i)
        grid.add(device(u"D%1"_s.arg(i), u"192.0.2.%1:80"_s.arg(100 + i), i));
    grid.model.setText(3, DeviceGridModel::LocationColumn, u"192.0.2.50:80"_s);
    grid.model.setText(10, DeviceGridModel::LocationColumn, u"192.0.2.50:80"_s);
    grid.model.publishRows();
    QCOMPARE(grid.model.addressMarks(3), Marks(Mark::SharedWithDevice));

    // Rows dropped from the end take their addresses with them.
    QSignalSpy changed(&grid.model, &DeviceGridModel::dataChanged);
    grid.model.setRowCount(10);
    QCOMPARE(grid.model.addressMarks(3), Marks());
    QTRY_VERIFY(markChangeCovers(changed, grid.location(3)));

    // A text written over an address moves the mark with it; a name written over
    // (the "* " of a successful command) leaves it alone.
    grid.model.setText(5, DeviceGridModel::LocationColumn, u"192.0.2.50:80"_s);
    QCOMPARE(grid.model.addressMarks(3), Marks(Mark::SharedWithDevice));
    QCOMPARE(grid.model.addressMarks(5), Marks(Mark::SharedWithDevice));
    grid.model.setText(3, DeviceGridModel::NameColumn, u"* D3"_s);
    QCOMPARE(grid.model.addressNotes(5), QStringList{u"Address also used by * D3 (02:00:00:00:00:03)"_s});
    grid.model.clearRow(5);
    QCOMPARE(grid.model.addressMarks(3), Marks());
    QCOMPARE(grid.model.addressMarks(5), Marks());

    // This computer's networks, looked up again, apply to the rows already listed.
    changed.clear();
    grid.model.setLocalNetworks(LocalNetworks({{PackedAddress({10, 0, 0, 1}), 0xFF000000, false}}));
    QVERIFY(markChangeCovers(changed, grid.location(0)));
    QCOMPARE(grid.model.addressMarks(0), Marks(Mark::Unreachable));
}

void TestDeviceGridModel::clearRemovesEveryMark()
{
    Grid grid;
    grid.model.setLocalNetworks(thisComputer());
    for (int i = 0; i < 14; ++i)
        grid.add(device(u"D%1"_s.arg(i), i % 2 ? u"192.0.2.1:80"_s : u"10.0.0.%1:80"_s.arg(i / 4), i));
    grid.model.publishRows();
    QVERIFY(grid.model.addressMarks(0) & Mark::SharedWithDevice);

    grid.clear();
    grid.model.publishRows();
    QCOMPARE(grid.model.rowCount(), 9);
    for (int row = 0; row < grid.model.rowCount(); ++row) {
        QCOMPARE(grid.model.addressMarks(row), Marks());
        QVERIFY(!grid.location(row).data(Qt::DecorationRole).isValid());
        QVERIFY(!grid.location(row).data(Qt::ToolTipRole).isValid());
    }

    // Nothing of the old list is counted against the new one.
    grid.add(device(u"Fresh"_s, u"10.0.0.0:80"_s, 1));
    grid.add(device(u"Next"_s, u"192.0.2.10:80"_s, 2));
    QCOMPARE(grid.model.addressMarks(0), Marks(Mark::Unreachable));
    QCOMPARE(grid.model.addressMarks(1), Marks());
}

void TestDeviceGridModel::copyKeepsPlainTexts()
{
    Grid grid;
    grid.model.setLocalNetworks(thisComputer());
    grid.add(device(u"TwinA"_s, u"10.0.0.5:80"_s, 1));
    grid.add(device(u"TwinB"_s, u"10.0.0.5:80"_s, 2));
    grid.model.publishRows();
    QCOMPARE(grid.model.addressMarks(0), Marks(Mark::SharedWithDevice | Mark::Unreachable));

    QCOMPARE(grid.model.tabSeparated(0, 1, true), u"Name\tIP Address\tMac Address\n"
                                                  u"TwinA\t10.0.0.5:80\t02:00:00:00:00:01\n"
                                                  u"TwinB\t10.0.0.5:80\t02:00:00:00:00:02\n"_s);
}

// Names marked, rows cleared and the list cut short leave most of the texts the
// grid keeps unused, and it copies the rest away from them: every row still reads
// as written, with the marks its address gives it.
void TestDeviceGridModel::textsStayWhenMostAreReplaced()
{
    constexpr int Devices = 4000;
    Grid grid;
    QList<std::array<QString, DeviceGridModel::ColumnCount>> expected;
    // Names that fit Latin-1 and names that do not (a sign beyond U+00FF, a
    // character beyond U+FFFF) side by side in the block.
    const QStringList names{u"Device number %1"_s, u"Gerät Nr. %1"_s, u"Gerät № %1"_s, u"\U0001F4F7 %1"_s};
    for (int i = 0; i < Devices; ++i) {
        const DeviceRow row{names[i % names.size()].arg(i), u"10.%1.%2.1:80"_s.arg(i / 200).arg(i % 100),
                            MacText({2, 0, 0, 0, quint8(i >> 8), quint8(i)})};
        grid.add(row);
        expected.append({row.name, row.location, row.mac});
    }
    for (int i = 0; i < Devices; ++i) {
        if (i % 3 == 0) {
            expected[i][DeviceGridModel::NameColumn].prepend(u"* "_s);
            grid.model.setText(i, DeviceGridModel::NameColumn, expected[i][DeviceGridModel::NameColumn]);
        } else if (i % 3 == 1) {
            grid.model.clearRow(i);
            expected[i] = {};
        } else {
            expected[i][DeviceGridModel::LocationColumn] = u"10.200.0.%1:8080"_s.arg(i % 7);
            grid.model.setText(i, DeviceGridModel::LocationColumn, expected[i][DeviceGridModel::LocationColumn]);
        }
    }
    grid.model.setRowCount(Devices / 2);
    expected.resize(Devices / 2);
    grid.model.publishRows();

    QHash<QString, int> addressUses;
    for (const auto &texts : std::as_const(expected)) {
        if (!texts[DeviceGridModel::LocationColumn].isEmpty())
            ++addressUses[texts[DeviceGridModel::LocationColumn].section(u':', 0, 0)];
    }
    QCOMPARE(grid.model.rows(), Devices / 2);
    for (int row = 0; row < grid.model.rows(); ++row) {
        for (int column = 0; column < DeviceGridModel::ColumnCount; ++column) {
            const auto which = DeviceGridModel::Column(column);
            QCOMPARE(grid.model.text(row, which), expected[row][column]);
            QCOMPARE(grid.model.index(row, column).data().toString(), expected[row][column]);
        }
        const QString address = expected[row][DeviceGridModel::LocationColumn].section(u':', 0, 0);
        QCOMPARE(bool(grid.model.addressMarks(row) & Mark::SharedWithDevice), addressUses.value(address) > 1);
    }
    QCOMPARE(grid.model.tabSeparated(0, 0, false),
             QStringList(expected[0].begin(), expected[0].end()).join(u'\t') + u'\n');
}

QTEST_MAIN(TestDeviceGridModel)
#include "tst_devicegridmodel.moc"
