// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/devicetableview.h"
#include "console/tform1.h"
#include "protocol/localnetworks.h"
#include "tests/support/celltooltip.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

// Contrast as the accessibility guidelines define it, worked out here on its own.
double luminance(QColor colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QByteArray announcement(const QByteArray &name, const QByteArray &addressPortMac)
{
    QByteArray datagram(AnnouncementSize, '\0');
    datagram.replace(1, name.size(), name);
    datagram.replace(22, 12, QByteArray::fromHex(addressPortMac));
    return datagram;
}

// A dark theme as desktops give one: light text on dark grey, a blue selection.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// Rows of the fixture: two devices at one address (marked as a conflict wherever
// this runs), a device out of this computer's networks, then empty rows.
constexpr int ConflictRow = 1;
constexpr int UnreachableRow = 3;
constexpr int EmptyRow = 5;

// The main window with the fixture listed, in a light or a dark theme.
struct Window
{
    explicit Window(bool dark)
    {
        if (dark)
            QApplication::setPalette(darkPalette());
        form.emplace();
        form->show();
        form->UDPUDPRead(announcement("Dup-A", "0a000005"
                                               "5000"
                                               "020000000003"));
        form->UDPUDPRead(announcement("Dup-B", "0a000005"
                                               "5000"
                                               "020000000004"));
        form->UDPUDPRead(announcement("Far", "cb007101"
                                             "5000"
                                             "020000000005"));
        grid = form->findChild<QTableView *>(u"RanvoGrid"_s);
    }
    ~Window()
    {
        form.reset();
        QApplication::setPalette(QPalette());
    }

    QImage painted() const { return grid->viewport()->grab().toImage(); }
    QRect cell(int row, int column) const
    {
        return grid->visualRect(grid->model()->index(TForm1::modelRow(row), column));
    }

    std::optional<TForm1> form;
    QTableView *grid = nullptr;
};

// The pixels of a cell's corner mark that stand out from the cell behind it by at
// least `ratio`, as offsets from the corner.
QList<QPoint> markPixels(const QImage &image, const QRect &cell, double ratio)
{
    const QColor background = image.pixelColor(cell.left() + 2, cell.bottom() - 1);
    const int size = DeviceTableView::CornerMarkSize;
    QList<QPoint> pixels;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QPoint at(cell.right() - size + 1 + x, cell.top() + y);
            if (contrast(image.pixelColor(at), background) >= ratio)
                pixels << QPoint(x, y);
        }
    }
    return pixels;
}

} // namespace

// How the device list looks and answers the keyboard: its marks, its focus, its menu.
class TestDeviceTableView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void marksStandOut_data();
    void marksStandOut();
    void marksDifferInShape_data();
    void marksDifferInShape();
    void keyboardCellIsFramed_data();
    void keyboardCellIsFramed();
    void menuOpensFromTheKeyboard_data();
    void menuOpensFromTheKeyboard();
    void everyMenuIsReadOut_data();
    void everyMenuIsReadOut();
    void selectedMarkIsExplained_data();
    void selectedMarkIsExplained();
};

void TestDeviceTableView::marksStandOut_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("selected");
    for (const bool dark : {false, true}) {
        for (const bool selected : {false, true}) {
            for (const int row : {ConflictRow, UnreachableRow}) {
                QTest::addRow("%s, %s, %s", dark ? "dark" : "light", row == ConflictRow ? "conflict" : "unreachable",
                              selected ? "selected" : "not selected")
                    << dark << row << selected;
            }
        }
    }
}

void TestDeviceTableView::marksStandOut()
{
    QFETCH(bool, dark);
    QFETCH(int, row);
    QFETCH(bool, selected);
    if (row == UnreachableRow && LocalNetworks::current().reaches({203, 0, 113, 1}))
        QSKIP("this computer is on 203.0.113.0/24");

    Window window(dark);
    window.form->selectRow(selected ? row : EmptyRow);
    const QImage image = window.painted();
    const QRect cell = window.cell(row, DeviceGridModel::LocationColumn);
    // The mark is there, and most of it at 3:1 or more against the cell behind it
    // (its smoothed edges are blended with that cell).
    const qsizetype readable = markPixels(image, cell, 3.0).size();
    QVERIFY2(readable >= 12, qPrintable(u"%1 pixels at 3:1"_s.arg(readable)));
}

void TestDeviceTableView::marksDifferInShape_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("selected");
    QTest::newRow("light") << false << false;
    QTest::newRow("light, selected") << false << true;
    QTest::newRow("dark") << true << false;
    QTest::newRow("dark, selected") << true << true;
}

void TestDeviceTableView::marksDifferInShape()
{
    QFETCH(bool, dark);
    QFETCH(bool, selected);
    if (LocalNetworks::current().reaches({203, 0, 113, 1}))
        QSKIP("this computer is on 203.0.113.0/24");

    // Seen without colour, by where the mark is drawn at all.
    QList<QPoint> shapes[2];
    for (const int row : {ConflictRow, UnreachableRow}) {
        Window window(dark);
        window.form->selectRow(selected ? row : EmptyRow);
        const QList<QPoint> shape =
            markPixels(window.painted(), window.cell(row, DeviceGridModel::LocationColumn), 1.5);
        QVERIFY(!shape.isEmpty());
        shapes[row == ConflictRow ? 0 : 1] = shape;
    }
    qsizetype differing = 0;
    for (const QPoint &pixel : std::as_const(shapes[0]))
        differing += !shapes[1].contains(pixel);
    for (const QPoint &pixel : std::as_const(shapes[1]))
        differing += !shapes[0].contains(pixel);
    QVERIFY2(differing >= 8, qPrintable(u"%1 pixels differ"_s.arg(differing)));
}

void TestDeviceTableView::keyboardCellIsFramed_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("row");
    QTest::newRow("light, device row") << false << ConflictRow;
    QTest::newRow("light, empty row") << false << EmptyRow;
    QTest::newRow("dark, device row") << true << ConflictRow;
    QTest::newRow("dark, empty row") << true << EmptyRow;
}

void TestDeviceTableView::keyboardCellIsFramed()
{
    QFETCH(bool, dark);
    QFETCH(int, row);

    Window window(dark);
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*window.form));
    window.grid->setFocus();
    QVERIFY(window.grid->hasFocus());
    window.form->selectRow(row);

    // The selected row's cell the keyboard is in: its edge against its inside.
    const QImage image = window.painted();
    const QRect cell = window.cell(row, DeviceGridModel::NameColumn);
    const QColor inside = image.pixelColor(cell.right() - 4, cell.center().y());
    QList<QPoint> edge;
    for (int x = cell.left(); x <= cell.right(); ++x)
        edge << QPoint(x, cell.top()) << QPoint(x, cell.bottom());
    for (int y = cell.top() + 1; y < cell.bottom(); ++y)
        edge << QPoint(cell.left(), y) << QPoint(cell.right(), y);
    const qsizetype framed = std::count_if(edge.begin(), edge.end(), [&](const QPoint &pixel) {
        return contrast(image.pixelColor(pixel), inside) >= 3.0;
    });
    QVERIFY2(framed == edge.size(), qPrintable(u"%1 of %2 edge pixels at 3:1"_s.arg(framed).arg(edge.size())));
}

void TestDeviceTableView::menuOpensFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<QString>("active");
    const QStringList copy{u"Copy Row"_s, u"Copy All"_s};
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier) << copy << copy.first();
    QTest::newRow("F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers() << QStringList() << QString();
}

void TestDeviceTableView::menuOpensFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QStringList, menu);
    QFETCH(QString, active);

    Window window(false);
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*window.form));
    window.grid->setFocus();

    // The menu runs its own event loop: it is read and closed from inside it.
    // Opened from the keyboard, it starts on an item, which Enter would take; the
    // look gives it a few turns of its loop to get there.
    QStringList shown;
    QString activeItem;
    int turns = 0;
    QTimer look;
    look.setInterval(10);
    connect(&look, &QTimer::timeout, this, [&] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popup || (!popup->activeAction() && ++turns < 50))
            return;
        for (const QAction *action : popup->actions())
            shown << action->text();
        if (popup->activeAction())
            activeItem = popup->activeAction()->text();
        popup->close();
    });
    look.start();
    // Through the window, as the window system delivers a key: the Menu key's menu
    // is made on that path.
    QTest::keyClick(window.form->windowHandle(), Qt::Key(key), modifiers);
    look.stop();
    QCOMPARE(shown, menu);
    QCOMPARE(activeItem, active);
}

void TestDeviceTableView::everyMenuIsReadOut_data()
{
    QTest::addColumn<QStringList>("openings");
    QTest::newRow("Shift+F10 twice") << QStringList{u"keyboard"_s, u"keyboard"_s};
    QTest::newRow("mouse, then Shift+F10") << QStringList{u"mouse"_s, u"keyboard"_s};
    QTest::newRow("Shift+F10, then mouse") << QStringList{u"keyboard"_s, u"mouse"_s};
}

void TestDeviceTableView::everyMenuIsReadOut()
{
    QFETCH(QStringList, openings);

    Window window(false);
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*window.form));
    window.grid->setFocus();

    // What assistive tools find in each menu as it shows: its first item, as an item
    // of that menu.
    QStringList read;
    QTimer look;
    look.setInterval(10);
    connect(&look, &QTimer::timeout, this, [&] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popup)
            return;
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(popup)->child(0);
        const bool ofThisMenu = item && item->isValid() && item->parent() && item->parent()->object() == popup;
        read << (ofThisMenu ? item->text(QAccessible::Name) : u"(nothing)"_s);
        popup->close();
    });
    look.start();
    for (const QString &opening : std::as_const(openings)) {
        if (opening == u"keyboard"_s) {
            QTest::keyClick(window.form->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        } else {
            const QPoint at = window.cell(1, DeviceGridModel::NameColumn).center();
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, window.grid->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(window.grid->viewport(), &click);
        }
    }
    look.stop();
    QCOMPARE(read, QStringList(openings.size(), u"Copy Row"_s));
}

void TestDeviceTableView::selectedMarkIsExplained_data()
{
    QTest::addColumn<int>("downPresses");
    QTest::addColumn<QString>("shown");
    // From the first row, Down as often as it takes to reach each kind of row.
    QTest::newRow("shared address") << 0 << u"\u25E5 Address also used by Dup-B (02:00:00:00:00:04)"_s;
    QTest::newRow("the other one") << 1 << u"\u25E5 Address also used by Dup-A (02:00:00:00:00:03)"_s;
    QTest::newRow("out of reach") << 2 << u"\u25CF Not in this computer's networks"_s;
    QTest::newRow("empty row") << 4 << QString();
}

void TestDeviceTableView::selectedMarkIsExplained()
{
    QFETCH(int, downPresses);
    QFETCH(QString, shown);
    if (shown.contains(u"Not in"_s) && LocalNetworks::current().reaches({203, 0, 113, 1}))
        QSKIP("this computer is on 203.0.113.0/24");

    Window window(false);
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*window.form));
    window.grid->setFocus();
    window.form->selectRow(1);
    for (int press = 0; press < downPresses; ++press)
        QTest::keyClick(window.form->windowHandle(), Qt::Key_Down);
    QCOMPARE(window.form->selectedRow(), 1 + downPresses);

    // Under the list, in words, for a user without a mouse; nothing for a plain row.
    auto *notice = window.form->findChild<QLabel *>(u"markNotice"_s);
    QVERIFY(notice);
    QCOMPARE(notice->isVisible(), !shown.isEmpty());
    if (shown.isEmpty())
        return;
    // Shown whole where it fits, and whole in its tooltip where it does not.
    const QString text = notice->text();
    QVERIFY2(text.startsWith(shown.left(text.size() - 1)), qPrintable(text));
    QTextDocument toolTip;
    toolTip.setHtml(notice->toolTip());
    QVERIFY2(toolTip.toPlainText().simplified().startsWith(shown), qPrintable(toolTip.toPlainText()));

    // Ctrl+F1 and Shift+F1 open the marked cell's tooltip, the whole note in it, as a
    // resting pointer would, from the column Up and Down keep to.
    QVERIFY(HideToolTip());
    QCOMPARE(window.grid->currentIndex().column(), int(DeviceGridModel::NameColumn));
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::ShiftModifier}) {
        QTest::keyClick(window.form->windowHandle(), Qt::Key_F1, modifier);
        const CellToolTip tip = ShownToolTip();
        QVERIFY(tip.shown);
        for (const QString &note : toolTip.toPlainText().simplified().mid(2).split(u"; "_s))
            QVERIFY2(tip.rendered.simplified().contains(note), qPrintable(note + u"\nin\n"_s + tip.rendered));
        QVERIFY(HideToolTip());
    }
}

QTEST_MAIN(TestDeviceTableView)
#include "tst_devicetableview.moc"
