// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/tform1.h"
#include "dialogs/messageboxes.h"
#include "dialogs/taboutbox.h"
#include "dialogs/tipform.h"
#include "tests/support/modalboxcatcher.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Every window kind the program has, each made and shown as the program does.
enum class Kind { MainWindow, AddressDialog, AboutBox, MessageBox };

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
    const std::pair<const char *, Kind> kinds[] = {
        {"main window", Kind::MainWindow}, {"New IP Address", Kind::AddressDialog}, {"About box", Kind::AboutBox}};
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

        window->windowHandle()->setWindowStates(state);
        // The compositor's answer: where it enlarges the window, the window takes
        // that size (some compositors leave a dialog as it is)...
        [[maybe_unused]] const bool enlarged = QTest::qWaitFor([&] { return window->size() != designed; });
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
    case Kind::AddressDialog:
    case Kind::MessageBox: {
        ModalBoxCatcher catcher([&](QWidget *modal) {
            askAndCheck(modal);
            modal->close();
        });
        if (kind == Kind::AddressDialog) {
            TipForm *dialog = form.findChild<TipForm *>();
            QVERIFY(dialog);
            dialog->exec();
        } else {
            Ranvo::ShowError(&form, u"Invalid IP Address"_s);
        }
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
