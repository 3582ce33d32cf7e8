// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "tipform.h"

#include "modalboxcatcher.h"
#include "tkvipaddress.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
    QApplication::setActiveWindow(&form);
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
    void enterAndEscapeLeaveItOpen();
    void closeBoxAndCancelReject();
    void deviceTextIsShownLiterally();
    void layoutAndFocusOrder();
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

void TestTipForm::enterAndEscapeLeaveItOpen()
{
    TipForm form;
    QVERIFY(showActive(form));
    QSignalSpy finished(&form, &QDialog::finished);
    ModalBoxCatcher catcher;
    type(form, u"10.1.2.3"_s);
    QVERIFY(!button(form, u"Button1"_s)->isDefault());
    QVERIFY(!button(form, u"Button2"_s)->isDefault());

    QTest::keyClick(form.focusWidget(), Qt::Key_Return);
    QTest::keyClick(form.focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(form.focusWidget(), Qt::Key_Escape);
    button(form, u"Button2"_s)->setFocus();
    QTest::keyClick(form.focusWidget(), Qt::Key_Return);
    QTest::keyClick(form.focusWidget(), Qt::Key_Escape);
    QTest::keyClick(&form, Qt::Key_Escape);

    QVERIFY(form.isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(catcher.count(), 0);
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

void TestTipForm::layoutAndFocusOrder()
{
    TipForm form;
    QCOMPARE(form.objectName(), u"ipForm"_s);
    QCOMPARE(form.windowTitle(), u"New IP Address"_s);
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // The longest name a device can announce, in wide letters.
    form.setDevice(u"WWWWWWWWWWWWWWWWWWWWW"_s, u"0A:0B:0C:0D:0E:0F"_s);
    QVERIFY(showActive(form));
    QCOMPARE(form.height(), 114);
    QVERIFY(form.width() >= 309);
    QCOMPARE(form.minimumSize(), form.maximumSize());

    const struct
    {
        QString name;
        QRect designed;
        QString text;
    } labels[] = {
        {u"Label1"_s, {14, 10, 165, 13}, u"Enter the new IP Address for Ranvo "_s},
        {u"locLab"_s, {182, 10, 120, 13}, u"WWWWWWWWWWWWWWWWWWWWW"_s},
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

    // The buttons keep their place at the right edge, the address box the middle.
    const int shift = form.width() - 309;
    QCOMPARE(geometry("Button1"), QRect(144 + shift, 82, 75, 25));
    QCOMPARE(geometry("Button2"), QRect(227 + shift, 82, 75, 25));
    QCOMPARE(form.ipAddress()->objectName(), u"ipAddress"_s);
    QCOMPARE(form.ipAddress()->size(), QSize(151, 25));
    QCOMPARE(form.ipAddress()->y(), 48);
    QVERIFY(std::abs(form.ipAddress()->geometry().center().x() - form.rect().center().x()) <= 1);

    QCOMPARE(QApplication::focusWidget(), field(form, 1));
    button(form, u"Button1"_s)->setFocus();
    QStringList order;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{u"Button2"_s, u"field1"_s, u"field2"_s, u"field3"_s, u"field4"_s,
                                 u"Button1"_s}));
}

QTEST_MAIN(TestTipForm)
#include "tst_tipform.moc"
