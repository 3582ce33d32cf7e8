// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// The pieces of ranvo-setup's output: what a device's name may and may not bring to
// the user's terminal, CSV quoting, JSON escaping and table lines.

#include "cli/output/outputtext.h"

#include <QJsonDocument>
#include <QTest>

using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

class TestOutputText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printableText_data();
    void printableText();
    void noControlSurvives();
    void jsonKeepsTheValue();
    void csvField_data();
    void csvField();
    void tableLine_data();
    void tableLine();
};

void TestOutputText::printableText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printable");

    QTest::newRow("plain") << u"RV-7 Rack B"_s << u"RV-7 Rack B"_s;
    QTest::newRow("colour escape") << u"\u001b[31mred"_s << u"\\x1b[31mred"_s;
    QTest::newRow("NUL, tab, CR, LF, unit separator")
        << QString(u"a\u0000b\tc\rd\ne\u001f"_s) << u"a\\x00b\\x09c\\x0dd\\x0ae\\x1f"_s;
    QTest::newRow("DEL") << u"x\u007f"_s << u"x\\x7f"_s;
    QTest::newRow("C1 from first to last") << u"\u0080\u009b\u009f"_s << u"\\x80\\x9b\\x9f"_s;
    QTest::newRow("Latin-1 letters, and the blank and soft hyphen that cannot be seen")
        << u"Caf\u00e9 \u00a0\u00ad\u00ff"_s << u"Caf\u00e9 \\u00a0\\u00ad\u00ff"_s;
    // As pasted from web pages and joined files: each would make a MAC or an
    // address invalid without a visible reason.
    QTest::newRow("zero-width space") << u"02:00\u200b:00"_s << u"02:00\\u200b:00"_s;
    QTest::newRow("byte order mark") << u"\ufeff02:00"_s << u"\\ufeff02:00"_s;
    QTest::newRow("no-break space") << u"192.0.2\u00a0.1"_s << u"192.0.2\\u00a0.1"_s;
    QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029c"_s << u"a\\u2028b\\u2029c"_s;
    QTest::newRow("direction override and word joiner") << u"\u202eab\u2060"_s << u"\\u202eab\\u2060"_s;
    QTest::newRow("en space and ideographic space") << u"a\u2002b\u3000c"_s << u"a\\u2002b\\u3000c"_s;
    QTest::newRow("a tag character beyond U+FFFF") << u"x\U000E0041"_s << u"x\\U000e0041"_s;
    QTest::newRow("a lone surrogate") << QString(u"x"_s + QChar(0xD800)) << u"x\\ud800"_s;
    QTest::newRow("letters beyond U+FFFF stay") << u"\U0001F600 \u4e2d"_s << u"\U0001F600 \u4e2d"_s;
    // A terminal shows markup as the text it is.
    QTest::newRow("markup") << u"<b>RV</b>&amp;<!--"_s << u"<b>RV</b>&amp;<!--"_s;
    QTest::newRow("a backslash stays one") << u"C:\\x1b"_s << u"C:\\x1b"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestOutputText::printableText()
{
    QFETCH(QString, text);
    QFETCH(QString, printable);
    QCOMPARE(PrintableText(text), printable);
}

// Every character a Latin-1 device name can hold, through each format: no byte of
// a control character may reach the output.
void TestOutputText::noControlSurvives()
{
    QString everything;
    for (char16_t c = 1; c <= 0xFF; ++c)
        everything.append(QChar(c));

    const auto verifyClean = [](const QByteArray &utf8) {
        const QString text = QString::fromUtf8(utf8);
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const bool allowed = u == u'\n' || (u >= 0x20 && u < 0x7F) || u > 0x9F;
            QVERIFY2(allowed, qPrintable(u"U+%1 printed raw"_s.arg(int(u), 4, 16, QChar(u'0'))));
        }
    };
    verifyClean(PrintableText(everything).toUtf8());
    verifyClean(CsvLine({everything, everything}).toUtf8());
    verifyClean(JsonLine({{u"name"_s, everything}}));
    verifyClean(
        EscapeJsonControls(QJsonDocument(QJsonObject{{u"name"_s, everything}}).toJson(QJsonDocument::Indented)));
}

// Escaped or not, a JSON reader gets the device's name back as it was, next to
// characters whose UTF-8 shares bytes with the C1 range (U+0100, U+2028, U+FFFD).
void TestOutputText::jsonKeepsTheValue()
{
    QString name;
    for (char16_t c = 0; c <= 0xFF; ++c)
        name.append(QChar(c));
    name += u"\u0100\u2028\ufffd\u00c2"_s;
    const QJsonObject object{{u"name"_s, name}, {u"\u009bkey"_s, true}};

    const QByteArray line = JsonLine(object);
    QVERIFY(line.endsWith('\n'));
    QVERIFY(!line.chopped(1).contains('\n'));
    const QByteArray delAndFirstC1 = R"(\u007f\u0080)";
    const QByteArray c1InKey = R"(\u009bkey)";
    QVERIFY(line.contains(delAndFirstC1));
    QVERIFY(line.contains(c1InKey));
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(line, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(parsed.object(), object);
}

void TestOutputText::csvField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");

    QTest::newRow("plain") << u"Lab East"_s << u"Lab East"_s;
    QTest::newRow("comma") << u"Lab, East"_s << u"\"Lab, East\""_s;
    QTest::newRow("quotes doubled") << u"Lab \"East\""_s << u"\"Lab \"\"East\"\"\""_s;
    // Escaped, a line break no longer needs quotes: every record is one line.
    QTest::newRow("line break") << u"Lab\r\nEast"_s << u"Lab\\x0d\\x0aEast"_s;
    QTest::newRow("escape and comma") << u"\u001b,"_s << u"\"\\x1b,\""_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestOutputText::csvField()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(CsvField(text), field);
    QCOMPARE(CsvLine({text, u"x"_s}), field + u",x\n"_s);
}

void TestOutputText::tableLine_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QList<qsizetype>>("widths");
    QTest::addColumn<QString>("line");

    QTest::newRow("padded to widths plus a gap")
        << QStringList{u"a"_s, u"bb"_s, u"c"_s} << QList<qsizetype>{3, 2} << u"a    bb  c\n"_s;
    QTest::newRow("a cell wider than its column pushes on")
        << QStringList{u"abcdef"_s, u"b"_s} << QList<qsizetype>{3} << u"abcdef  b\n"_s;
    QTest::newRow("empty last cells leave no trailing blanks")
        << QStringList{u"a"_s, u"b"_s, QString(), QString()} << QList<qsizetype>{3, 3, 3} << u"a    b\n"_s;
    QTest::newRow("one cell") << QStringList{u"a"_s} << QList<qsizetype>{} << u"a\n"_s;
}

void TestOutputText::tableLine()
{
    QFETCH(QStringList, cells);
    QFETCH(QList<qsizetype>, widths);
    QFETCH(QString, line);
    QCOMPARE(TableLine(cells, widths), line);
}

QTEST_APPLESS_MAIN(TestOutputText)
#include "tst_outputtext.moc"
