// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// The table of ranvo-setup's commands: each row's help is its own command's, and
// each command takes the arguments its usage names.

#include "cli/commands/commandtable.h"
#include "cli/help/helptext.h"

#include <QTest>

using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

class TestCommandTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowHasItsOwnHelp_data();
    void rowHasItsOwnHelp();
    void argumentCounts_data();
    void argumentCounts();
};

void TestCommandTable::rowHasItsOwnHelp_data()
{
    QTest::addColumn<QString>("name");
    for (const Command &command : Commands())
        QTest::newRow(qPrintable(command.name)) << command.name;
}

void TestCommandTable::rowHasItsOwnHelp()
{
    QFETCH(QString, name);
    const Command *command = FindCommandRow(name);
    QVERIFY(command);
    const CommandHelp help = command->help();
    QCOMPARE(help.name, name);
    QVERIFY(!help.synopses.isEmpty());
    for (const QString &synopsis : help.synopses)
        QVERIFY2(synopsis == name || synopsis.startsWith(name + u' '), qPrintable(synopsis));
    QCOMPARE(FindCommand(name).value().summary, help.summary);
}

void TestCommandTable::argumentCounts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("discover none") << u"discover"_s << 0 << true;
    QTest::newRow("discover one") << u"discover"_s << 1 << false;
    QTest::newRow("set-address one") << u"set-address"_s << 1 << false;
    QTest::newRow("set-address two") << u"set-address"_s << 2 << true;
    QTest::newRow("set-address three") << u"set-address"_s << 3 << false;
    QTest::newRow("factory-defaults one") << u"factory-defaults"_s << 1 << true;
    QTest::newRow("factory-defaults two") << u"factory-defaults"_s << 2 << false;
    QTest::newRow("apply none") << u"apply"_s << 0 << false;
    QTest::newRow("apply two") << u"apply"_s << 2 << false;
    QTest::newRow("assign none") << u"assign"_s << 0 << false;
    QTest::newRow("assign many") << u"assign"_s << 250 << true;
    QTest::newRow("provision one") << u"provision"_s << 1 << true;
    QTest::newRow("help none") << u"help"_s << 0 << true;
    QTest::newRow("help two") << u"help"_s << 2 << false;
}

void TestCommandTable::argumentCounts()
{
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(bool, accepted);
    const Command *command = FindCommandRow(name);
    QVERIFY(command);
    QCOMPARE(command->arguments.accepts(count), accepted);
}

QTEST_GUILESS_MAIN(TestCommandTable)
#include "tst_commandtable.moc"
