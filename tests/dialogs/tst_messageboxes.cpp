// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "dialogs/messageboxes.h"
#include "protocol/datagramendpoint.h"
#include "tests/support/modalboxcatcher.h"

#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Ranvo;

class TestMessageBoxes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void applicationTitle_data();
    void applicationTitle();
    void closingFullStop_data();
    void closingFullStop();
    void socketErrorText_data();
    void socketErrorText();
    void startupFailureText();
    void boxesOpenInTheMiddleOfTheScreen_data();
    void boxesOpenInTheMiddleOfTheScreen();
};

void TestMessageBoxes::applicationTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    QTest::newRow("installed program") << u"/usr/bin/RanvoDiscover"_s << u"Ranvodiscover"_s;
    QTest::newRow("Windows path and extension") << u"C:\\Tools\\RanvoDiscover.exe"_s << u"Ranvodiscover"_s;
    QTest::newRow("cut at the first full stop") << u"/opt/Ranvo.Setup.Tool"_s << u"Ranvo"_s;
    QTest::newRow("full stop in a folder name") << u"/opt/v1.2/RanvoDiscover"_s << u"Ranvodiscover"_s;
    QTest::newRow("first letter kept as it is") << u"ranvoDISCOVER"_s << u"ranvodiscover"_s;
    QTest::newRow("mixed separators") << u"C:\\x/y\\Setup"_s << u"Setup"_s;
    QTest::newRow("nothing left") << u"/opt/.hidden"_s << QString();
}

void TestMessageBoxes::applicationTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(path), title);
}

void TestMessageBoxes::closingFullStop_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letter") << u"Not all bytes sent"_s << u"Not all bytes sent."_s;
    QTest::newRow("full stop") << u"Cannot allocate socket."_s << u"Cannot allocate socket."_s;
    QTest::newRow("comma") << u"a,"_s << u"a,"_s;
    QTest::newRow("hyphen") << u"a-"_s << u"a-"_s;
    QTest::newRow("closing bracket") << u"(a)"_s << u"(a)"_s;
    QTest::newRow("blank") << u"a "_s << u"a "_s;
    QTest::newRow("line break") << u"Socket Error # 7\n"_s << u"Socket Error # 7\n"_s;
    QTest::newRow("digit") << u"Error 7"_s << u"Error 7."_s;
    QTest::newRow("slash sorts after the full stop") << u"a/"_s << u"a/."_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestMessageBoxes::closingFullStop()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(WithClosingFullStop(text), shown);
}

void TestMessageBoxes::socketErrorText_data()
{
    QTest::addColumn<QAbstractSocket::SocketError>("error");
    QTest::addColumn<QString>("text");

    QTest::newRow("no socket") << QAbstractSocket::SocketResourceError << u"Cannot allocate socket."_s;
    QTest::newRow("port taken") << QAbstractSocket::AddressInUseError
                                << u"Could not bind socket. Address and port are already in use."_s;
    QTest::newRow("too large") << QAbstractSocket::DatagramTooLargeError << u"Package Size Too Big."_s;
    QTest::newRow("anything else") << QAbstractSocket::SocketAccessError
                                   << u"Socket Error # %1\nPermission denied"_s.arg(
                                          int(QAbstractSocket::SocketAccessError));
}

void TestMessageBoxes::socketErrorText()
{
    QFETCH(QAbstractSocket::SocketError, error);
    QFETCH(QString, text);
    QCOMPARE(SocketErrorText(error, u"Permission denied"_s), text);
}

void TestMessageBoxes::startupFailureText()
{
    QCOMPARE(StartupFailureText(u"std::bad_alloc"_s, u"RanvoDiscover"_s, 0x4f2a, u"std::bad_alloc"_s),
             u"Exception std::bad_alloc in module RanvoDiscover at 00004F2A.\nstd::bad_alloc.\n"_s);
}

void TestMessageBoxes::boxesOpenInTheMiddleOfTheScreen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");

    QTest::newRow("information") << u"information"_s << u"Information"_s;
    QTest::newRow("error") << u"error"_s << u"Error"_s;
    QTest::newRow("application error") << u"application error"_s << ApplicationTitle();
    QTest::newRow("start-up failure, no main window") << u"startup"_s << u"Application Error"_s;
}

void TestMessageBoxes::boxesOpenInTheMiddleOfTheScreen()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);

    // The main window sits in a corner, so that a box centred on it would show.
    QWidget mainWindow;
    mainWindow.setGeometry(10, 10, 200, 150);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    const QPoint screenCentre = mainWindow.screen()->availableGeometry().center();
    QVERIFY2(mainWindow.frameGeometry().center() != screenCentre, "fixture: move the main window");

    QList<QRect> shownAt;
    ModalBoxCatcher *catcher = nullptr;
    ModalBoxCatcher boxes([&](QWidget *modal) {
        shownAt << modal->frameGeometry();
        catcher->acceptMessageBox(modal);
    });
    catcher = &boxes;

    // A text with several lines, so that the box is larger than the smallest box.
    const QString text = u"First line of a longer text\nSecond line"_s;
    if (kind == u"information")
        ShowInformation(&mainWindow, text);
    else if (kind == u"error")
        ShowError(&mainWindow, text);
    else if (kind == u"application error")
        ShowApplicationError(&mainWindow, text);
    else
        ShowStartupFailure(text);

    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes().first().title, title);
    QCOMPARE(shownAt.size(), 1);
    QCOMPARE(shownAt.first().center(), screenCentre);
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
