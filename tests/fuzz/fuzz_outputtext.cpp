// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Any texts at all, as device names and notes reach the companion's output: read as
// Latin-1 (a name from a datagram) and as UTF-8 (a name from a file or the command
// line), through the printable text, CSV lines, JSON lines and table lines. Checked
// after each: no control character reaches the terminal, a reader of the CSV or the
// JSON gets the values back, and table cells stand where their columns say. The raw
// bytes also go through the JSON control escaping as if a JSON writer had made them.
//
// Input: the first byte is the number of column widths (modulo 8), the next bytes
// those widths; the rest is the text, its cells separated by '|'.

#include "cli/output/outputtext.h"

#include "fuzzcheck.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

namespace {

bool isControl(char16_t u)
{
    return u <= 0x1F || (u >= 0x7F && u <= 0x9F);
}

bool hasControl(QStringView text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isControl(c.unicode()); });
}

bool isPlainAscii(QStringView text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

// No byte of DEL or of a C1 control (C2 80 to C2 9F) in UTF-8.
void checkNoDelOrC1(QByteArrayView utf8)
{
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = quint8(utf8[i]);
        check(byte != 0x7F);
        if (byte == 0xC2 && i + 1 < utf8.size())
            check(quint8(utf8[i + 1]) < 0x80 || quint8(utf8[i + 1]) > 0x9F);
    }
}

void checkPrintable(const QString &text)
{
    const QString printable = PrintableText(text);
    check(!hasControl(printable));
    check(PrintableText(printable) == printable);
    if (isPlainAscii(text))
        check(printable == text);
}

// Read back as a spreadsheet reads a CSV line (RFC 4180).
QStringList readCsvLine(QStringView line)
{
    QStringList fields;
    qsizetype i = 0;
    while (true) {
        QString field;
        if (i < line.size() && line[i] == u'"') {
            ++i;
            while (true) {
                check(i < line.size()); // an opened quote is closed
                if (line[i] == u'"') {
                    if (i + 1 < line.size() && line[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            check(i == line.size() || line[i] == u','); // nothing after the closing quote
        } else {
            while (i < line.size() && line[i] != u',') {
                check(line[i] != u'"'); // a quote only in a quoted field
                field += line[i++];
            }
        }
        fields.append(field);
        if (i == line.size())
            return fields;
        ++i; // the comma
    }
}

void checkCsv(const QStringList &cells)
{
    const QString line = CsvLine(cells);
    check(line.endsWith(u'\n'));
    const QStringView body = QStringView(line).chopped(1);
    check(!hasControl(body));
    QStringList printable;
    for (const QString &cell : cells)
        printable.append(PrintableText(cell));
    check(readCsvLine(body) == printable);
}

void checkJson(const QString &text)
{
    // The text as a value and as a key.
    for (const QJsonObject &object : {QJsonObject{{u"name"_s, text}}, QJsonObject{{text, u"name"_s}}}) {
        const QByteArray line = JsonLine(object);
        check(line.endsWith('\n'));
        const QByteArrayView body = QByteArrayView(line).chopped(1);
        check(std::none_of(body.cbegin(), body.cend(), [](char byte) { return quint8(byte) < 0x20; }));
        checkNoDelOrC1(body);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        check(error.error == QJsonParseError::NoError && document.isObject());
        check(document.object() == object);
    }
}

// The JSON escaping on bytes from anywhere: never a control byte out, and a JSON
// document that was valid stays the same document.
void checkJsonEscaping(const QByteArray &bytes)
{
    const QByteArray escaped = EscapeJsonControls(bytes);
    checkNoDelOrC1(escaped);

    QJsonParseError error{};
    const QJsonDocument original = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return;
    check(QJsonDocument::fromJson(escaped) == original);
}

void checkTable(const QStringList &cells, const QList<qsizetype> &widths)
{
    const QString line = TableLine(cells, widths);
    check(line.endsWith(u'\n'));
    const QStringView body = QStringView(line).chopped(1);
    check(!body.endsWith(u' '));

    // Each cell starts where the ones before it and their columns end, two blanks
    // apart at least; only blanks at the line's end are left out.
    qsizetype column = 0;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString &cell = cells[i];
        const qsizetype shown = std::clamp<qsizetype>(body.size() - column, 0, cell.size());
        check(body.mid(column, shown) == QStringView(cell).first(shown));
        check(QStringView(cell).sliced(shown).count(u' ') == cell.size() - shown);
        if (i + 1 == cells.size())
            break;
        const qsizetype next = column + std::max(widths.value(i), cell.size()) + 2;
        const qsizetype padding = std::clamp<qsizetype>(body.size(), column + cell.size(), next) - column - cell.size();
        check(body.mid(column + cell.size(), padding).count(u' ') == padding);
        column = next;
    }
    check(column + cells.back().size() >= body.size());
}

void checkTexts(const QString &text, const QList<qsizetype> &widths)
{
    const QStringList cells = text.split(u'|');
    QStringList printableCells;
    for (const QString &cell : cells) {
        checkPrintable(cell);
        checkJson(cell);
        printableCells.append(PrintableText(cell));
    }
    checkCsv(cells);
    checkTable(printableCells, widths);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<qsizetype> widths;
    qsizetype offset = 0;
    if (!input.isEmpty()) {
        const qsizetype count = std::min<qsizetype>(quint8(input.front()) % 8, input.size() - 1);
        for (qsizetype i = 1; i <= count; ++i)
            widths.append(quint8(input[i]));
        offset = 1 + count;
    }
    const QByteArrayView text = input.sliced(offset);

    checkTexts(QString::fromLatin1(text), widths);
    checkTexts(QString::fromUtf8(text), widths);
    checkJsonEscaping(text.toByteArray());
    return 0;
}
