// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "tform1.h"

#include "messageboxes.h"
#include "modalboxcatcher.h"
#include "simulatorprocess.h"
#include "tkvipaddress.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

const QString factoryDefaultsFailure = u"Failed to set Factory Defaults\n"
                                       u"Factory Defaults must be set within 2 minutes of Ranvo powering up"_s;
const QString setAddressFailure = u"Could not set IP Address.\nClick Launch Browser to set IP Address\n\n"
                                  u"Possible cause:\n1. IP Address must be set within 2 minutes of Ranvo powering up.\n"
                                  u"2. IP Address has been set by a DHCP server."_s;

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

    void factoryDefaults();
    void factoryDefaultsUnanswered();
    void secondClickDoesNotRestartTheWait();
    void timeoutBoxDoesNotHoldAnswers();
    void acknowledgementMarksRowSelectedOnArrival();
    void emptyRowSendsAllZeroMac();
    void setAddress();
    void setAddressCancelled();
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
    QVERIFY2(m_devices->start({u"--device"_s, u"Prompt,10.1.2.3,80,00:0A:FF:10:02:9C"_s,
                               u"--device"_s, u"Silent,10.1.2.4,8080,02:00:00:01:02:03,never"_s,
                               u"--device"_s, u"Slow,10.1.2.5,443,02:00:00:00:00:05,300ms"_s}),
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
    QTRY_VERIFY(!m_form->cellText(3, DeviceGridModel::MacColumn).isEmpty());
    QVERIFY(m_devices->waitForReceived(1));
    // The simulator keeps the order of its devices.
    QCOMPARE(name(1), u"Prompt"_s);
    QCOMPARE(name(2), u"Silent"_s);
    QCOMPARE(name(3), u"Slow"_s);
}

void TestCommands::factoryDefaults()
{
    listDevices();
    m_form->selectRow(1);
    ModalBoxCatcher boxes;
    QTest::mouseClick(button("Button2"), Qt::LeftButton);

    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(commandsOnTheWire(), QList<QByteArray>{"1b464143541b000aff10029c"});
    QCOMPARE(boxes.boxes().first().title, u"Information"_s);
    QCOMPARE(boxes.texts(), QStringList{u"Factory Defaults Set Successfully"_s});
    QCOMPARE(name(1), u"* Prompt"_s);
    QVERIFY(m_form->findChild<QLabel *>(u"Label1"_s)->isVisible());
    QVERIFY(!timer("factTimer")->isActive());
}

void TestCommands::factoryDefaultsUnanswered()
{
    listDevices();
    m_form->selectRow(2);
    ModalBoxCatcher boxes;
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(button("Button2"), Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 5000);
    // The device had its full second.
    QCOMPARE_GE(clock.elapsed(), 950);
    QCOMPARE(commandsOnTheWire(), QList<QByteArray>{"1b464143541b020000010203"});
    QCOMPARE(boxes.boxes().first().title, u"Error"_s);
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    QCOMPARE(boxes.texts(), QStringList{factoryDefaultsFailure});
    QCOMPARE(name(2), u"Silent"_s);

    // Exactly one box: the timer does not fire again.
    QTest::qWait(1500);
    QCOMPARE(boxes.count(), 1);
}

void TestCommands::secondClickDoesNotRestartTheWait()
{
    listDevices();
    m_form->selectRow(2);
    ModalBoxCatcher boxes;
    QTest::mouseClick(button("Button2"), Qt::LeftButton);
    QTest::qWait(500);
    const int remainingBefore = timer("factTimer")->remainingTime();
    QTest::mouseClick(button("Button2"), Qt::LeftButton);
    QCOMPARE_LE(timer("factTimer")->remainingTime(), remainingBefore);

    QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 5000);
    QTest::qWait(1500);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(commandsOnTheWire().size(), 2);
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
        listedWhileOpen = QTest::qWaitFor([&] { return !m_form->cellText(6, DeviceGridModel::MacColumn).isEmpty(); });
        boxes.acceptMessageBox(modal);
    });
    QTest::mouseClick(button("Button2"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 5000);
    QCOMPARE(boxes.texts(), QStringList{factoryDefaultsFailure});
    QVERIFY(listedWhileOpen);
}

void TestCommands::acknowledgementMarksRowSelectedOnArrival()
{
    listDevices();
    m_form->selectRow(3); // "Slow" answers after 300 ms
    ModalBoxCatcher boxes;
    QTest::mouseClick(button("Button2"), Qt::LeftButton);
    m_form->selectRow(1);

    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.texts(), QStringList{u"Factory Defaults Set Successfully"_s});
    QCOMPARE(name(1), u"* Prompt"_s);
    QCOMPARE(name(3), u"Slow"_s);
}

void TestCommands::emptyRowSendsAllZeroMac()
{
    listDevices();
    m_form->selectRow(6);
    ModalBoxCatcher boxes;
    QTest::mouseClick(button("Button2"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 5000);
    QCOMPARE(commandsOnTheWire(), QList<QByteArray>{"1b464143541b000000000000"});
    QCOMPARE(boxes.texts(), QStringList{factoryDefaultsFailure});
}

void TestCommands::setAddress()
{
    listDevices();
    // Make "Silent" answer for this one: a second simulator is not needed, the
    // acknowledgement names no device, so any sender will do.
    m_form->selectRow(2);
    ModalBoxCatcher boxes([&](QWidget *modal) {
        if (modal->objectName() == u"ipForm") {
            QCOMPARE(modal->findChild<QLabel *>(u"locLab"_s)->text(), u"Silent"_s);
            QCOMPARE(modal->findChild<QLabel *>(u"macLab"_s)->text(), u"02:00:00:01:02:03"_s);
            answerDialog(modal, {u"10"_s, u"0"_s, u"0"_s, u"7"_s}, "Button1");
            return;
        }
        boxes.acceptMessageBox(modal);
    });
    QTest::mouseClick(button("Button3"), Qt::LeftButton);

    QVERIFY(m_devices->waitForReceived(2));
    QCOMPARE(commandsOnTheWire(), QList<QByteArray>{"1b495020201b0200000102030a000007"});
    QVERIFY(timer("ipTimer")->isActive());

    const QString programTarget = qEnvironmentVariable("RANVO_PROGRAM_ADDRESS") + u":9100"_s;
    QVERIFY(m_devices->command(u"send %1 49502020"_s.arg(programTarget)));
    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.texts(), QStringList{u"IP Address has been changed successfully"_s});
    QVERIFY(!timer("ipTimer")->isActive());
    QCOMPARE(name(2), u"* Silent"_s);
    // The list keeps the address the device announced.
    QCOMPARE(m_form->cellText(2, DeviceGridModel::LocationColumn), u"10.1.2.4:8080"_s);
    QVERIFY(m_form->findChild<QLabel *>(u"Label1"_s)->isVisible());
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
    QCOMPARE(commandsOnTheWire(),
             (QList<QByteArray>{"1b464143541b020000010203", "1b495020201b020000010203c00002c8"}));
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
