// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/output/devicelisting.h"

#include "protocol/devicerow.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

QString booleanText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

} // namespace

QJsonObject DeviceJson(const DeviceAnnouncement &device, const AddressMarks &marks)
{
    return QJsonObject{{u"name"_s, device.name},          {u"address"_s, AddressText(device.address)},
                       {u"port"_s, int(device.port)},     {u"mac"_s, MacText(device.mac)},
                       {u"conflict"_s, marks.conflict()}, {u"reachable"_s, marks.reachable}};
}

QStringList DeviceCsvFields(const DeviceAnnouncement &device, const AddressMarks &marks)
{
    return {device.name,         AddressText(device.address),   QString::number(device.port),
            MacText(device.mac), booleanText(marks.conflict()), booleanText(marks.reachable)};
}

QByteArray TableListing(const QList<DeviceAnnouncement> &devices, const QList<AddressMarks> &marks)
{
    QList<QStringList> rows{{u"Name"_s, u"IP Address"_s, u"Mac Address"_s, u"Notes"_s}};
    bool anyNotes = false;
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const DeviceRow row = DeviceRowFromAnnouncement(devices[i]);
        const QString notes = MarkNotes(marks.value(i)).join(u"; "_s);
        anyNotes = anyNotes || !notes.isEmpty();
        rows.append({PrintableText(row.name), row.location, row.mac, notes});
    }
    if (!anyNotes) {
        for (QStringList &row : rows)
            row.removeLast();
    }

    QList<qsizetype> widths(rows.constFirst().size(), 0);
    for (const QStringList &row : std::as_const(rows)) {
        for (qsizetype column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }

    QString text;
    for (const QStringList &row : std::as_const(rows))
        text += TableLine(row, widths);
    return text.toUtf8();
}

QByteArray CsvListing(const QList<DeviceAnnouncement> &devices, const QList<AddressMarks> &marks)
{
    QString text = u"name,address,port,mac,conflict,reachable\n"_s;
    for (qsizetype i = 0; i < devices.size(); ++i)
        text += CsvLine(DeviceCsvFields(devices[i], marks.value(i)));
    return text.toUtf8();
}

QByteArray JsonListing(const QList<DeviceAnnouncement> &devices, const QList<AddressMarks> &marks)
{
    QJsonArray array;
    for (qsizetype i = 0; i < devices.size(); ++i)
        array.append(DeviceJson(devices[i], marks.value(i)));
    return EscapeJsonControls(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

QByteArray Listing(ListingFormat format, const QList<DeviceAnnouncement> &devices, const QList<AddressMarks> &marks)
{
    switch (format) {
    case ListingFormat::Table:
        return TableListing(devices, marks);
    case ListingFormat::Csv:
        return CsvListing(devices, marks);
    case ListingFormat::Json:
        return JsonListing(devices, marks);
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace Ranvo::Cli
