// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/tform1.h"

#include "controls/tkvipaddress.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Ranvo;

// What assistive tools are told about the main window and the address entry.
class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonsAreNamedAndDescribed();
    void deviceRowsReadOut();
    void addressFieldsAreNamed();
};

void TestAccessibility::buttonsAreNamedAndDescribed()
{
    TForm1 form;
    form.show();
    const QStringList names{u"Discover"_s,         u"Set IP Address"_s, u"Launch Browser"_s,
                            u"Factory Defaults"_s, u"Clear"_s,          u"Exit"_s};
    for (QPushButton *button : form.findChildren<QPushButton *>()) {
        if (button->window() != &form)
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QVERIFY2(names.contains(accessible->text(QAccessible::Name)), qPrintable(button->objectName()));
        QVERIFY2(!accessible->text(QAccessible::Description).isEmpty(), qPrintable(button->objectName()));
    }
}

void TestAccessibility::deviceRowsReadOut()
{
    TForm1 form;
    form.show();
    QByteArray lab(AnnouncementSize, '\0');
    lab.replace(1, 3, "Lab");
    lab.replace(22, 12,
                QByteArray::fromHex("0a010203"
                                    "901f"
                                    "0a0b0c0d0e0f"));
    form.UDPUDPRead(lab);
    auto *grid = form.findChild<QTableView *>(u"RanvoGrid"_s);
    QTRY_COMPARE(grid->model()->rowCount(), 9);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Table);
    QCOMPARE(accessible->text(QAccessible::Name), u"Devices"_s);
    QAccessibleTableInterface *table = accessible->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->rowCount(), 9);
    QCOMPARE(table->columnDescription(1), u"IP Address"_s);
    QCOMPARE(table->rowDescription(0), u"Lab, 10.1.2.3:8080, 0A:0B:0C:0D:0E:0F"_s);
    QCOMPARE(table->rowDescription(1), u"Empty row"_s);

    QAccessibleInterface *cell = table->cellAt(0, 2);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), u"0A:0B:0C:0D:0E:0F"_s);
}

void TestAccessibility::addressFieldsAreNamed()
{
    TkvIPAddress control;
    control.show();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&control);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), u"IP address"_s);
    for (int i = 1; i <= 4; ++i) {
        auto *field = control.findChild<QLineEdit *>(u"field%1"_s.arg(i));
        QVERIFY(field);
        QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), u"Octet %1 of 4"_s.arg(i));
    }
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
