// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/tform1.h"

#include "tests/support/modalboxcatcher.h"
#include "tests/support/tracecatcher.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

// Device number `serial`: 192.0.2.<serial>, web port 80, MAC 02:52:00:00:00:<serial>.
QByteArray announcement(quint8 serial, const QByteArray &name = "Ranvo")
{
    QByteArray datagram(AnnouncementSize, '\0');
    datagram.replace(1, name.size(), name);
    const char fields[] = {char(192), 0, 2, char(serial), 0x50, 0x00, 0x02, 0x52, 0, 0, 0, char(serial)};
    datagram.replace(22, sizeof fields, QByteArray(fields, sizeof fields));
    return datagram;
}

const QString FactoryDefaultsSet = u"Factory Defaults Set Successfully"_s;
const QString FactoryDefaultsFailed = u"Failed to set Factory Defaults\n"
                                      u"Factory Defaults must be set within 2 minutes of Ranvo powering up"_s;
const QString AddressChanged = u"IP Address has been changed successfully"_s;
const QString AddressFailed = u"Could not set IP Address.\nClick Launch Browser to set IP Address\n\n"
                              u"Possible cause:\n1. IP Address must be set within 2 minutes of Ranvo powering up.\n"
                              u"2. IP Address has been set by a DHCP server."_s;
// What the New IP Address dialog is answered with.
constexpr Ipv4Octets NewAddress{10, 0, 0, 7};

MacAddress macOf(quint8 serial)
{
    return {0x02, 0x52, 0, 0, 0, serial};
}

// Answers the New IP Address dialog with NewAddress and OK, and every message box with OK.
void answerModal(ModalBoxCatcher &catcher, QWidget *modal)
{
    if (modal->objectName() != u"ipForm") {
        catcher.acceptMessageBox(modal);
        return;
    }
    for (int i = 0; i < 4; ++i)
        QTest::keyClicks(modal->findChild<QLineEdit *>(u"field%1"_s.arg(i + 1)), QString::number(NewAddress[i]));
    QTest::mouseClick(modal->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
}

// Records the URLs the program hands to the desktop instead of starting a browser.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    UrlRecorder() { QDesktopServices::setUrlHandler(u"http"_s, this, "open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(u"http"_s); }
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

class TestForm1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startsEmpty();
    void opensCentredOnTheScreen();
    void powerCycleNoticeFitsItsText();
    void timersArePrecise();
    void tabOrder_data();
    void tabOrder();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void oneRowStaysSelected_data();
    void oneRowStaysSelected();
    void growsPastNineDevices_data();
    void growsPastNineDevices();
    void clearAfterTwelve();
    void labRow();
    void clearKeepsSelection_data();
    void clearKeepsSelection();
    void routesByLengthOnly_data();
    void routesByLengthOnly();
    void acknowledgementAnswersItsCommand_data();
    void acknowledgementAnswersItsCommand();
    void commandNeedsOneDevice_data();
    void commandNeedsOneDevice();
    void aboutBoxShortcut_data();
    void aboutBoxShortcut();
    void launchBrowser();
    void copyRow_data();
    void copyRow();
    void copyAll();
    void copyWithNothingToCopy();

private:
    QPushButton *button(const char *name) const { return m_form->findChild<QPushButton *>(QLatin1StringView(name)); }
    QTableView *grid() const { return m_form->findChild<QTableView *>(u"RanvoGrid"_s); }
    QLabel *powerCycleLabel() const { return m_form->findChild<QLabel *>(u"Label1"_s); }
    void addDevices(int count);
    bool activate();
    // Every command the window sent so far.
    QList<QByteArray> commandsSent();

    // The devices' side: the window sends its commands here, over loopback.
    std::unique_ptr<QUdpSocket> m_devices;
    QList<QByteArray> m_sent;
    std::unique_ptr<TForm1> m_form;
};

void TestForm1::init()
{
    m_devices = std::make_unique<QUdpSocket>();
    QVERIFY(m_devices->bind(QHostAddress::LocalHost, 0));
    m_sent.clear();
    EndpointSettings settings;
    settings.localAddress = QHostAddress::LocalHost;
    settings.localPort = 0;
    settings.target = QHostAddress::LocalHost;
    settings.targetPort = m_devices->localPort();
    m_form = std::make_unique<TForm1>(settings);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestForm1::cleanup()
{
    m_form.reset();
    m_devices.reset();
}

QList<QByteArray> TestForm1::commandsSent()
{
    while (m_devices->hasPendingDatagrams())
        m_sent << m_devices->receiveDatagram().data();
    return m_sent;
}

void TestForm1::addDevices(int count)
{
    for (int i = 1; i <= count; ++i)
        m_form->UDPUDPRead(announcement(quint8(i)));
}

// Keys that move the focus need the window to be the active one, as it is for a user.
bool TestForm1::activate()
{
    m_form->activateWindow();
    return QTest::qWaitForWindowActive(m_form.get());
}

void TestForm1::startsEmpty()
{
    QCOMPARE(m_form->windowTitle(), u"Ranvo Setup Utility"_s);
    QCOMPARE(m_form->size(), QSize(609, 241));
    QCOMPARE(m_form->gridRowCount(), 10);
    QCOMPARE(grid()->geometry(), QRect(20, 20, 421, 197));
    QCOMPARE(grid()->model()->headerData(0, Qt::Horizontal).toString(), u"Name"_s);
    QCOMPARE(grid()->model()->headerData(1, Qt::Horizontal).toString(), u"IP Address"_s);
    QCOMPARE(grid()->model()->headerData(2, Qt::Horizontal).toString(), u"Mac Address"_s);
    QCOMPARE(m_form->selectedRow(), 1);
    for (const char *name : {"Button2", "Button3", "Button6"})
        QVERIFY2(!button(name)->isEnabled(), name);
    for (const char *name : {"Button1", "Button4", "Button5"})
        QVERIFY2(button(name)->isEnabled(), name);
    QVERIFY(!powerCycleLabel()->isVisible());
    QCOMPARE(QApplication::focusWidget(), button("Button1"));
}

void TestForm1::opensCentredOnTheScreen()
{
    const QRect screen = m_form->screen()->availableGeometry();
    QCOMPARE(m_form->frameGeometry().center(), screen.center());

    // Once open, it stays where the user puts it.
    m_form->move(screen.topLeft() + QPoint(5, 7));
    const QPoint moved = m_form->pos();
    m_form->hide();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(m_form->pos(), moved);
}

void TestForm1::powerCycleNoticeFitsItsText()
{
    m_form->MarkSelectedRow();
    QLabel *notice = powerCycleLabel();
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->pos(), QPoint(22, 224));
    // The designed 179 x 13 where the text fits in it, else just what the text needs.
    const QSize text = notice->sizeHint();
    QCOMPARE(notice->size(), QSize(std::max(179, text.width()), std::max(13, text.height())));
    QVERIFY(m_form->rect().contains(notice->geometry()));
}

void TestForm1::timersArePrecise()
{
    for (const char *name : {"factTimer", "ipTimer"}) {
        const auto *timer = m_form->findChild<QTimer *>(QLatin1StringView(name));
        QVERIFY2(timer, name);
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        QCOMPARE(timer->interval(), 1000);
        QVERIFY(!timer->isSingleShot());
        QVERIFY(!timer->isActive());
    }
}

void TestForm1::tabOrder_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("empty list: device buttons skipped")
        << 0 << QStringList{u"RanvoGrid"_s, u"Button4"_s, u"Button5"_s, u"Button1"_s};
    QTest::newRow("devices listed") << 1 << QStringList{u"RanvoGrid"_s, u"Button2"_s, u"Button3"_s, u"Button4"_s,
                                                        u"Button5"_s,   u"Button6"_s, u"Button1"_s};
}

void TestForm1::tabOrder()
{
    QFETCH(int, devices);
    QFETCH(QStringList, order);

    addDevices(devices);
    QVERIFY(activate());
    QCOMPARE(QApplication::focusWidget(), button("Button1"));

    QStringList forward;
    for (qsizetype i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(forward, order);

    // Shift+Tab walks the same way back.
    QStringList backward;
    for (qsizetype i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward.prepend(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(backward, QStringList{u"Button1"_s} + order.first(order.size() - 1));
}

void TestForm1::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("pressed");

    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Return", Qt::Key_Return, {}}, {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto &key : keys) {
        for (const char *name : {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6"}) {
            QTest::addRow("%s on %s", key.name, name)
                << QString::fromLatin1(name) << key.key << key.modifiers << QString::fromLatin1(name);
        }
        QTest::addRow("%s in the list", key.name) << u"RanvoGrid"_s << key.key << key.modifiers << QString();
    }
}

void TestForm1::enterPressesTheFocusedButton()
{
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, pressed);

    addDevices(1);
    // The buttons' work (a broadcast, a dialog, closing) is not what is tested here,
    // only which button the key presses.
    std::map<QString, std::unique_ptr<QSignalSpy>> clicks;
    for (const char *name : {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6"}) {
        QPushButton *b = button(name);
        QVERIFY(b->isEnabled());
        QVERIFY(QObject::disconnect(b, &QPushButton::clicked, m_form.get(), nullptr));
        clicks[b->objectName()] = std::make_unique<QSignalSpy>(b, &QPushButton::clicked);
    }
    QVERIFY(activate());
    QWidget *target = m_form->findChild<QWidget *>(focused);
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key(key), modifiers);

    for (const auto &[name, spy] : clicks)
        QVERIFY2(spy->count() == (name == pressed ? 1 : 0), qPrintable(name));
}

void TestForm1::oneRowStaysSelected_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("selected");

    QTest::newRow("click on another row") << u"click 3"_s << 3;
    QTest::newRow("click on an empty row") << u"click 7"_s << 7;
    QTest::newRow("click below the last row") << u"click below"_s << 2;
    QTest::newRow("click right of the last column") << u"click right"_s << 2;
    QTest::newRow("Ctrl+click on the selected row") << u"ctrl-click 2"_s << 2;
    QTest::newRow("Ctrl+click on another row") << u"ctrl-click 1"_s << 1;
    QTest::newRow("Shift+click on another row") << u"shift-click 3"_s << 3;
    QTest::newRow("Ctrl+Space") << u"ctrl-space"_s << 2;
    QTest::newRow("Space") << u"space"_s << 2;
    QTest::newRow("Down") << u"down"_s << 3;
    QTest::newRow("Ctrl+Down") << u"ctrl-down"_s << 3;
}

void TestForm1::oneRowStaysSelected()
{
    QFETCH(QString, action);
    QFETCH(int, selected);

    addDevices(3);
    m_form->selectRow(2);
    QVERIFY(activate());
    QTableView *view = grid();
    view->setFocus();
    QWidget *viewport = view->viewport();
    const auto rowCentre = [&](int row) {
        return view->visualRect(view->model()->index(TForm1::modelRow(row), 1)).center();
    };
    // The fixture: room below the nine rows, and a strip right of the columns.
    const QRect lastRow = view->visualRect(view->model()->index(view->model()->rowCount() - 1, 2));
    QVERIFY(lastRow.bottom() < viewport->height() - 4);
    QVERIFY(lastRow.right() < viewport->width() - 2);

    const QStringList words = action.split(u' ');
    const QString verb = words.first();
    if (verb.endsWith(u"click")) {
        const Qt::KeyboardModifiers modifiers = verb.startsWith(u"ctrl")    ? Qt::ControlModifier
                                                : verb.startsWith(u"shift") ? Qt::ShiftModifier
                                                                            : Qt::NoModifier;
        QPoint at;
        if (words.at(1) == u"below")
            at = QPoint(rowCentre(1).x(), viewport->height() - 2);
        else if (words.at(1) == u"right")
            at = QPoint(viewport->width() - 1, rowCentre(1).y());
        else
            at = rowCentre(words.at(1).toInt());
        QVERIFY(view->indexAt(at).isValid() == (words.at(1) != u"below" && words.at(1) != u"right"));
        QTest::mouseClick(viewport, Qt::LeftButton, modifiers, at);
    } else if (verb == u"ctrl-space") {
        QTest::keyClick(view, Qt::Key_Space, Qt::ControlModifier);
    } else if (verb == u"space") {
        QTest::keyClick(view, Qt::Key_Space);
    } else if (verb == u"down") {
        QTest::keyClick(view, Qt::Key_Down);
    } else if (verb == u"ctrl-down") {
        QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    } else {
        QFAIL(qPrintable(u"unknown action "_s + action));
    }

    QCOMPARE(m_form->selectedRow(), selected);
    // What the user sees selected is exactly that one whole row.
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(TForm1::gridRow(rows.first().row()), selected);
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 3);
}

void TestForm1::growsPastNineDevices_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("width");

    QTest::newRow("1") << 1 << 10 << 421;
    QTest::newRow("9 fill the rows") << 9 << 10 << 421;
    QTest::newRow("10th adds a row and widens") << 10 << 11 << 439;
    QTest::newRow("11th adds a row only") << 11 << 12 << 439;
    QTest::newRow("12") << 12 << 13 << 439;
}

void TestForm1::growsPastNineDevices()
{
    QFETCH(int, devices);
    QFETCH(int, rowCount);
    QFETCH(int, width);

    addDevices(devices);
    QCOMPARE(m_form->gridRowCount(), rowCount);
    QCOMPARE(grid()->width(), width);
    // The view learns of new rows in batches, but it does learn of them.
    QTRY_COMPARE(TForm1::gridRow(grid()->model()->rowCount()), rowCount);
    QCOMPARE(m_form->cellText(devices, DeviceGridModel::MacColumn),
             u"02:52:00:00:00:%1"_s.arg(devices, 2, 16, QChar(u'0')).toUpper());
    QCOMPARE(m_form->cellText(devices + 1, DeviceGridModel::MacColumn), QString());
    QVERIFY(button("Button2")->isEnabled());
    QVERIFY(button("Button3")->isEnabled());
    QVERIFY(button("Button6")->isEnabled());
}

void TestForm1::clearAfterTwelve()
{
    addDevices(12);
    m_form->MarkSelectedRow();
    QVERIFY(powerCycleLabel()->isVisible());

    QTest::mouseClick(button("Button5"), Qt::LeftButton);

    QCOMPARE(m_form->gridRowCount(), 10);
    QCOMPARE(grid()->width(), 421);
    for (int row = 1; row < 10; ++row) {
        for (auto column : {DeviceGridModel::NameColumn, DeviceGridModel::LocationColumn, DeviceGridModel::MacColumn})
            QCOMPARE(m_form->cellText(row, column), QString());
    }
    QVERIFY(!button("Button2")->isEnabled());
    QVERIFY(!button("Button3")->isEnabled());
    QVERIFY(!button("Button6")->isEnabled());
    QVERIFY(!powerCycleLabel()->isVisible());

    // The list fills from the top again.
    addDevices(1);
    QCOMPARE(m_form->cellText(1, DeviceGridModel::MacColumn), u"02:52:00:00:00:01"_s);
}

void TestForm1::labRow()
{
    m_form->UDPUDPRead(QByteArray::fromHex("00"
                                           "4c616200"
                                           + QByteArray(34, '0')
                                           + "0a010203"
                                             "901f"
                                             "0a0b0c0d0e0f"));
    QCOMPARE(m_form->cellText(1, DeviceGridModel::NameColumn), u"Lab"_s);
    QCOMPARE(m_form->cellText(1, DeviceGridModel::LocationColumn), u"10.1.2.3:8080"_s);
    QCOMPARE(m_form->cellText(1, DeviceGridModel::MacColumn), u"0A:0B:0C:0D:0E:0F"_s);
}

void TestForm1::clearKeepsSelection_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("afterClear");

    QTest::newRow("row 3 stays") << 3 << 3;
    QTest::newRow("row 9 stays") << 9 << 9;
    QTest::newRow("row 10 goes to 9") << 10 << 9;
    QTest::newRow("row 12 goes to 9") << 12 << 9;
}

void TestForm1::clearKeepsSelection()
{
    QFETCH(int, selected);
    QFETCH(int, afterClear);

    addDevices(12);
    m_form->selectRow(selected);
    QCOMPARE(m_form->selectedRow(), selected);
    m_form->ClearDevices();
    QCOMPARE(m_form->selectedRow(), afterClear);

    // Devices listed afterwards land under the kept selection.
    addDevices(4);
    if (afterClear <= 4)
        QCOMPARE(m_form->cellText(m_form->selectedRow(), DeviceGridModel::MacColumn),
                 u"02:52:00:00:00:0%1"_s.arg(afterClear));
}

void TestForm1::routesByLengthOnly_data()
{
    QTest::addColumn<QByteArray>("datagram");

    QTest::newRow("33 bytes") << announcement(1).chopped(1);
    QTest::newRow("35 bytes") << announcement(1) + '\0';
    QTest::newRow("discovery request heard back") << QByteArray::fromHex("1b48454c4c4f1b");
    QTest::newRow("own factory-defaults command") << QByteArray::fromHex("1b464143541b000000000000");
    QTest::newRow("own set-address command") << QByteArray::fromHex("1b495020201b0200000102030a000007");
    QTest::newRow("lower-case fact") << QByteArray("fact");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("8192 bytes") << QByteArray(8192, 'F');
}

void TestForm1::routesByLengthOnly()
{
    QFETCH(QByteArray, datagram);
    ModalBoxCatcher boxes;
    m_form->UDPUDPRead(datagram);
    QTest::qWait(50);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(m_form->cellText(1, DeviceGridModel::NameColumn), QString());
    QVERIFY(!button("Button2")->isEnabled());
    QVERIFY(!powerCycleLabel()->isVisible());
}

void TestForm1::acknowledgementAnswersItsCommand_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("sentTo"); // the devices the commands went to, in order
    QTest::addColumn<QStringList>("boxes"); // "Information: text" or "Error: text", in the order shown
    QTest::addColumn<QStringList>("names"); // rows 1 to 3 afterwards
    // What the datagram trace says of acknowledgements not taken as an answer in time.
    QTest::addColumn<QStringList>("traced");

    // Steps: "click N" selects row N and presses the command's button; "select N";
    // "ack" and "other ack" hand the window the command's acknowledgement or the
    // other command's; "timeout" waits for the command's time-out box; "ack over
    // timeout" waits for it too and hands the acknowledgement while it is still
    // open; "clear" clears the list; "relist" lists the three devices again, in the
    // reverse order.
    const struct
    {
        const char *name;
        const char *button;
        QString success;
        QString failure;
    } commands[] = {
        {"Factory Defaults", "Button2", FactoryDefaultsSet, FactoryDefaultsFailed},
        {"Set IP Address", "Button3", AddressChanged, AddressFailed},
    };
    const QStringList listed{u"Dev1"_s, u"Dev2"_s, u"Dev3"_s};
    const QStringList secondMarked{u"Dev1"_s, u"* Dev2"_s, u"Dev3"_s};
    for (const auto &c : commands) {
        const QString button = QString::fromLatin1(c.button);
        const QString success = u"Information: "_s + c.success;
        const QString failure = u"Error: "_s + c.failure;
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", c.name, name) << button;
        };

        row("answered within the second") << QStringList{u"click 2"_s, u"ack"_s} << QList<int>{2}
                                          << QStringList{success} << secondMarked << QStringList{};
        row("acknowledgement nobody asked for") << QStringList{u"select 2"_s, u"ack"_s} << QList<int>{} << QStringList{}
                                                << listed << QStringList{u"unasked"_s};
        row("answered twice") << QStringList{u"click 2"_s, u"ack"_s, u"ack"_s} << QList<int>{2} << QStringList{success}
                              << secondMarked << QStringList{u"repeat"_s};
        row("answer after the selection moved") << QStringList{u"click 2"_s, u"select 3"_s, u"ack"_s} << QList<int>{2}
                                                << QStringList{success} << secondMarked << QStringList{};
        row("the other command's answer") << QStringList{u"click 2"_s, u"other ack"_s, u"timeout"_s} << QList<int>{2}
                                          << QStringList{failure} << listed << QStringList{u"unasked"_s};
        // The device did take the command after all: that is true, and said.
        row("late answer after the time-out")
            << QStringList{u"click 2"_s, u"timeout"_s, u"ack"_s, u"ack"_s} << QList<int>{2}
            << QStringList{failure, success} << secondMarked << QStringList{u"late"_s, u"repeat"_s};
        // The time-out box is no longer true once the answer is in: it goes before
        // the success box shows, so the person is not left looking at a failure.
        row("late answer while the time-out box is open")
            << QStringList{u"click 2"_s, u"ack over timeout"_s} << QList<int>{2} << QStringList{failure, success}
            << secondMarked << QStringList{u"late"_s};
        row("late answer while the time-out box is open, answered twice")
            << QStringList{u"click 2"_s, u"ack over timeout"_s, u"ack"_s} << QList<int>{2}
            << QStringList{failure, success} << secondMarked << QStringList{u"late"_s, u"repeat"_s};
        // The second command waits until the first one's late answer can no longer
        // come, and gets its own second.
        row("late answer of the first while the next waits")
            << QStringList{u"click 1"_s, u"timeout"_s, u"click 2"_s, u"ack"_s} << QList<int>{1, 2}
            << QStringList{failure, success, failure} << QStringList{u"* Dev1"_s, u"Dev2"_s, u"Dev3"_s}
            << QStringList{u"late"_s};
        row("another device while waiting") << QStringList{u"click 2"_s, u"click 3"_s, u"ack"_s} << QList<int>{2, 3}
                                            << QStringList{success, failure} << secondMarked << QStringList{};
        row("the same device again while waiting")
            << QStringList{u"click 2"_s, u"click 2"_s, u"ack"_s} << QList<int>{2, 2} << QStringList{success}
            << secondMarked << QStringList{};
        // The success is true; the device is no longer listed to be marked.
        row("answer after the list was cleared") << QStringList{u"click 2"_s, u"clear"_s, u"ack"_s} << QList<int>{2}
                                                 << QStringList{success} << QStringList{{}, {}, {}} << QStringList{};
        row("answer after a new discovery moved the device")
            << QStringList{u"click 1"_s, u"relist"_s, u"ack"_s} << QList<int>{1} << QStringList{success}
            << QStringList{u"Dev3"_s, u"Dev2"_s, u"* Dev1"_s} << QStringList{};
    }
}

void TestForm1::acknowledgementAnswersItsCommand()
{
    QFETCH(QString, button);
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, sentTo);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, names);
    QFETCH(QStringList, traced);

    TraceCatcher trace;
    QLoggingCategory::setFilterRules(u"ranvo.datagram.debug=true"_s);
    const auto traceOff = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    const bool factoryDefaults = button == u"Button2";
    const QByteArray ack = factoryDefaults ? "FACT" : "IP  ";
    const QByteArray otherAck = factoryDefaults ? "IP  " : "FACT";
    const QString failure = factoryDefaults ? FactoryDefaultsFailed : AddressFailed;
    const auto list = [&](const QList<int> &serials) {
        for (int serial : serials)
            m_form->UDPUDPRead(announcement(quint8(serial), "Dev" + QByteArray::number(serial)));
    };
    list({1, 2, 3});
    // Each box shown while another of the window's message boxes is still on screen,
    // and each left on screen once the answer is handled: none should be.
    QStringList together;
    const auto describe = [](const QMessageBox *box) -> QString { return box->windowTitle() + u": "_s + box->text(); };
    bool answerOverTimeout = false;
    ModalBoxCatcher catcher([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *other = qobject_cast<QMessageBox *>(window); box && other && other != box && other->isVisible())
                together << describe(box) + u" over "_s + describe(other);
        }
        if (!box || !answerOverTimeout || box->text() != failure) {
            answerModal(catcher, modal);
            return;
        }
        // The answer comes in while the time-out box waits for its OK, as a
        // datagram would: from that box's event loop.
        answerOverTimeout = false;
        catcher.recordMessageBox(box);
        QTimer::singleShot(0, m_form.get(), [&, timeoutBox = QPointer<QMessageBox>(box)] {
            m_form->UDPUDPRead(ack);
            if (timeoutBox && timeoutBox->isVisible()) {
                together << describe(timeoutBox) + u" left open"_s;
                timeoutBox->button(QMessageBox::Ok)->click();
            }
        });
    });

    int timeouts = 0;
    for (const QString &step : steps) {
        const QStringList words = step.split(u' ');
        if (words.first() == u"click") {
            m_form->selectRow(words.at(1).toInt());
            QTest::mouseClick(m_form->findChild<QPushButton *>(button), Qt::LeftButton);
        } else if (words.first() == u"select") {
            m_form->selectRow(words.at(1).toInt());
        } else if (step == u"ack") {
            m_form->UDPUDPRead(ack);
        } else if (step == u"other ack") {
            m_form->UDPUDPRead(otherAck);
        } else if (step == u"timeout" || step == u"ack over timeout") {
            answerOverTimeout = step != u"timeout";
            ++timeouts;
            QTRY_COMPARE_WITH_TIMEOUT(catcher.texts().count(failure), timeouts, 10000);
        } else if (step == u"clear") {
            m_form->ClearDevices();
        } else if (step == u"relist") {
            m_form->ClearDevices();
            list({3, 2, 1});
        } else {
            QFAIL(qPrintable(u"unknown step "_s + step));
        }
    }

    // Commands held back go out in their turn, and each gets its second.
    QList<QByteArray> wire;
    for (int serial : sentTo) {
        wire << (factoryDefaults ? BuildFactoryDefaultsCommand(macOf(quint8(serial)))
                                 : BuildSetAddressCommand(macOf(quint8(serial)), NewAddress));
    }
    QTRY_COMPARE_WITH_TIMEOUT(commandsSent(), wire, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(catcher.count(), boxes.size(), 10000);
    QTRY_VERIFY(!m_form->findChild<QTimer *>(u"factTimer"_s)->isActive()
                && !m_form->findChild<QTimer *>(u"ipTimer"_s)->isActive());

    QStringList shown;
    for (const auto &box : catcher.boxes()) {
        shown << box.title + u": "_s + box.text;
        QCOMPARE(box.icon, box.title == u"Information" ? QMessageBox::Information : QMessageBox::Critical);
    }
    QCOMPARE(shown, boxes);
    QCOMPARE(together.join(u"; "_s), QString());
    QStringList listedNames;
    for (int row = 1; row <= 3; ++row)
        listedNames << m_form->cellText(row, DeviceGridModel::NameColumn);
    QCOMPARE(listedNames, names);
    QStringList verdicts;
    for (const QString &line : trace.lines()) {
        if (line.contains(u"no command of its kind"))
            verdicts << u"unasked"_s;
        else if (line.contains(u"already answered"))
            verdicts << u"repeat"_s;
        else if (line.contains(u"late answer"))
            verdicts << u"late"_s;
    }
    QCOMPARE(verdicts, traced);
    const bool marked = std::any_of(names.begin(), names.end(), [](const QString &n) { return n.startsWith(u"* "); });
    QCOMPARE(powerCycleLabel()->isVisible(), marked);
    if (marked)
        QCOMPARE(powerCycleLabel()->text(), u"* This Ranvo needs to be power cycled"_s);
}

void TestForm1::commandNeedsOneDevice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("mac");  // the listed device's; empty: the row is empty
    QTest::addColumn<QString>("refusal"); // the error box; empty: the command goes out

    const QString broadcast = u"Nothing was sent: the MAC address FF:FF:FF:FF:FF:FF names no single device; "
                              u"it is the broadcast MAC, which every device takes."_s;
    const QString group = u"Nothing was sent: the MAC address 01:00:5E:00:00:01 names no single device; its "
                          u"group bit is set (the lowest bit of the first byte), so it names a group of devices."_s;
    const QString zero =
        u"Nothing was sent: the MAC address 00:00:00:00:00:00 names no single device; no device has the all-zero MAC."_s;
    const QString empty = u"No device is listed in the selected row."_s;
    for (const char *button : {"Button2", "Button3"}) {
        const QString name = QString::fromLatin1(button);
        QTest::addRow("%s, one device", button) << name << QByteArray::fromHex("025200000009") << QString();
        QTest::addRow("%s, broadcast MAC", button) << name << QByteArray::fromHex("ffffffffffff") << broadcast;
        QTest::addRow("%s, group MAC", button) << name << QByteArray::fromHex("01005e000001") << group;
        QTest::addRow("%s, all-zero MAC", button) << name << QByteArray::fromHex("000000000000") << zero;
        QTest::addRow("%s, empty row", button) << name << QByteArray() << empty;
    }
}

// A host on the segment may announce any MAC. A command to one that names no single
// device would be taken by every device listening for it, so none is sent.
void TestForm1::commandNeedsOneDevice()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, mac);
    QFETCH(QString, refusal);

    addDevices(1);
    if (!mac.isEmpty()) {
        QByteArray datagram = announcement(9, "Odd");
        datagram.replace(28, 6, mac);
        m_form->UDPUDPRead(datagram);
    }
    m_form->selectRow(2);
    QStringList modals;
    ModalBoxCatcher catcher([&](QWidget *modal) {
        modals << modal->objectName();
        answerModal(catcher, modal);
    });
    QTest::mouseClick(this->button(button.toLatin1().constData()), Qt::LeftButton);

    if (refusal.isEmpty()) {
        const MacAddress target = macOf(9);
        const QByteArray command =
            button == u"Button2" ? BuildFactoryDefaultsCommand(target) : BuildSetAddressCommand(target, NewAddress);
        QTRY_COMPARE_WITH_TIMEOUT(commandsSent(), QList<QByteArray>{command}, 10000);
        return;
    }
    QTRY_COMPARE(catcher.count(), 1);
    QCOMPARE(catcher.boxes().first().title, u"Error"_s);
    QCOMPARE(catcher.boxes().first().text, refusal);
    // No dialog was asked for an address no device would take.
    QVERIFY(!modals.contains(u"ipForm"_s));
    QVERIFY(commandsSent().isEmpty());
    QVERIFY(!m_form->findChild<QTimer *>(u"factTimer"_s)->isActive());
    QVERIFY(!m_form->findChild<QTimer *>(u"ipTimer"_s)->isActive());
}

void TestForm1::aboutBoxShortcut_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("shown");

    QTest::newRow("Ctrl+I on Discover") << u"Button1"_s << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+I on the list") << u"RanvoGrid"_s << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+I on Exit") << u"Button4"_s << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+I") << u"Button1"_s << (Qt::ControlModifier | Qt::ShiftModifier) << false;
    QTest::newRow("Alt+I") << u"Button1"_s << Qt::KeyboardModifiers(Qt::AltModifier) << false;
    QTest::newRow("Ctrl+Alt+I") << u"Button1"_s << (Qt::ControlModifier | Qt::AltModifier) << false;
    QTest::newRow("I alone") << u"RanvoGrid"_s << Qt::KeyboardModifiers() << false;
}

void TestForm1::aboutBoxShortcut()
{
    QFETCH(QString, focused);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, shown);

    auto *about = m_form->findChild<QDialog *>(u"AboutBox"_s);
    QVERIFY(about);
    QWidget *target = m_form->findChild<QWidget *>(focused);
    QVERIFY(target);
    target->setFocus();

    // The key is not swallowed: the focused control still gets it.
    struct KeySeen : QObject
    {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            presses += event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_I;
            return false;
        }
    } seen;
    target->installEventFilter(&seen);

    QTest::keyClick(target, Qt::Key_I, modifiers);
    QCOMPARE(about->isVisible(), shown);
    QCOMPARE(seen.presses, 1);

    if (shown) {
        // A second Ctrl+I brings back the same box; no second one opens.
        QTest::keyClick(target, Qt::Key_I, modifiers);
        QCOMPARE(m_form->findChildren<QDialog *>(u"AboutBox"_s).size(), 1);
        QVERIFY(about->isVisible());
        QVERIFY(!about->isModal());
        // The main window stays usable while the box is open.
        addDevices(1);
        QTest::mouseClick(button("Button5"), Qt::LeftButton);
        QVERIFY(!button("Button2")->isEnabled());
    }
}

void TestForm1::launchBrowser()
{
    UrlRecorder recorder;
    addDevices(2);
    m_form->selectRow(2);
    QTest::mouseClick(button("Button6"), Qt::LeftButton);
    QCOMPARE(recorder.urls, (QList<QUrl>{QUrl(u"http://192.0.2.2:80"_s)}));
    QCOMPARE(recorder.urls.first().host(), u"192.0.2.2"_s);
    QCOMPARE(recorder.urls.first().port(), 80);

    // A successful set-address changes nothing in the list: the old address is opened.
    ModalBoxCatcher boxes([&](QWidget *modal) { answerModal(boxes, modal); });
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    m_form->UDPUDPRead("IP  ");
    QCOMPARE(boxes.texts(), QStringList{AddressChanged});
    QTest::mouseClick(button("Button6"), Qt::LeftButton);
    QCOMPARE(recorder.urls.size(), 2);
    QCOMPARE(recorder.urls.last(), QUrl(u"http://192.0.2.2:80"_s));

    // An empty row has no device to open.
    m_form->selectRow(5);
    QTest::mouseClick(button("Button6"), Qt::LeftButton);
    QCOMPARE(recorder.urls.size(), 2);
}

void TestForm1::copyRow_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("copied");

    const QString rest = u"\t192.0.2.1:80\t02:52:00:00:00:01\n"_s;
    QTest::newRow("plain") << QByteArray("Lab") << u"Lab"_s + rest;
    // Every cell as the list shows it: a device's controls reach no terminal the
    // row is pasted into, and nothing is pasted that was not seen.
    QTest::newRow("ESC sequence") << QByteArray("Red\x1b[31m") << u"Red\\x1b[31m"_s + rest;
    QTest::newRow("C1 control") << QByteArray("Lab\x9b"
                                              "2J")
                                << u"Lab\\x9b2J"_s + rest;
    QTest::newRow("CR LF") << QByteArray("Cr\r\nLf") << u"Cr\\x0d\\x0aLf"_s + rest;
    QTest::newRow("line feed") << QByteArray("Line\nbreak") << u"Line\\x0abreak"_s + rest;
    QTest::newRow("tab") << QByteArray("Tab\there") << u"Tab\\x09here"_s + rest;
    QTest::newRow("no-break space") << QByteArray("No\xa0"
                                                  "break")
                                    << u"No\\u00a0break"_s + rest;
    // A quote still has the cell quoted: a spreadsheet would take a leading one for
    // the start of a quoted field.
    QTest::newRow("quotes doubled") << QByteArray("Say \"hi\"") << u"\"Say \"\"hi\"\"\""_s + rest;
    QTest::newRow("leading quote") << QByteArray("\"East\" Lab") << u"\"\"\"East\"\" Lab\""_s + rest;
    // A name a spreadsheet would run as a formula pastes as text.
    QTest::newRow("formula =") << QByteArray("=HYPERLINK(\"x\")") << u"\"'=HYPERLINK(\"\"x\"\")\""_s + rest;
    QTest::newRow("formula +") << QByteArray("+1+1") << u"'+1+1"_s + rest;
    QTest::newRow("formula -") << QByteArray("-2+3") << u"'-2+3"_s + rest;
    QTest::newRow("formula @") << QByteArray("@SUM(1)") << u"'@SUM(1)"_s + rest;
    QTest::newRow("formula with a tab") << QByteArray("=1\t2") << u"'=1\\x092"_s + rest;
    QTest::newRow("formula with an ESC") << QByteArray("-\x1b[2J") << u"'-\\x1b[2J"_s + rest;
    QTest::newRow("sign after a control") << QByteArray("\r=1") << u"\\x0d=1"_s + rest;
    QTest::newRow("sign later in the name") << QByteArray("Lab=1-2") << u"Lab=1-2"_s + rest;
    QTest::newRow("space before the sign") << QByteArray(" =1") << u" =1"_s + rest;
}

void TestForm1::copyRow()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, copied);

    m_form->UDPUDPRead(announcement(1, name));
    m_form->UDPUDPRead(announcement(2, "Other"));
    m_form->selectRow(1);

    // Ctrl+C in the list copies the selected row.
    QVERIFY(activate());
    grid()->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);

    // The context menu's Copy Row does the same.
    QGuiApplication::clipboard()->clear();
    const auto actions = grid()->actions();
    QCOMPARE(grid()->contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0]->text(), u"Copy Row"_s);
    actions[0]->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void TestForm1::copyAll()
{
    m_form->UDPUDPRead(announcement(1, "Lab"));
    m_form->UDPUDPRead(announcement(2, "Tab\there"));
    m_form->UDPUDPRead(announcement(3, "Say \"hi\""));
    m_form->UDPUDPRead(announcement(4, "@cmd"));
    m_form->selectRow(7);

    // Every listed row under the header, and nothing of the empty rows below them,
    // wherever the selection is.
    const auto actions = grid()->actions();
    QCOMPARE(actions[1]->text(), u"Copy All"_s);
    actions[1]->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"Name\tIP Address\tMac Address\n"
                                                   u"Lab\t192.0.2.1:80\t02:52:00:00:00:01\n"
                                                   u"Tab\\x09here\t192.0.2.2:80\t02:52:00:00:00:02\n"
                                                   u"\"Say \"\"hi\"\"\"\t192.0.2.3:80\t02:52:00:00:00:03\n"
                                                   u"'@cmd\t192.0.2.4:80\t02:52:00:00:00:04\n"_s);
}

void TestForm1::copyWithNothingToCopy()
{
    const auto actions = grid()->actions();
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString usersText = u"what the user copied before"_s;

    // With nothing listed, Copy All gives the header line alone.
    clipboard->setText(usersText);
    actions[1]->trigger();
    QCOMPARE(clipboard->text(), u"Name\tIP Address\tMac Address\n"_s);

    // An empty row has nothing to copy: the clipboard keeps what the user had, by
    // the menu and by Ctrl+C alike.
    addDevices(2);
    m_form->selectRow(5);
    clipboard->setText(usersText);
    actions[0]->trigger();
    QCOMPARE(clipboard->text(), usersText);
    QVERIFY(activate());
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), usersText);

    // A listed row next to it still copies.
    m_form->selectRow(2);
    actions[0]->trigger();
    QCOMPARE(clipboard->text(), u"Ranvo\t192.0.2.2:80\t02:52:00:00:00:02\n"_s);
}

QTEST_MAIN(TestForm1)
#include "tst_tform1.moc"
