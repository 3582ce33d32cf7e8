// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/tform1.h"

#include "tests/support/modalboxcatcher.h"
#include "tests/support/simulatorprocess.h"

#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Ranvo;

// Exit ends the program cleanly whatever is going on: a command waiting for its
// answer, datagrams pouring in, the About box open. Run under the sanitizers, this
// is also where leaks and use-after-free at shutdown would show.
class TestExit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void exitWhileCommandWaits();
    void exitWhileDatagramsArrive();

private:
    static QPushButton *button(TForm1 &form, const char *name)
    {
        return form.findChild<QPushButton *>(QLatin1StringView(name));
    }
};

void TestExit::initTestCase()
{
    if (!SimulatorProcess::inTestNamespace())
        QSKIP("sends broadcasts: runs only inside the test network namespaces");
}

void TestExit::exitWhileCommandWaits()
{
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--device"_s, u"Silent,10.1.2.4,80,02:00:00:01:02:03,never"_s}),
             qPrintable(devices.errorString()));
    ModalBoxCatcher boxes;

    auto form = std::make_unique<TForm1>();
    form->show();
    QTest::mouseClick(button(*form, "Button1"), Qt::LeftButton);
    QTRY_VERIFY(button(*form, "Button2")->isEnabled());
    QTest::mouseClick(button(*form, "Button2"), Qt::LeftButton);
    QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier); // the About box is open too

    QTest::mouseClick(button(*form, "Button4"), Qt::LeftButton);
    // With no window left on screen the event loop ends, and with it the program.
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
    form.reset();

    // The pending time-out died with the window.
    QTest::qWait(1500);
    QCOMPARE(boxes.count(), 0);
}

void TestExit::exitWhileDatagramsArrive()
{
    SimulatorProcess devices;
    QVERIFY2(devices.start({u"--count"_s, u"200"_s}), qPrintable(devices.errorString()));

    auto form = std::make_unique<TForm1>();
    form->show();
    QTest::mouseClick(button(*form, "Button1"), Qt::LeftButton);
    QTRY_VERIFY(!form->cellText(1, DeviceGridModel::MacColumn).isEmpty());
    const QString target = qEnvironmentVariable("RANVO_PROGRAM_ADDRESS") + u":9100"_s;
    for (int i = 0; i < 20; ++i)
        QVERIFY(devices.command(u"announce "_s + target));

    // Closed and destroyed while answers are still on their way in.
    QTest::mouseClick(button(*form, "Button4"), Qt::LeftButton);
    form.reset();

    // Datagrams for a window that is gone go nowhere.
    QTest::qWait(300);
}

QTEST_MAIN(TestExit)
#include "tst_exit.moc"
