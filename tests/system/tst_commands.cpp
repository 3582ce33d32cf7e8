// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/tform1.h"

#include "controls/tkvipaddress.h"
#include "dialogs/messageboxes.h"
#include "tests/support/modalboxcatcher.h"
#include "tests/support/simulatorprocess.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

const QString factoryDefaultsFailure = u"Failed to set Factory Defaults\n"
                                       u"Factory Defaults must be set within 2 minutes of Ranvo powering up"_s;
const QString setAddressFailure = u"Could not set IP Address.\nClick Launch Browser to set IP Address\n\n"
                                  u"Possible cause:\n1. IP Address must be set within 2 minutes of Ranvo powering up.\n"
                                  u"2. IP Address has been set by a DHCP server."_s;
const QString factoryDefaultsSuccess = u"Factory Defaults Set Successfully"_s;
const QString setAddressSuccess = u"IP Address has been changed successfully"_s;

// Types an address into the New IP Address dialog, field by field, and presses a button.
void answerDialog(QWidget *modal, const QStringList &octets, const char *button)
{
    QCOMPARE(modal->objectName(), u"ipForm"_s);
    for (int i = 0; i < octets.size(); ++i)
        QTest::keyClicks(modal->findChild<QLineEdit *>(u"field%1"_s.arg(i + 1)), octets[i]);
    QTest::mouseClick(modal->findChild<QPushButton *>(QLatin1StringView(button)), Qt::LeftButton);
}

} // namespace

// The device commands against simulated devices on a private segment.
class TestCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void command_data();
    void command();
    void timeoutBoxDoesNotHoldAnswers();
    void lateAnswerClosesTheTimeoutBox_data();
    void lateAnswerClosesTheTimeoutBox();
    void acknowledgementMarksTheRowItWasSentFor();
    void setAddressCancelled();
    void sendsTheAddressAsShown();
    void answersArriveWhileTheDialogIsOpen();
    void bothCommandsWaitAtOnce();
    void sendFailureStartsNoWait();

private:
    void listDevices();
    QPushButton *button(const char *name) const { return m_form->findChild<QPushButton *>(QLatin1StringView(name)); }
    QTimer *timer(const char *name) const { return m_form->findChild<QTimer *>(QLatin1StringView(name)); }
    QString name(int row) const { return m_form->cellText(row, DeviceGridModel::NameColumn); }
    // Commands the devices received, after the discovery request.
    QList<QByteArray> commandsOnTheWire()
    {
        QList<QByteArray> commands;
        for (const auto &datagram : m_devices->received()) {
            if (datagram.bytes.size() != 7)
                commands << datagram.bytes.toHex();
        }
        return commands;
    }

    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<SimulatorProcess> m_devices;
};

void TestCommands::initTestCase()
{
    if (!SimulatorProcess::inTestNamespace())
        QSKIP("sends broadcasts: runs only inside the test network namespaces");
}

void TestCommands::init()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    m_devices = std::make_unique<SimulatorProcess>();
    QVERIFY2(m_devices->start({u"--device"_s, u"Prompt,10.1.2.3,80,00:0A:FF:10:02:9C"_s, u"--device"_s,
                               u"Silent,10.1.2.4,8080,02:00:00:01:02:03,never"_s, u"--device"_s,
                               u"Slow,10.1.2.5,443,02:00:00:00:00:05,300ms"_s, u"--device"_s,
                               u"Late,10.1.2.6,80,02:00:00:00:00:06,1500ms"_s}),
             qPrintable(m_devices->errorString()));
}

void TestCommands::cleanup()
{
    m_devices.reset();
    m_form.reset();
}

void TestCommands::listDevices()
{
    QTest::mouseClick(button("Button1"), Qt::LeftButton);
    QTRY_VERIFY(!m_form->cellText(4, DeviceGridModel::MacColumn).isEmpty());
    QVERIFY(m_devices->waitForReceived(1));
    // The simulator keeps the order of its devices.
    QCOMPARE(name(1), u"Prompt"_s);
    QCOMPARE(name(2), u"Silent"_s);
    QCOMPARE(name(3), u"Slow"_s);
    QCOMPARE(name(4), u"Late"_s);
}

void TestCommands::command_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QList<QByteArray>>("wire");
    QTest::addColumn<QStringList>("boxes"); // caption: text, in the order shown
    QTest::addColumn<bool>("marked");

    const struct
    {
        const char *name;
        const char *button;
        QByteArray tag;
        QByteArray address; // after the MAC
        QString success;
        QString failure;
    } commands[] = {
        {"Factory Defaults", "Button2", "1b464143541b", "", factoryDefaultsSuccess, factoryDefaultsFailure},
        {"Set IP Address", "Button3", "1b495020201b", "0a000007", setAddressSuccess, setAddressFailure},
    };
    for (const auto &c : commands) {
        const auto wire = [&](const QByteArray &mac) -> QByteArray { return c.tag + mac + c.address; };
        const QString success = u"Information: "_s + c.success;
        const QString failure = u"Error: "_s + c.failure;
        QTest::addRow("%s, acknowledged", c.name)
            << QString::fromLatin1(c.button) << 1 << 1 << QList<QByteArray>{wire("000aff10029c")}
            << QStringList{success} << true;
        QTest::addRow("%s, no acknowledgement", c.name)
            << QString::fromLatin1(c.button) << 2 << 1 << QList<QByteArray>{wire("020000010203")}
            << QStringList{failure} << false;
        // The time-out has been told; the acknowledgement still counts when it comes.
        QTest::addRow("%s, acknowledged after the second", c.name)
            << QString::fromLatin1(c.button) << 4 << 1 << QList<QByteArray>{wire("020000000006")}
            << QStringList{failure, success} << true;
        // Half a second later the same again: sent twice, one time-out a second after the first.
        QTest::addRow("%s, second click while waiting", c.name)
            << QString::fromLatin1(c.button) << 2 << 2 << QList<QByteArray>{wire("020000010203"), wire("020000010203")}
            << QStringList{failure} << false;
        // No device has the all-zero MAC: nothing goes out, and the box says why
        // rather than blaming the device's power-up window.
        QTest::addRow("%s, empty row", c.name)
            << QString::fromLatin1(c.button) << 7 << 1 << QList<QByteArray>{}
            << QStringList{u"Error: No device is listed in the selected row."_s} << false;
    }
}

void TestCommands::command()
{
    QFETCH(QString, button);
    QFETCH(int, row);
    QFETCH(int, clicks);
    QFETCH(QList<QByteArray>, wire);
    QFETCH(QStringList, boxes);
    QFETCH(bool, marked);

    listDevices();
    m_form->selectRow(row);
    const QString listedName = name(row);
    const QString listedMac = m_form->cellText(row, DeviceGridModel::MacColumn);
    const QString listedLocation = m_form->cellText(row, DeviceGridModel::LocationColumn);
    const bool factoryDefaults = button == u"Button2";
    QTimer *waiting = timer(factoryDefaults ? "factTimer" : "ipTimer");
    QTimer *other = timer(factoryDefaults ? "ipTimer" : "factTimer");
    QPushButton *commandButton = m_form->findChild<QPushButton *>(button);

    int dialogs = 0;
    QList<bool> waitingWhenShown;
    ModalBoxCatcher catcher([&](QWidget *modal) {
        if (modal->objectName() == u"ipForm") {
            ++dialogs;
            // The dialog names the selected row's device, empty for an empty row.
            QCOMPARE(modal->findChild<QLabel *>(u"locLab"_s)->text(), listedName);
            QCOMPARE(modal->findChild<QLabel *>(u"macLab"_s)->text(), listedMac);
            answerDialog(modal, {u"10"_s, u"0"_s, u"0"_s, u"7"_s}, "Button1");
            return;
        }
        // A time-out box is shown with its timer already stopped, so it cannot repeat.
        waitingWhenShown << waiting->isActive();
        catcher.acceptMessageBox(modal);
    });

    QTest::mouseClick(commandButton, Qt::LeftButton);
    QCOMPARE(waiting->isActive(), !wire.isEmpty());
    if (clicks == 2) {
        QTest::qWait(500);
        const int remaining = waiting->remainingTime();
        QTest::mouseClick(commandButton, Qt::LeftButton);
        // A second click while waiting does not give the device another second.
        QVERIFY(waiting->isActive());
        QCOMPARE_LE(waiting->remainingTime(), remaining);
    }

    QTRY_COMPARE_WITH_TIMEOUT(catcher.count(), boxes.size(), 5000);
    if (boxes.contains(u"Error: "_s + (factoryDefaults ? factoryDefaultsFailure : setAddressFailure))) {
        // The one thing a test must wait out: no second time-out box a second later.
        QTest::qWait(1100);
    }

    QStringList shown;
    for (const auto &box : catcher.boxes()) {
        shown << box.title + u": "_s + box.text;
        QCOMPARE(box.icon, box.title == u"Information" ? QMessageBox::Information : QMessageBox::Critical);
    }
    QCOMPARE(shown, boxes);
    QCOMPARE(waitingWhenShown, QList<bool>(boxes.size(), false));
    QCOMPARE(commandsOnTheWire(), wire);
    QCOMPARE(dialogs, factoryDefaults || wire.isEmpty() ? 0 : clicks);
    QVERIFY(!waiting->isActive());
    QVERIFY(!other->isActive());

    QCOMPARE(name(row), marked ? u"* "_s + listedName : listedName);
    QCOMPARE(m_form->findChild<QLabel *>(u"Label1"_s)->isVisible(), marked);
    // The list keeps what the device announced, the address included.
    QCOMPARE(m_form->cellText(row, DeviceGridModel::LocationColumn), listedLocation);
    QCOMPARE(m_form->cellText(row, DeviceGridModel::MacColumn), listedMac);
}

void TestCommands::timeoutBoxDoesNotHoldAnswers()
{
    listDevices();
    m_form->selectRow(2);
    // Unlike an acknowledgement's box, the time-out box is not shown from inside the
    // dispatcher: announcements that arrive while it is open are listed at once.
    bool listedWhileOpen = false;
    ModalBoxCatcher boxes([&](QWidget *modal) {
        QVERIFY(m_devices->command(u"announce "_s + qEnvironmentVariable("RANVO_PROGRAM_ADDRESS") + u":9100"_s));
        listedWhileOpen = QTest::qWaitFor([&] { return !m_form->cellText(8, DeviceGridModel::MacColumn).isEmpty(); });
        boxes.acceptMessageBox(modal);
    });
    QTest::mouseClick(button("Button2"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 5000);
    QCOMPARE(boxes.texts(), QStringList{factoryDefaultsFailure});
    QVERIFY(listedWhileOpen);
}

void TestCommands::lateAnswerClosesTheTimeoutBox_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("success");

    QTest::newRow("Factory Defaults") << u"Button2"_s << factoryDefaultsFailure << factoryDefaultsSuccess;
    QTest::newRow("Set IP Address") << u"Button3"_s << setAddressFailure << setAddressSuccess;
}

// "Late" answers after 1.5 s, while the time-out box still waits for its OK: that box
// is no longer true, and goes before the success box shows, so that the failure is
// not what is left on screen.
void TestCommands::lateAnswerClosesTheTimeoutBox()
{
    QFETCH(QString, button);
    QFETCH(QString, failure);
    QFETCH(QString, success);

    listDevices();
    m_form->selectRow(4);
    QPointer<QMessageBox> timeoutBox;
    QStringList together; // boxes shown over the time-out box, or left open behind
    ModalBoxCatcher catcher([&](QWidget *modal) {
        if (modal->objectName() == u"ipForm") {
            answerDialog(modal, {u"10"_s, u"0"_s, u"0"_s, u"7"_s}, "Button1");
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box && box->text() == failure) {
            // Left open: the person has not pressed OK yet when the answer comes.
            timeoutBox = box;
            catcher.recordMessageBox(box);
            return;
        }
        if (timeoutBox && timeoutBox->isVisible())
            together << box->text() + u" over the time-out box"_s;
        catcher.acceptMessageBox(modal);
        // Nothing else closes a time-out box left open: the test does, so as not to hang.
        QTimer::singleShot(0, &catcher, [&] {
            if (timeoutBox && timeoutBox->isVisible()) {
                together << u"the time-out box left open"_s;
                timeoutBox->reject();
            }
        });
    });

    QTest::mouseClick(m_form->findChild<QPushButton *>(button), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(catcher.count(), 2, 5000);
    QTRY_VERIFY(!QApplication::activeModalWidget());

    QCOMPARE(catcher.texts(), (QStringList{failure, success}));
    QCOMPARE(together.join(u"; "_s), QString());
    QCOMPARE(name(4), u"* Late"_s);
}

// The user moved on while the device answered: the mark goes to the device that
// answered, not to the row selected now.
void TestCommands::acknowledgementMarksTheRowItWasSentFor()
{
    listDevices();
    m_form->selectRow(3); // "Slow" answers after 300 ms
    ModalBoxCatcher boxes;
    QTest::mouseClick(button("Button2"), Qt::LeftButton);
    m_form->selectRow(1);

    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.texts(), QStringList{u"Factory Defaults Set Successfully"_s});
    QCOMPARE(name(1), u"Prompt"_s);
    QCOMPARE(name(3), u"* Slow"_s);
}

void TestCommands::setAddressCancelled()
{
    listDevices();
    ModalBoxCatcher boxes([&](QWidget *modal) {
        if (modal->objectName() == u"ipForm")
            answerDialog(modal, {u"10"_s, u"0"_s, u"0"_s, u"7"_s}, "Button2");
        else
            boxes.acceptMessageBox(modal);
    });
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    QVERIFY(!timer("ipTimer")->isActive());
    QTest::qWait(300);
    QCOMPARE(commandsOnTheWire(), QList<QByteArray>());
    QCOMPARE(boxes.count(), 0);
}

void TestCommands::sendsTheAddressAsShown()
{
    listDevices();
    m_form->selectRow(1);
    // The second time only the first field is typed in. The dialog's control still
    // caches 1.2.3 from the first time, but the fields show 7 and three empty ones,
    // and what the user sees is what goes out: 7.0.0.0.
    QList<QStringList> answers{{u"10"_s, u"1"_s, u"2"_s, u"3"_s}, {u"7"_s}};
    ModalBoxCatcher boxes([&](QWidget *modal) {
        if (modal->objectName() == u"ipForm")
            answerDialog(modal, answers.takeFirst(), "Button1");
        else
            boxes.acceptMessageBox(modal);
    });
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    QTRY_COMPARE(boxes.count(), 1);
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    QTRY_COMPARE(boxes.count(), 2);

    QCOMPARE(boxes.texts(), (QStringList{setAddressSuccess, setAddressSuccess}));
    QCOMPARE(commandsOnTheWire(),
             (QList<QByteArray>{"1b495020201b000aff10029c0a010203", "1b495020201b000aff10029c07000000"}));
}

void TestCommands::answersArriveWhileTheDialogIsOpen()
{
    listDevices();
    m_form->selectRow(1);
    // The dialog is modal, but the list is not held: devices announced while it is
    // open are listed at once, below the selected row, which stays the target.
    bool listedWhileOpen = false;
    ModalBoxCatcher boxes([&](QWidget *modal) {
        if (modal->objectName() != u"ipForm") {
            boxes.acceptMessageBox(modal);
            return;
        }
        QVERIFY(m_devices->command(u"announce "_s + qEnvironmentVariable("RANVO_PROGRAM_ADDRESS") + u":9100"_s));
        listedWhileOpen = QTest::qWaitFor([&] { return !m_form->cellText(8, DeviceGridModel::MacColumn).isEmpty(); });
        QVERIFY(modal->isVisible());
        answerDialog(modal, {u"10"_s, u"0"_s, u"0"_s, u"7"_s}, "Button1");
    });
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    QVERIFY(listedWhileOpen);
    QCOMPARE(m_form->selectedRow(), 1);
    QCOMPARE(name(5), u"Prompt"_s);
    QCOMPARE(name(8), u"Late"_s);

    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.texts(), QStringList{setAddressSuccess});
    QCOMPARE(commandsOnTheWire(), QList<QByteArray>{"1b495020201b000aff10029c0a000007"});
    QCOMPARE(name(1), u"* Prompt"_s);
    QCOMPARE(name(5), u"Prompt"_s);
}

void TestCommands::bothCommandsWaitAtOnce()
{
    listDevices();
    m_form->selectRow(2); // never answers
    ModalBoxCatcher boxes([&](QWidget *modal) {
        if (modal->objectName() == u"ipForm")
            answerDialog(modal, {u"192"_s, u"0"_s, u"2"_s, u"200"_s}, "Button1");
        else
            boxes.acceptMessageBox(modal);
    });
    QTest::mouseClick(button("Button2"), Qt::LeftButton);
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    QVERIFY(timer("factTimer")->isActive());
    QVERIFY(timer("ipTimer")->isActive());

    QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 2, 5000);
    // The two time-outs fall within moments of each other; either box may be seen first.
    QStringList texts = boxes.texts();
    texts.sort();
    QCOMPARE(texts, (QStringList{setAddressFailure, factoryDefaultsFailure}));
    QCOMPARE(commandsOnTheWire(), (QList<QByteArray>{"1b464143541b020000010203", "1b495020201b020000010203c00002c8"}));
}

void TestCommands::sendFailureStartsNoWait()
{
    listDevices();
    // With the segment's link down the broadcast has no way out: the send fails.
    QString link;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            link = interface.name();
    }
    QVERIFY(!link.isEmpty());
    const auto ip = [](const QStringList &arguments) { return QProcess::execute(u"ip"_s, arguments); };
    QCOMPARE(ip({u"link"_s, u"set"_s, link, u"down"_s}), 0);
    const auto restoreLink = qScopeGuard([&] {
        ip({u"link"_s, u"set"_s, link, u"up"_s});
        ip({u"route"_s, u"add"_s, u"default"_s, u"via"_s, qEnvironmentVariable("RANVO_DEVICE_ADDRESS")});
    });

    ModalBoxCatcher boxes;
    QTest::mouseClick(button("Button2"), Qt::LeftButton);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes().first().title, ApplicationTitle());
    QVERIFY2(boxes.texts().first().startsWith(u"Socket Error # "_s), qPrintable(boxes.texts().first()));
    QVERIFY(!timer("factTimer")->isActive());
    QTest::qWait(1500);
    QCOMPARE(boxes.count(), 1);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
