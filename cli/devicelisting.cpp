// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "devicelisting.h"

#include "devicerow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

constexpr QChar ReplacementCharacter(0xFFFD);
constexpr qsizetype ColumnGap = 2;

// A name is whatever a device (or anyone on the segment) put in its announcement.
// Control characters in it, ESC first of all, would drive the user's terminal.
QString printableName(QString name)
{
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control)
            c = ReplacementCharacter;
    }
    return name;
}

QString csvField(QString field)
{
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\r') && !field.contains(u'\n'))
        return field;
    return u'"' + field.replace(u'"', u"\"\""_s) + u'"';
}

} // namespace

QByteArray TableListing(const QList<DeviceAnnouncement> &devices)
{
    using Row = std::array<QString, 3>;
    QList<Row> rows{{u"Name"_s, u"IP Address"_s, u"Mac Address"_s}};
    for (const DeviceAnnouncement &device : devices) {
        const DeviceRow row = DeviceRowFromAnnouncement(device);
        rows.append({printableName(row.name), row.location, row.mac});
    }

    std::array<qsizetype, 2> widths{};
    for (const Row &row : std::as_const(rows)) {
        for (std::size_t column = 0; column < widths.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }

    QString text;
    for (const Row &row : std::as_const(rows)) {
        // The last column is not padded, so no line ends in blanks.
        for (std::size_t column = 0; column < widths.size(); ++column)
            text += row[column].leftJustified(widths[column] + ColumnGap, u' ');
        text += row[2] + u'\n';
    }
    return text.toUtf8();
}

QByteArray CsvListing(const QList<DeviceAnnouncement> &devices)
{
    QString text = u"name,address,port,mac\n"_s;
    for (const DeviceAnnouncement &device : devices) {
        text += QStringList{csvField(device.name), csvField(AddressText(device.address)),
                            QString::number(device.port), csvField(MacText(device.mac))}
                    .join(u',')
            + u'\n';
    }
    return text.toUtf8();
}

QByteArray JsonListing(const QList<DeviceAnnouncement> &devices)
{
    QJsonArray array;
    for (const DeviceAnnouncement &device : devices) {
        array.append(QJsonObject{{u"name"_s, device.name},
                                 {u"address"_s, AddressText(device.address)},
                                 {u"port"_s, int(device.port)},
                                 {u"mac"_s, MacText(device.mac)}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QByteArray Listing(ListingFormat format, const QList<DeviceAnnouncement> &devices)
{
    switch (format) {
    case ListingFormat::Table:
        return TableListing(devices);
    case ListingFormat::Csv:
        return CsvListing(devices);
    case ListingFormat::Json:
        return JsonListing(devices);
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace Ranvo::Cli
