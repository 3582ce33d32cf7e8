// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "dialogs/tipform.h"

#include "controls/tkvipaddress.h"
#include "tests/support/modalboxcatcher.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QLineEdit *field(const TipForm &form, int number)
{
    return form.ipAddress()->findChild<QLineEdit *>(QStringLiteral("field%1").arg(number));
}

QPushButton *button(const TipForm &form, const QString &name)
{
    return form.findChild<QPushButton *>(name);
}

QLabel *label(const TipForm &form, const QString &name)
{
    return form.findChild<QLabel *>(name);
}

bool showActive(TipForm &form)
{
    form.show();
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
}

// Types as the user does, each key to whichever field has the focus by then.
void type(TipForm &form, const QString &keys)
{
    for (const QChar key : keys)
        QTest::keyClick(form.focusWidget(), key.toLatin1());
}

} // namespace

class TestTipForm : public QObject
{
    Q_OBJECT

private slots:
    void okChecksTheShownAddress_data();
    void okChecksTheShownAddress();
    void errorBoxHasOnlyOk();
    void everyShowingStartsEmpty();
    void enterAndEscape_data();
    void enterAndEscape();
    void closeBoxAndCancelReject();
    void deviceTextIsShownLiterally();
    void layoutAndFocusOrder_data();
    void layoutAndFocusOrder();
    void focusOrder_data();
    void focusOrder();
    void centredOverTheMainWindow_data();
    void centredOverTheMainWindow();
};

void TestTipForm::okChecksTheShownAddress_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Ranvo::Ipv4Octets>("octets");

    QTest::newRow("empty") << QString() << false << Ranvo::Ipv4Octets{};
    QTest::newRow("0.0.0.0") << u"0.0.0.0"_s << false << Ranvo::Ipv4Octets{};
    QTest::newRow("255.1.2.3") << u"255.1.2.3"_s << false << Ranvo::Ipv4Octets{255, 1, 2, 3};
    QTest::newRow("typed 300") << u"300.1.2.3"_s << false << Ranvo::Ipv4Octets{255, 1, 2, 3};
    QTest::newRow("254.255.255.255") << u"254.255.255.255"_s << true << Ranvo::Ipv4Octets{254, 255, 255, 255};
    QTest::newRow("0.0.0.1") << u"0.0.0.1"_s << true << Ranvo::Ipv4Octets{0, 0, 0, 1};
    QTest::newRow("first field only") << u"192"_s << true << Ranvo::Ipv4Octets{192, 0, 0, 0};
}

void TestTipForm::okChecksTheShownAddress()
{
    QFETCH(QString, keys);
    QFETCH(bool, accepted);
    QFETCH(Ranvo::Ipv4Octets, octets);

    TipForm form;
    QVERIFY(showActive(form));
    QSignalSpy finished(&form, &QDialog::finished);
    ModalBoxCatcher catcher;
    type(form, keys);
    QCOMPARE(form.address(), octets);

    button(form, u"Button1"_s)->click();

    if (accepted) {
        QCOMPARE(catcher.count(), 0);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!form.isVisible());
        QCOMPARE(form.address(), octets);
    } else {
        QCOMPARE(catcher.count(), 1);
        QCOMPARE(catcher.boxes().at(0).title, u"Error"_s);
        QCOMPARE(catcher.boxes().at(0).text, u"Invalid IP Address"_s);
        QCOMPARE(catcher.boxes().at(0).icon, QMessageBox::Critical);
        QCOMPARE(finished.count(), 0);
        QVERIFY(form.isVisible());
    }
}

void TestTipForm::errorBoxHasOnlyOk()
{
    TipForm form;
    QVERIFY(showActive(form));
    ModalBoxCatcher *catcher = nullptr;
    QMessageBox::StandardButtons buttons;
    bool okIsDefaultAndEscape = false;
    Qt::TextFormat format = Qt::RichText;
    ModalBoxCatcher seen([&](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            buttons = box->standardButtons();
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            okIsDefaultAndEscape = ok && box->defaultButton() == ok && box->escapeButton() == ok;
            format = box->textFormat();
        }
        catcher->acceptMessageBox(modal);
    });
    catcher = &seen;

    button(form, u"Button1"_s)->click();

    QCOMPARE(seen.count(), 1);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(okIsDefaultAndEscape);
    QCOMPARE(format, Qt::PlainText);
}

void TestTipForm::everyShowingStartsEmpty()
{
    TipForm form;
    QVERIFY(showActive(form));
    type(form, u"10.1.2.3"_s);
    button(form, u"Button1"_s)->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));

    QVERIFY(showActive(form));
    QVERIFY(form.ipAddress()->Blank());
    QCOMPARE(form.ipAddress()->Value(), 0u);
    QCOMPARE(QApplication::focusWidget(), field(form, 1));
    // The control's cache still holds the last showing's octets ...
    QCOMPARE(form.ipAddress()->Field2(), quint8(1));

    // ... and OK still refuses the empty fields the user sees.
    {
        ModalBoxCatcher catcher;
        button(form, u"Button1"_s)->click();
        QCOMPARE(catcher.texts(), QStringList{u"Invalid IP Address"_s});
        QVERIFY(form.isVisible());
    }

    // Touching only the first field gives what the user sees, not the cached 1.2.3.
    field(form, 1)->setFocus();
    type(form, u"7"_s);
    button(form, u"Button1"_s)->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.address(), (Ranvo::Ipv4Octets{7, 0, 0, 0}));
}

void TestTipForm::enterAndEscape_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("result"); // -1: the dialog stays open
    QTest::addColumn<QStringList>("boxes");

    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    const int open = -1;
    const int ok = QDialog::Accepted;
    const int cancel = QDialog::Rejected;
    const QString address = u"10.1.2.3"_s;
    const QStringList noBox;

    // No button is the dialog's default: Enter in the address presses none.
    QTest::newRow("Return in the address") << u"address"_s << address << int(Qt::Key_Return) << none << open << noBox;
    QTest::newRow("keypad Enter in the address")
        << u"address"_s << address << int(Qt::Key_Enter) << keypad << open << noBox;
    QTest::newRow("Return in the empty address")
        << u"address"_s << QString() << int(Qt::Key_Return) << none << open << noBox;
    // Esc gives up on nothing; only Cancel and the close box do.
    QTest::newRow("Esc in the address") << u"address"_s << address << int(Qt::Key_Escape) << none << open << noBox;
    QTest::newRow("Esc on Cancel") << u"Button2"_s << address << int(Qt::Key_Escape) << none << open << noBox;
    QTest::newRow("Esc on the dialog") << u"dialog"_s << address << int(Qt::Key_Escape) << none << open << noBox;
    // Enter presses the button that has the focus, as Space does.
    QTest::newRow("Return on OK") << u"Button1"_s << address << int(Qt::Key_Return) << none << ok << noBox;
    QTest::newRow("keypad Enter on OK") << u"Button1"_s << address << int(Qt::Key_Enter) << keypad << ok << noBox;
    QTest::newRow("Space on OK") << u"Button1"_s << address << int(Qt::Key_Space) << none << ok << noBox;
    QTest::newRow("Return on OK, empty address")
        << u"Button1"_s << QString() << int(Qt::Key_Return) << none << open << QStringList{u"Invalid IP Address"_s};
    QTest::newRow("Return on Cancel") << u"Button2"_s << address << int(Qt::Key_Return) << none << cancel << noBox;
    QTest::newRow("keypad Enter on Cancel")
        << u"Button2"_s << address << int(Qt::Key_Enter) << keypad << cancel << noBox;
}

void TestTipForm::enterAndEscape()
{
    QFETCH(QString, focus);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, result);
    QFETCH(QStringList, boxes);

    TipForm form;
    QVERIFY(showActive(form));
    QSignalSpy finished(&form, &QDialog::finished);
    ModalBoxCatcher catcher;
    type(form, typed);
    if (focus == u"Button1" || focus == u"Button2")
        button(form, focus)->setFocus(Qt::TabFocusReason);
    else if (focus == u"dialog")
        form.setFocus(Qt::OtherFocusReason);
    QWidget *target = focus == u"dialog" ? &form : QApplication::focusWidget();
    QVERIFY(target);
    QCOMPARE(target->window(), &form);
    QVERIFY(!button(form, u"Button1"_s)->isDefault());
    QVERIFY(!button(form, u"Button2"_s)->isDefault());

    QTest::keyClick(target, Qt::Key(key), modifiers);

    QCOMPARE(catcher.texts(), boxes);
    if (result < 0) {
        QVERIFY(form.isVisible());
        QCOMPARE(finished.count(), 0);
    } else {
        QVERIFY(!form.isVisible());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
    }
    // Nothing the keys did made a button the standing default.
    QVERIFY(!button(form, u"Button1"_s)->isDefault());
    QVERIFY(!button(form, u"Button2"_s)->isDefault());
}

void TestTipForm::closeBoxAndCancelReject()
{
    TipForm form;
    QVERIFY(showActive(form));
    QSignalSpy finished(&form, &QDialog::finished);
    type(form, u"10.1.2.3"_s);
    QVERIFY(form.close());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));

    form.setResult(QDialog::Accepted);
    QVERIFY(showActive(form));
    type(form, u"10.1.2.3"_s);
    button(form, u"Button2"_s)->click();
    QCOMPARE(finished.count(), 2);
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!form.isVisible());
}

void TestTipForm::deviceTextIsShownLiterally()
{
    TipForm form;
    const QString name = u"<b>x</b><img src=y>"_s;
    const QString mac = u"<a href=\"z\">00:11</a>"_s;
    form.setDevice(name, mac);

    for (const auto &[labelName, text] : {std::pair{u"locLab"_s, name}, std::pair{u"macLab"_s, mac}}) {
        QLabel *shown = label(form, labelName);
        QVERIFY(shown);
        QCOMPARE(shown->text(), text);
        QCOMPARE(shown->textFormat(), Qt::PlainText);
        QCOMPARE(shown->textInteractionFlags(), Qt::NoTextInteraction);
        QVERIFY(!shown->openExternalLinks());
        // Every character of the markup takes room: nothing was rendered as rich text.
        QVERIFY(shown->sizeHint().width() >= shown->fontMetrics().horizontalAdvance(text));
    }
}

void TestTipForm::layoutAndFocusOrder_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("no name") << QString();
    QTest::newRow("short name") << u"Lab"_s;
    QTest::newRow("longest name in wide letters") << u"WWWWWWWWWWWWWWWWWWWWW"_s;
}

void TestTipForm::layoutAndFocusOrder()
{
    QFETCH(QString, name);

    TipForm form;
    QCOMPARE(form.objectName(), u"ipForm"_s);
    QCOMPARE(form.windowTitle(), u"New IP Address"_s);
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    form.setDevice(name, u"0A:0B:0C:0D:0E:0F"_s);
    QVERIFY(showActive(form));
    QCOMPARE(form.height(), 114);
    QCOMPARE(form.minimumSize(), form.maximumSize());

    const struct
    {
        QString name;
        QRect designed;
        QString text;
    } labels[] = {
        {u"Label1"_s, {14, 10, 165, 13}, u"Enter the new IP Address for Ranvo "_s},
        {u"locLab"_s, {182, 10, 0, 13}, name},
        {u"label"_s, {112, 28, 67, 13}, u"MAC Address "_s},
        {u"macLab"_s, {181, 28, 87, 13}, u"0A:0B:0C:0D:0E:0F"_s},
    };
    for (const auto &l : labels) {
        auto *label = form.findChild<QLabel *>(l.name);
        QVERIFY2(label, qPrintable(l.name));
        QCOMPARE(label->text(), l.text);
        QCOMPARE(label->y(), l.designed.y());
        // At least the designed size, and never narrower than its text.
        QVERIFY2(label->width() >= std::max(l.designed.width(), label->sizeHint().width()), qPrintable(l.name));
        QVERIFY2(form.rect().contains(label->geometry()), qPrintable(l.name));
    }
    const auto geometry = [&](const char *name) {
        return form.findChild<QWidget *>(QLatin1StringView(name))->geometry();
    };
    QCOMPARE(geometry("Label1").topLeft(), QPoint(14, 10));
    QCOMPARE(geometry("macLab").topLeft(), QPoint(181, 28));
    QVERIFY(geometry("Label1").right() < geometry("locLab").left());
    QVERIFY(geometry("label").right() < geometry("macLab").left());

    // The designed 309 pixels unless the name's text reaches past the designed right
    // edge of its label (302), and then just wide enough for it.
    const int nameEnd = geometry("locLab").x() + form.findChild<QLabel *>(u"locLab"_s)->sizeHint().width();
    QCOMPARE(form.width(), std::max(309, nameEnd + 7));
    if (name.size() <= 3)
        QCOMPARE(form.width(), 309);

    // The buttons keep their place at the right edge, the address box the middle.
    const int shift = form.width() - 309;
    QCOMPARE(geometry("Button1"), QRect(144 + shift, 82, 75, 25));
    QCOMPARE(geometry("Button2"), QRect(227 + shift, 82, 75, 25));
    QCOMPARE(form.ipAddress()->objectName(), u"ipAddress"_s);
    QCOMPARE(form.ipAddress()->size(), QSize(151, 25));
    QCOMPARE(form.ipAddress()->y(), 48);
    QVERIFY(std::abs(form.ipAddress()->geometry().center().x() - form.rect().center().x()) <= 1);

    QCOMPARE(QApplication::focusWidget(), field(form, 1));
}

void TestTipForm::focusOrder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QStringList>("order");

    // OK, Cancel, the address box as one stop; "typed" is typed into the address
    // first, which moves the user on to a later field.
    const Qt::KeyboardModifiers tab, shiftTab = Qt::ShiftModifier;
    QTest::newRow("Tab") << QString() << tab << QStringList{u"Button1"_s, u"Button2"_s, u"ipAddress"_s, u"Button1"_s};
    QTest::newRow("Shift+Tab") << QString() << shiftTab
                               << QStringList{u"Button2"_s, u"Button1"_s, u"ipAddress"_s, u"Button2"_s};
    QTest::newRow("Tab from the third field")
        << u"10.1."_s << tab << QStringList{u"Button1"_s, u"Button2"_s, u"ipAddress"_s};
    QTest::newRow("Shift+Tab from the fourth field")
        << u"192168001"_s << shiftTab << QStringList{u"Button2"_s, u"Button1"_s, u"ipAddress"_s};
}

void TestTipForm::focusOrder()
{
    QFETCH(QString, typed);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QStringList, order);

    TipForm form;
    QVERIFY(showActive(form));
    // The dialog opens in the address box.
    QVERIFY(form.ipAddress()->isAncestorOf(QApplication::focusWidget()));
    type(form, typed);
    QVERIFY(form.ipAddress()->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(QApplication::focusWidget() == field(form, 1), typed.isEmpty());

    // Where each Tab takes the focus: a field counts as the address box.
    QStringList visited;
    for (qsizetype i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        QWidget *focused = QApplication::focusWidget();
        visited << (form.ipAddress()->isAncestorOf(focused) ? form.ipAddress()->objectName() : focused->objectName());
        // Entering the box puts the user in its first field.
        if (form.ipAddress()->isAncestorOf(focused))
            QCOMPARE(focused, field(form, 1));
    }
    QCOMPARE(visited, order);
}

void TestTipForm::centredOverTheMainWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mainWindowAt"); // where the main window's frame is centred

    QTest::newRow("main window left of the middle") << u"Lab"_s << u"left"_s;
    QTest::newRow("wider for a long name") << u"WWWWWWWWWWWWWWWWWWWWW"_s << u"left"_s;
    QTest::newRow("main window at the right edge") << u"Lab"_s << u"right edge"_s;
    QTest::newRow("main window at the bottom edge") << u"Lab"_s << u"bottom edge"_s;
}

void TestTipForm::centredOverTheMainWindow()
{
    QFETCH(QString, name);
    QFETCH(QString, mainWindowAt);

    QWidget mainWindow;
    mainWindow.resize(609, 241);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    const QRect screen = mainWindow.screen()->availableGeometry();
    QRect frame = mainWindow.frameGeometry();
    if (mainWindowAt == u"left")
        frame.moveTopLeft(screen.topLeft() + QPoint(10, 20));
    else if (mainWindowAt == u"right edge")
        frame.moveCenter(QPoint(screen.right() - 20, screen.center().y()));
    else
        frame.moveCenter(QPoint(screen.center().x(), screen.bottom() - 10));
    mainWindow.move(frame.topLeft());
    QVERIFY2(mainWindow.frameGeometry().center() != screen.center(), "fixture: the main window is off the middle");

    TipForm form(&mainWindow);
    form.setDevice(name, u"0A:0B:0C:0D:0E:0F"_s);
    for (int showing = 0; showing < 2; ++showing) {
        QVERIFY(showActive(form));
        const QRect dialog = form.frameGeometry();
        const QPoint over = mainWindow.frameGeometry().center();
        if (mainWindowAt == u"left") {
            QCOMPARE(dialog.center(), over);
        } else if (mainWindowAt == u"right edge") {
            // Kept whole on the screen, level with the main window.
            QCOMPARE(dialog.right(), screen.right());
            QCOMPARE(dialog.center().y(), over.y());
        } else {
            QCOMPARE(dialog.bottom(), screen.bottom());
            QCOMPARE(dialog.center().x(), over.x());
        }
        // Wherever the user left it, the next showing is over the main window again.
        form.move(screen.topLeft());
        form.reject();
    }
}

QTEST_MAIN(TestTipForm)
#include "tst_tipform.moc"
