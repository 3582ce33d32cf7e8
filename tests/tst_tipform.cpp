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
    QCOMPARE(form.minimumSize(), QSize(309, 114));
    QCOMPARE(form.maximumSize(), QSize(309, 114));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    const struct
    {
        QString name;
        QRect geometry;
        QString text;
    } widgets[] = {
        {u"Label1"_s, {14, 10, 165, 13}, u"Enter the new IP Address for Ranvo "_s},
        {u"locLab"_s, {182, 10, 120, 13}, u"12345678901234567890"_s},
        {u"label"_s, {112, 28, 67, 13}, u"MAC Address "_s},
        {u"macLab"_s, {181, 28, 87, 13}, u"00:00:00:00:00:00"_s},
        {u"Button1"_s, {144, 82, 75, 25}, u"OK"_s},
        {u"Button2"_s, {227, 82, 75, 25}, u"Cancel"_s},
    };
    for (const auto &w : widgets) {
        auto *widget = form.findChild<QWidget *>(w.name);
        QVERIFY2(widget, qPrintable(w.name));
        QCOMPARE(widget->geometry(), w.geometry);
        QCOMPARE(widget->property("text").toString(), w.text);
    }
    QCOMPARE(form.ipAddress()->objectName(), u"ipAddress"_s);
    QCOMPARE(form.ipAddress()->geometry(), QRect(79, 48, 151, 25));

    QVERIFY(showActive(form));
    QCOMPARE(form.size(), QSize(309, 114));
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
