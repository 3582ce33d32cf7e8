// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/tform1.h"

#include "controls/tkvipaddress.h"
#include "dialogs/messageboxes.h"
#include "dialogs/taboutbox.h"
#include "protocol/localnetworks.h"
#include "tests/support/modalboxcatcher.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

// An announcement as a device sends it.
QByteArray announcement(const QByteArray &name, const QByteArray &addressPortMac)
{
    QByteArray datagram(AnnouncementSize, '\0');
    datagram.replace(1, name.size(), name);
    datagram.replace(22, 12, QByteArray::fromHex(addressPortMac));
    return datagram;
}

// What assistive tools are told, as they are told it: the events the program sends
// to the accessibility bridge, recorded instead of passed on.
struct AccessibilityEvents
{
    AccessibilityEvents()
    {
        s_events = &events;
        QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
            if (s_events)
                s_events->append({event->type(), event->object(), event->child()});
        });
        QAccessible::setActive(true);
    }
    ~AccessibilityEvents()
    {
        QAccessible::installUpdateHandler(nullptr);
        s_events = nullptr;
    }

    struct Event
    {
        QAccessible::Event type;
        QObject *object;
        int child;
    };

    qsizetype focusEventsOf(const QObject *object) const
    {
        return std::count_if(events.begin(), events.end(), [&](const Event &event) {
            return event.type == QAccessible::Focus && event.object == object;
        });
    }

    QList<Event> events;
    static inline QList<Event> *s_events = nullptr;
};

} // namespace

// What assistive tools are told about the main window and the address entry.
class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonsAreNamedAndDescribed();
    void deviceRowsReadOut();
    void addressFieldsAreNamed();
    void rowsReadTheirMarks_data();
    void rowsReadTheirMarks();
    void listTellsOfFocusOnlyWithIt();
    void listTellsItsCellOnArrival_data();
    void listTellsItsCellOnArrival();
    void mainWindowIsAWindow();
    void iconsAreNamed_data();
    void iconsAreNamed();
};

void TestAccessibility::buttonsAreNamedAndDescribed()
{
    TForm1 form;
    form.show();
    const QStringList names{u"Discover"_s,         u"Set IP Address"_s, u"Launch Browser"_s,
                            u"Factory Defaults"_s, u"Clear"_s,          u"Exit"_s};
    for (QPushButton *button : form.findChildren<QPushButton *>()) {
        if (button->window() != &form)
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QVERIFY2(names.contains(accessible->text(QAccessible::Name)), qPrintable(button->objectName()));
        QVERIFY2(!accessible->text(QAccessible::Description).isEmpty(), qPrintable(button->objectName()));
    }
}

void TestAccessibility::deviceRowsReadOut()
{
    TForm1 form;
    form.show();
    QByteArray lab(AnnouncementSize, '\0');
    lab.replace(1, 3, "Lab");
    lab.replace(22, 12,
                QByteArray::fromHex("0a010203"
                                    "901f"
                                    "0a0b0c0d0e0f"));
    form.UDPUDPRead(lab);
    auto *grid = form.findChild<QTableView *>(u"RanvoGrid"_s);
    QTRY_COMPARE(grid->model()->rowCount(), 9);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Table);
    QCOMPARE(accessible->text(QAccessible::Name), u"Devices"_s);
    QAccessibleTableInterface *table = accessible->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->rowCount(), 9);
    QCOMPARE(table->columnDescription(1), u"IP Address"_s);
    // What follows the texts depends on this computer's networks (rowsReadTheirMarks).
    QVERIFY2(table->rowDescription(0).startsWith(u"Lab, 10.1.2.3:8080, 0A:0B:0C:0D:0E:0F"_s),
             qPrintable(table->rowDescription(0)));
    QCOMPARE(table->rowDescription(1), u"Empty row"_s);

    QAccessibleInterface *cell = table->cellAt(0, 2);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), u"0A:0B:0C:0D:0E:0F"_s);
}

void TestAccessibility::addressFieldsAreNamed()
{
    TkvIPAddress control;
    control.show();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&control);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), u"IP address"_s);
    for (int i = 1; i <= 4; ++i) {
        auto *field = control.findChild<QLineEdit *>(u"field%1"_s.arg(i));
        QVERIFY(field);
        QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), u"Octet %1 of 4"_s.arg(i));
    }
}

void TestAccessibility::rowsReadTheirMarks_data()
{
    QTest::addColumn<QByteArrayList>("announcements");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("rowText");
    QTest::addColumn<QString>("nameCell");
    QTest::addColumn<QString>("note");

    // Two devices at one address: each row names the other device.
    const QByteArrayList twins{announcement("Dup-A", "0a000005"
                                                     "5000"
                                                     "020000000003"),
                               announcement("Dup-B", "0a000005"
                                                     "5000"
                                                     "020000000004")};
    QTest::newRow("shared address") << twins << 0 << u"Dup-A, 10.0.0.5:80, 02:00:00:00:00:03"_s << u"Dup-A"_s
                                    << u"Address also used by Dup-B (02:00:00:00:00:04)"_s;
    QTest::newRow("shared address, other row") << twins << 1 << u"Dup-B, 10.0.0.5:80, 02:00:00:00:00:04"_s << u"Dup-B"_s
                                               << u"Address also used by Dup-A (02:00:00:00:00:03)"_s;
    // A device that sent no name, at an address in no network of this computer's.
    QTest::newRow("no name, out of reach") << QByteArrayList{announcement({}, "cb007101"
                                                                              "5050"
                                                                              "020000000005")}
                                           << 0 << u"no name, 203.0.113.1:20560, 02:00:00:00:00:05"_s << u"no name"_s
                                           << u"Not in this computer's networks"_s;
}

void TestAccessibility::rowsReadTheirMarks()
{
    QFETCH(QByteArrayList, announcements);
    QFETCH(int, row);
    QFETCH(QString, rowText);
    QFETCH(QString, nameCell);
    QFETCH(QString, note);
    if (note.startsWith(u"Not in"_s) && LocalNetworks::current().reaches({203, 0, 113, 1}))
        QSKIP("this computer is on 203.0.113.0/24");

    TForm1 form;
    form.show();
    for (const QByteArray &datagram : std::as_const(announcements))
        form.UDPUDPRead(datagram);
    auto *grid = form.findChild<QTableView *>(u"RanvoGrid"_s);
    QTRY_COMPARE(grid->model()->rowCount(), 9);

    QAccessibleTableInterface *table = QAccessible::queryAccessibleInterface(grid)->tableInterface();
    QVERIFY(table);
    // The row as a whole: its texts, then what its mark means.
    const QString description = table->rowDescription(row);
    QVERIFY2(description.startsWith(rowText + u". "_s), qPrintable(description));
    QVERIFY2(description.contains(note), qPrintable(description));
    // Up and Down keep to the column the keyboard is in: whichever cell is reached,
    // it tells the mark too.
    for (int column = 0; column < 3; ++column) {
        QAccessibleInterface *cell = table->cellAt(row, column);
        QVERIFY(cell);
        QVERIFY2(cell->text(QAccessible::Description).contains(note), qPrintable(cell->text(QAccessible::Description)));
    }
    QCOMPARE(table->cellAt(row, 0)->text(QAccessible::Name), nameCell);
    // What the screen shows stays the device's own text.
    QCOMPARE(form.cellText(TForm1::gridRow(row), DeviceGridModel::NameColumn),
             nameCell == u"no name"_s ? QString() : nameCell);
}

void TestAccessibility::listTellsOfFocusOnlyWithIt()
{
    // Widgets send events only while a bridge to assistive tools is on: on a desktop
    // session's accessibility bus (the test command provides one).
    QTRY_VERIFY2(QAccessible::isActive(), "no accessibility bus");
    AccessibilityEvents events;
    TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.UDPUDPRead(announcement("Lab", "0a010203"
                                        "901f"
                                        "0a0b0c0d0e0f"));
    auto *grid = form.findChild<QTableView *>(u"RanvoGrid"_s);
    QTRY_COMPARE(grid->model()->rowCount(), 9);
    form.selectRow(9);

    // Clear moves the list's current row while the keyboard stays on the button.
    auto *clear = form.findChild<QPushButton *>(u"Button5"_s);
    clear->setFocus();
    events.events.clear();
    clear->click();
    QVERIFY(clear->hasFocus());
    QCOMPARE(events.focusEventsOf(grid), 0);

    // With the keyboard in the list, moving in it is told.
    grid->setFocus();
    QVERIFY(grid->hasFocus());
    events.events.clear();
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(form.selectedRow(), 8);
    QVERIFY(events.focusEventsOf(grid) > 0);
}

void TestAccessibility::listTellsItsCellOnArrival_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    // The list sits between Discover and Factory Defaults in the focus chain.
    QTest::newRow("Tab from Discover") << u"Button1"_s << int(Qt::Key_Tab);
    QTest::newRow("Shift+Tab from Factory Defaults") << u"Button2"_s << int(Qt::Key_Backtab);
}

void TestAccessibility::listTellsItsCellOnArrival()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QTRY_VERIFY2(QAccessible::isActive(), "no accessibility bus");
    AccessibilityEvents events;
    TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.UDPUDPRead(announcement("Dup-A", "0a000005"
                                          "5000"
                                          "020000000003"));
    form.UDPUDPRead(announcement("Dup-B", "0a000005"
                                          "5000"
                                          "020000000004"));
    auto *grid = form.findChild<QTableView *>(u"RanvoGrid"_s);
    QTRY_COMPARE(grid->model()->rowCount(), 9);
    form.selectRow(2);
    auto *button = form.findChild<QPushButton *>(from);
    button->setFocus();
    QVERIFY(button->hasFocus());

    events.events.clear();
    QTest::keyClick(button, Qt::Key(key));
    QVERIFY(grid->hasFocus());
    // The cell the keyboard is in is the last thing told focused: a screen reader
    // reads Dup-B's row and its mark, not just the list's name.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    QAccessibleInterface *cell = table->tableInterface()->cellAt(1, grid->currentIndex().column());
    QVERIFY(cell);
    const auto lastFocus = [&] {
        for (auto event = events.events.crbegin(); event != events.events.crend(); ++event) {
            if (event->type == QAccessible::Focus)
                return *event;
        }
        return AccessibilityEvents::Event{QAccessible::Focus, nullptr, -1};
    };
    QTRY_COMPARE(lastFocus().child, table->indexOfChild(cell));
    QCOMPARE(lastFocus().object, grid);
    QVERIFY2(cell->text(QAccessible::Description).contains(u"Address also used by Dup-A"_s),
             qPrintable(cell->text(QAccessible::Description)));
}

void TestAccessibility::mainWindowIsAWindow()
{
    TForm1 form;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&form);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Window);
    QCOMPARE(accessible->text(QAccessible::Name), u"Ranvo Setup Utility"_s);
}

void TestAccessibility::iconsAreNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("About box") << u"about"_s << u"Ranvo Setup Utility icon"_s;
    QTest::newRow("error box") << u"error"_s << u"Error"_s;
    QTest::newRow("information box") << u"information"_s << u"Information"_s;
    QTest::newRow("program error box") << u"application error"_s << u"Error"_s;
}

void TestAccessibility::iconsAreNamed()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);

    if (kind == u"about"_s) {
        TAboutBox box;
        box.show();
        auto *icon = box.findChild<QLabel *>(u"ProgramIcon"_s);
        QVERIFY(icon);
        QCOMPARE(QAccessible::queryAccessibleInterface(icon)->text(QAccessible::Name), name);
        return;
    }
    QString iconName;
    ModalBoxCatcher catcher([&](QWidget *modal) {
        if (auto *icon = modal->findChild<QLabel *>(u"qt_msgboxex_icon_label"_s))
            iconName = QAccessible::queryAccessibleInterface(icon)->text(QAccessible::Name);
        modal->close();
    });
    if (kind == u"error"_s)
        ShowError(nullptr, u"Failed"_s);
    else if (kind == u"information"_s)
        ShowInformation(nullptr, u"Done"_s);
    else
        ShowApplicationError(nullptr, u"Unable to send a message"_s);
    QCOMPARE(iconName, name);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
