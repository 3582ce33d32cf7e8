// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "dialogs/taboutbox.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestAboutBox : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void fixedDialogFrame();
    void iconIsA32PixelSixteenColourPicture();
    void labelsShowTheirWholeText_data();
    void labelsShowTheirWholeText();
    void enterHidesTheBoxAndItCanBeShownAgain_data();
    void enterHidesTheBoxAndItCanBeShownAgain();
    void centredOnTheScreenNotOnTheMainWindow();
};

void TestAboutBox::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("product") << u"ProductName"_s << u"Ranvo Setup Utility"_s;
    // The version is set once, in CMakeLists.txt, and handed to this test as it is
    // handed to the box.
    QTest::newRow("version") << u"Version"_s << u"Version: " RANVO_ABOUT_VERSION ""_s;
    QTest::newRow("firmware") << u"Comments"_s << u"For use with Ranvo 2.40 and above."_s;
}

void TestAboutBox::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);

    TAboutBox box;
    const auto *label = box.findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    // Spelt with the minor part in two digits, the patch in four, the tweak in three.
    if (name == u"Version")
        QVERIFY2(QRegularExpression(u"^Version: \\d+\\.\\d{2}\\.\\d{4}\\.\\d{3}$"_s).match(text).hasMatch(),
                 qPrintable(text));
    // A device name or version never gets read as markup.
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestAboutBox::fixedDialogFrame()
{
    TAboutBox box;
    QCOMPARE(box.objectName(), u"AboutBox"_s);
    QCOMPARE(box.windowTitle(), u"About"_s);
    for (const char *name : {"Panel1", "ProgramIcon", "ProductName", "Version", "Copyright", "Comments", "OKButton"})
        QVERIFY2(box.findChild<QWidget *>(QLatin1StringView(name)), name);

    const auto *copyright = box.findChild<QLabel *>(u"Copyright"_s);
    QVERIFY(copyright->text().contains(u"Ranvo"_s));
    QCOMPARE(copyright->textFormat(), Qt::PlainText);

    QCOMPARE(box.size(), QSize(298, 213));
    QCOMPARE(box.minimumSize(), box.maximumSize());
    const Qt::WindowFlags flags = box.windowFlags();
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
}

void TestAboutBox::iconIsA32PixelSixteenColourPicture()
{
    const QIcon icon = TAboutBox::programIcon();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});

    // The picture is a palette image; keep it within the 16 colours it was drawn in.
    const QImage image(u":/ranvo/programicon.xpm"_s);
    QCOMPARE(image.size(), QSize(32, 32));
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QVERIFY2(image.colorCount() <= 16, qPrintable(QString::number(image.colorCount())));

    TAboutBox box;
    QVERIFY(!box.findChild<QLabel *>(u"ProgramIcon"_s)->pixmap().isNull());
}

void TestAboutBox::labelsShowTheirWholeText_data()
{
    QTest::addColumn<int>("pointSize");

    QTest::newRow("desktop font") << 0;
    // The designed 13-pixel lines are too small for this face on any platform.
    QTest::newRow("large font") << 11;
}

void TestAboutBox::labelsShowTheirWholeText()
{
    QFETCH(int, pointSize);

    TAboutBox box;
    if (pointSize > 0) {
        QFont font = box.font();
        font.setPointSize(pointSize);
        box.setFont(font);
    }
    const auto *panel = box.findChild<QFrame *>(u"Panel1"_s);
    const QList<QLabel *> labels = {box.findChild<QLabel *>(u"ProductName"_s), box.findChild<QLabel *>(u"Version"_s),
                                    box.findChild<QLabel *>(u"Copyright"_s)};
    QList<QPoint> designed;
    for (const QLabel *label : labels)
        designed << label->pos();

    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QLabel *label = labels.at(i);
        const QFontMetrics metrics = label->fontMetrics();
        QVERIFY2(label->width() >= metrics.horizontalAdvance(label->text()), qPrintable(label->objectName()));
        QVERIFY2(label->height() >= metrics.height(), qPrintable(label->objectName()));
        QCOMPARE(label->pos(), designed.at(i));
        QVERIFY2(panel->contentsRect().contains(label->geometry()), qPrintable(label->objectName()));
    }
}

void TestAboutBox::enterHidesTheBoxAndItCanBeShownAgain_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void TestAboutBox::enterHidesTheBoxAndItCanBeShownAgain()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    QWidget mainWindow;
    QPointer<TAboutBox> box = new TAboutBox(&mainWindow);
    const auto *ok = box->findChild<QPushButton *>(u"OKButton"_s);
    QVERIFY(ok->isDefault());

    for (int round = 0; round < 2; ++round) {
        box->show();
        box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(box));
        QVERIFY(!box->isModal());
        QWidget *focus = box->focusWidget() ? box->focusWidget() : box.data();
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        QVERIFY(!box->isVisible());

        // Closing hides; the main window reuses the very same box next time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(box);
    }
    box->show();
    QVERIFY(box->isVisible());
}

void TestAboutBox::centredOnTheScreenNotOnTheMainWindow()
{
    QWidget mainWindow;
    mainWindow.setGeometry(10, 10, 200, 150);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    const QPoint screenCentre = mainWindow.screen()->availableGeometry().center();
    QVERIFY2(mainWindow.frameGeometry().center() != screenCentre, "fixture: move the main window");

    TAboutBox box(&mainWindow);
    for (int round = 0; round < 2; ++round) {
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.frameGeometry().center(), screenCentre);
        // Wherever the user leaves it, the next showing is centred again.
        box.move(0, 0);
        box.hide();
    }
}

QTEST_MAIN(TestAboutBox)
#include "tst_taboutbox.moc"
