// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// What ranvo-setup says about itself and about its mistakes: the short overview,
// each command's text, the manual page made from the same pieces and the nearest name
// for a mistyped one.

#include "cli/help/helptext.h"
#include "cli/input/nearestname.h"
#include "cli/output/outputtext.h"

#include <QRegularExpression>
#include <QTest>

using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

class TestHelpText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nearestName_data();
    void nearestName();
    void overviewIsShort();
    void commandText_data();
    void commandText();
    void wrapsWholeWords_data();
    void wrapsWholeWords();
    void manEscaped_data();
    void manEscaped();
    void manualPageHasEveryCommand();
    void formatInAnyCase_data();
    void formatInAnyCase();
};

void TestHelpText::nearestName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // empty: no suggestion
    QTest::addColumn<QStringList>("names");

    const QStringList options{u"help"_s,  u"version"_s, u"verbose"_s, u"wait"_s,
                              u"watch"_s, u"format"_s,  u"dry-run"_s, u"first"_s};

    QTest::newRow("neighbours swapped") << u"wiat"_s << u"wait"_s << options;
    QTest::newRow("letter dropped") << u"fomat"_s << u"format"_s << options;
    QTest::newRow("letter added") << u"formatt"_s << u"format"_s << options;
    QTest::newRow("letter changed") << u"verbise"_s << u"verbose"_s << options;
    QTest::newRow("upper case") << u"FORMAT"_s << u"format"_s << options;
    QTest::newRow("a beginning of one name") << u"dry"_s << u"dry-run"_s << options;
    QTest::newRow("a beginning of two names") << u"ver"_s << QString() << options;
    QTest::newRow("nearer of two near names") << u"wath"_s << u"watch"_s << options;
    QTest::newRow("equally near two names") << u"waib"_s << QString() << QStringList{u"wait"_s, u"wail"_s};
    QTest::newRow("far from every name") << u"all"_s << QString() << options;
    QTest::newRow("three edits") << u"frmt"_s << QString() << options;
    QTest::newRow("half of a short name changed") << u"wt"_s << QString() << options;
    QTest::newRow("nothing typed") << QString() << QString() << options;
}

void TestHelpText::nearestName()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(QStringList, names);

    QCOMPARE(NearestName(typed, names).value_or(QString()), expected);
}

// An overview, not a manual: every command in a line, the general options, the
// exit codes, and where the rest is; nothing of the toolkit's own options.
void TestHelpText::overviewIsShort()
{
    const QString overview = OverviewText();
    const QStringList lines = overview.split(u'\n');

    QVERIFY2(lines.size() <= 40, qPrintable(overview));
    QVERIFY(lines.constFirst().startsWith(u"Usage: ranvo-setup "_s));
    for (const CommandHelp &command : CompanionCommands()) {
        const auto line = std::find_if(lines.cbegin(), lines.cend(), [&command](const QString &line) {
            return line.startsWith(u"  "_s + command.name + u"  "_s);
        });
        QVERIFY2(line != lines.cend(), qPrintable(command.name));
        QVERIFY(line->endsWith(command.summary));
    }
    for (const QString &option : {u"-h, --help"_s, u"-V, --version"_s, u"-v, --verbose"_s})
        QVERIFY2(overview.contains(option), qPrintable(option));
    for (const QString &code : {u"  0 "_s, u"  1 "_s, u"  2 "_s, u"  3 "_s}) {
        const auto starts = [&code](const QString &line) { return line.startsWith(code); };
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), starts), qPrintable(code));
    }
    QVERIFY(overview.contains(u"ranvo-setup help COMMAND"_s));
    QVERIFY(!overview.contains(u"--help-all"_s));
    QVERIFY(!overview.contains(u"/"_s + u"ranvo-setup"_s));
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 79, qPrintable(line));
}

void TestHelpText::commandText_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("discover") << u"discover"_s
                              << QStringList{u"Usage: ranvo-setup discover [--wait MS]"_s,
                                             u"       ranvo-setup discover --watch SECONDS"_s,
                                             u"  --wait MS "_s,
                                             u"  --watch SECONDS "_s,
                                             u"name,address,port,mac,conflict,reachable"_s,
                                             u"event,time,name,address,port,mac,conflict,reachable"_s,
                                             u"\\x1b"_s};
    QTest::newRow("apply: the plan format") << u"apply"_s
                                            << QStringList{u"Usage: ranvo-setup apply PLAN"_s,
                                                           u"  --dry-run "_s,
                                                           u"\"mac,address\""_s,
                                                           u"FILE:LINE:"_s,
                                                           u"  00:0A:FF:10:02:9C,192.168.1.20\n"_s,
                                                           u"\nExamples:\n  ranvo-setup apply"_s,
                                                           u"about 50"_s,
                                                           u"use provision"_s};
    QTest::newRow("assign") << u"assign"_s
                            << QStringList{u"  --first ADDRESS "_s, u".254"_s, u"about 50"_s, u"provision PLAN"_s};
    QTest::newRow("provision: options, events and the plan")
        << u"provision"_s
        << QStringList{u"Usage: ranvo-setup provision PLAN [--timeout SECONDS] [--gone-after N]\n"
                       u"                             [--format FORMAT]\n"
                       u"       ranvo-setup provision PLAN --dry-run"_s,
                       u"  --timeout SECONDS "_s,
                       u"  --format FORMAT "_s,
                       u"  --gone-after N "_s,
                       u"  --dry-run "_s,
                       u"\"would send\""_s,
                       u"event,time,mac,name,address,planned,final,note,devices"_s,
                       u"address in use"_s,
                       u"power-cycle them"_s,
                       u"SIGHUP (129"_s,
                       u"FILE:LINE:"_s};
    // Every address set-address refuses is named, this computer's own among them.
    QTest::newRow("set-address: the power cycle, refused addresses")
        << u"set-address"_s
        << QStringList{u"Usage: ranvo-setup set-address MAC ADDRESS\n"_s, u"power cycle"_s, u"224.0.0.0/4"_s,
                       u"own addresses"_s};
    QTest::newRow("factory-defaults") << u"factory-defaults"_s << QStringList{u"power cycle"_s};
}

void TestHelpText::commandText()
{
    QFETCH(QString, command);
    QFETCH(QStringList, expected);

    const std::optional<CommandHelp> help = FindCommand(command);
    QVERIFY(help);
    const QString text = CommandText(*help);

    for (const QString &piece : expected)
        QVERIFY2(text.contains(piece), qPrintable(piece + u"\nin\n"_s + text));
    for (const QString &line : text.split(u'\n'))
        QVERIFY2(line.size() <= 79 || !line.trimmed().contains(u' '), qPrintable(line));
}

void TestHelpText::wrapsWholeWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("fills lines") << u"one two three four"_s << 9 << QStringList{u"one two"_s, u"three"_s, u"four"_s};
    QTest::newRow("a word longer than a line is kept whole")
        << u"CSV: name,address,port,mac end"_s << 10 << QStringList{u"CSV:"_s, u"name,address,port,mac"_s, u"end"_s};
    QTest::newRow("exactly the width") << u"abc def"_s << 7 << QStringList{u"abc def"_s};
}

void TestHelpText::wrapsWholeWords()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QStringList, expected);

    QCOMPARE(WrappedLines(text, 0, 0, width), expected);
}

void TestHelpText::manEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("minus") << u"--dry-run"_s << u"\\-\\-dry\\-run"_s;
    QTest::newRow("backslash") << u"\\x1b"_s << u"\\ex1b"_s;
    QTest::newRow("a dot starting a line") << u".254 is\n.refused"_s << u"\\&.254 is\n\\&.refused"_s;
    QTest::newRow("an apostrophe starting a line") << u"'#' starts"_s << u"\\&'#' starts"_s;
    QTest::newRow("a dot inside a line") << u"ends."_s << u"ends."_s;
}

void TestHelpText::manEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(ManEscaped(text), expected);
}

void TestHelpText::manualPageHasEveryCommand()
{
    const QString page = ManualPage(u"1.2.3"_s, u"December 2026"_s);

    QVERIFY(page.startsWith(u".TH RANVO\\-SETUP 1 \"December 2026\" \"ranvo-setup 1.2.3\""_s));
    for (const QString &section : {u"NAME"_s, u"SYNOPSIS"_s, u"DESCRIPTION"_s, u"COMMANDS"_s, u"OPTIONS"_s, u"FILES"_s,
                                   u"\"EXIT STATUS\""_s, u"EXAMPLES"_s, u"\"SEE ALSO\""_s})
        QVERIFY2(page.contains(u"\n.SH "_s + section + u'\n'), qPrintable(section));
    for (const CommandHelp &command : CompanionCommands())
        QVERIFY2(page.contains(u"\n.SS "_s + command.name + u'\n'), qPrintable(command.name));
    // ".B \-\-wait MS" or ".B \-h, \-\-help" in the list of options.
    for (const OptionHelp &option : GeneralOptions() + CommandOptions()) {
        const QRegularExpression item(u"\n\\.B (\\\\-., )?"_s
                                      + QRegularExpression::escape(ManEscaped(u"--"_s + option.name)) + u"[ \n]"_s);
        QVERIFY2(page.contains(item), qPrintable(option.name));
    }
    QVERIFY(page.contains(u"name,address,port,mac,conflict,reachable"_s));
}

void TestHelpText::formatInAnyCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("format"); // -1: refused

    QTest::newRow("csv") << u"csv"_s << int(ListingFormat::Csv);
    QTest::newRow("CSV") << u"CSV"_s << int(ListingFormat::Csv);
    QTest::newRow("Json") << u"Json"_s << int(ListingFormat::Json);
    QTest::newRow("TABLE") << u"TABLE"_s << int(ListingFormat::Table);
    QTest::newRow("xml") << u"xml"_s << -1;
    QTest::newRow("csv with a blank") << u"csv "_s << -1;
    // Unicode case folding takes the long s for an s; ASCII case only does not.
    QTest::newRow("csv with a long s") << u"c\u017fv"_s << -1;
    QTest::newRow("JSON with a long s") << u"J\u017fON"_s << -1;
    QTest::newRow("fullwidth letters") << u"\uff43\uff53\uff56"_s << -1;
}

void TestHelpText::formatInAnyCase()
{
    QFETCH(QString, text);
    QFETCH(int, format);

    const std::optional<ListingFormat> parsed = ParseListingFormat(text);
    QCOMPARE(parsed ? int(*parsed) : -1, format);
}

QTEST_APPLESS_MAIN(TestHelpText)
#include "tst_helptext.moc"
