// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/output/outputtext.h"

#include "cli/input/userinput.h"

#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

constexpr char HexDigits[] = "0123456789abcdef";
constexpr qsizetype ColumnGap = 2;

} // namespace

std::optional<ListingFormat> ParseListingFormat(QStringView text)
{
    if (EqualsIgnoringAsciiCase(text, "table"_L1))
        return ListingFormat::Table;
    if (EqualsIgnoringAsciiCase(text, "csv"_L1))
        return ListingFormat::Csv;
    if (EqualsIgnoringAsciiCase(text, "json"_L1))
        return ListingFormat::Json;
    return std::nullopt;
}

QByteArray EscapeJsonControls(const QByteArray &json)
{
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8. C2 is always a lead byte, never
    // a continuation byte, so the pair cannot be the tail of another character.
    QByteArray escaped;
    escaped.reserve(json.size());
    for (qsizetype i = 0; i < json.size(); ++i) {
        const auto byte = quint8(json[i]);
        int control = -1;
        if (byte == 0x7F) {
            control = byte;
        } else if (byte == 0xC2 && i + 1 < json.size()) {
            const auto next = quint8(json[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                control = next;
                ++i;
            }
        }
        if (control < 0) {
            escaped.append(char(byte));
            continue;
        }
        escaped.append("\\u00");
        escaped.append(HexDigits[control >> 4]);
        escaped.append(HexDigits[control & 0x0F]);
    }
    return escaped;
}

QString CsvField(QStringView text)
{
    QString field = PrintableText(text);
    if (!field.contains(u',') && !field.contains(u'"'))
        return field;
    return u'"' + field.replace(u'"', u"\"\""_s) + u'"';
}

QString CsvLine(const QStringList &fields)
{
    QStringList escaped;
    escaped.reserve(fields.size());
    for (const QString &field : fields)
        escaped.append(CsvField(field));
    return escaped.join(u',') + u'\n';
}

QByteArray JsonLine(const QJsonObject &object)
{
    return EscapeJsonControls(QJsonDocument(object).toJson(QJsonDocument::Compact)) + '\n';
}

QString TableLine(const QStringList &cells, const QList<qsizetype> &widths)
{
    QString line;
    for (qsizetype column = 0; column < cells.size(); ++column) {
        // A cell wider than its column (an escaped name in a fixed-width column)
        // still keeps the gap to the next one.
        if (column + 1 < cells.size())
            line += cells[column].leftJustified(std::max(widths.value(column), cells[column].size()) + ColumnGap, u' ');
        else
            line += cells[column];
    }
    // A row without notes leaves its last cells empty; their padding goes.
    while (line.endsWith(u' '))
        line.chop(1);
    return line + u'\n';
}

} // namespace Ranvo::Cli
