// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/tform1.h"
#include "controls/tkvipaddress.h"
#include "dialogs/taboutbox.h"
#include "dialogs/tipform.h"
#include "tests/support/modalboxcatcher.h"
#include "tests/support/simulatorprocess.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Every window kind the program has, each made and shown as the program does.
enum class Kind { MainWindow, AddressDialog, AboutBox, ErrorBox, InformationBox };

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Qt::WindowState)

// The windows as the client of a Wayland compositor: none offers to be maximised or
// minimised, and a compositor that maximises one, or makes it full screen, anyway
// does not end the program; the window keeps its size.
class TestWayland : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keepsItsSize_data();
    void keepsItsSize();
};

void TestWayland::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName().startsWith(u"wayland"_s), qPrintable(QGuiApplication::platformName()));
}

void TestWayland::keepsItsSize_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Qt::WindowState>("state");
    const std::pair<const char *, Kind> kinds[] = {{"main window", Kind::MainWindow},
                                                   {"New IP Address", Kind::AddressDialog},
                                                   {"About box", Kind::AboutBox},
                                                   {"error box", Kind::ErrorBox},
                                                   {"information box", Kind::InformationBox}};
    for (const auto &[name, kind] : kinds) {
        QTest::addRow("%s, maximised", name) << kind << Qt::WindowMaximized;
        QTest::addRow("%s, full screen", name) << kind << Qt::WindowFullScreen;
    }
}

void TestWayland::keepsItsSize()
{
    QFETCH(Kind, kind);
    QFETCH(Qt::WindowState, state);

    // Asks the compositor for the state, as its shell or the title bar's button
    // would, and looks at the window once the compositor has answered.
    bool checked = false;
    const auto askAndCheck = [&](QWidget *window) {
        const QSize designed = window->size();
        const Qt::WindowFlags flags = window->windowHandle()->flags();
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QCOMPARE(window->minimumSize(), designed);
        // A window lays itself out again whenever its layout changes (a message box
        // fixes its size then): it can still take a compositor's size at any moment.
        QEvent layoutRequest(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(window, &layoutRequest);
        QCOMPARE(window->size(), designed);
        QVERIFY(window->maximumWidth() > designed.width() && window->maximumHeight() > designed.height());

        window->windowHandle()->setWindowStates(state);
        // The compositor's answer: where it enlarges the window, the window takes
        // that size (some compositors leave a dialog as it is), and keeps it when its
        // layout changes until the compositor gives it back its own...
        if (QTest::qWaitFor([&] { return window->size() != designed; })) {
            const QSize enlarged = window->size();
            QCoreApplication::sendEvent(window, &layoutRequest);
            QCOMPARE(window->size(), enlarged);
        }
        // ...and has its own again once the compositor answers its request for it.
        // The program is still here to look: a protocol error would have ended it.
        QTRY_COMPARE(window->size(), designed);
        QCOMPARE(window->windowHandle()->windowStates(), Qt::WindowNoState);
        QVERIFY(window->isVisible());
        checked = true;
    };

    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    switch (kind) {
    case Kind::MainWindow:
        askAndCheck(&form);
        break;
    case Kind::AddressDialog: {
        ModalBoxCatcher catcher([&](QWidget *modal) {
            askAndCheck(modal);
            modal->close();
        });
        TipForm *dialog = form.findChild<TipForm *>();
        QVERIFY(dialog);
        dialog->exec();
        break;
    }
    case Kind::ErrorBox:
    case Kind::InformationBox: {
        // The boxes come from the commands, as a user meets them: a device that
        // acknowledges Factory Defaults, and one that never answers Set IP Address.
        if (!SimulatorProcess::inTestNamespace())
            QSKIP("sends broadcasts: runs only inside the test network namespaces");
        SimulatorProcess devices;
        QVERIFY2(devices.start({u"--device"_s, u"Prompt,10.1.2.3,80,02:00:00:00:00:01"_s, u"--device"_s,
                                u"Silent,10.1.2.4,80,02:00:00:00:00:02,never"_s}),
                 qPrintable(devices.errorString()));
        QTest::mouseClick(form.findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
        QTRY_VERIFY(!form.cellText(2, DeviceGridModel::MacColumn).isEmpty());
        const bool error = kind == Kind::ErrorBox;
        form.selectRow(error ? 2 : 1);
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        ModalBoxCatcher catcher([&](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                shown = box->icon();
                askAndCheck(box);
                box->close();
                return;
            }
            // The New IP Address dialog: an address, then OK. (Keys typed into a line
            // edit would crash Qt's input method here: the compositor has no keyboard.)
            TkvIPAddress *address = static_cast<TipForm *>(modal)->ipAddress();
            address->setField1(10);
            address->setField4(7);
            QTest::mouseClick(modal->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
        });
        QTest::mouseClick(form.findChild<QPushButton *>(error ? u"Button3"_s : u"Button2"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shown != QMessageBox::NoIcon, 10000);
        QCOMPARE(shown, error ? QMessageBox::Critical : QMessageBox::Information);
        break;
    }
    case Kind::AboutBox: {
        auto *about = form.findChild<TAboutBox *>();
        QVERIFY(about);
        QTest::keyClick(&form, Qt::Key_I, Qt::ControlModifier);
        QVERIFY(QTest::qWaitForWindowExposed(about));
        askAndCheck(about);
        break;
    }
    }
    QVERIFY(checked);
}

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
