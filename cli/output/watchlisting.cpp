// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/output/watchlisting.h"

#include "cli/output/devicelisting.h"
#include "protocol/devicerow.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

// Lines are printed one at a time, so the columns are as wide as their longest
// usual text: an event time, "appeared" (the longest event), a 21-character name (longer only with
// escapes), "255.255.255.255:65535" and a MAC.
const QList<qsizetype> ColumnWidths{25, 8, 21, 21, 17};

QString eventName(WatchEvent::Kind kind)
{
    switch (kind) {
    case WatchEvent::Kind::Appeared:
        return u"appeared"_s;
    case WatchEvent::Kind::Changed:
        return u"changed"_s;
    case WatchEvent::Kind::Gone:
        return u"gone"_s;
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

QString EventTime(const QDateTime &time)
{
    const int offsetSeconds = time.offsetFromUtc();
    const int offsetMinutes = std::abs(offsetSeconds) / 60;
    return time.toString(u"yyyy-MM-dd'T'HH:mm:ss"_s) + (offsetSeconds < 0 ? u'-' : u'+')
           + u"%1:%2"_s.arg(offsetMinutes / 60, 2, 10, QChar(u'0')).arg(offsetMinutes % 60, 2, 10, QChar(u'0'));
}

QByteArray WatchHeader(ListingFormat format)
{
    switch (format) {
    case ListingFormat::Table:
        return TableLine({u"Time"_s, u"Event"_s, u"Name"_s, u"IP Address"_s, u"Mac Address"_s, u"Notes"_s},
                         ColumnWidths)
            .toUtf8();
    case ListingFormat::Csv:
        return CsvLine(
                   {u"event"_s, u"time"_s, u"name"_s, u"address"_s, u"port"_s, u"mac"_s, u"conflict"_s, u"reachable"_s})
            .toUtf8();
    case ListingFormat::Json:
        return {};
    }
    Q_UNREACHABLE();
    return {};
}

QByteArray WatchEventLine(ListingFormat format, const WatchEvent &event, const QDateTime &time)
{
    switch (format) {
    case ListingFormat::Table: {
        const DeviceRow row = DeviceRowFromAnnouncement(event.device);
        return TableLine({EventTime(time), eventName(event.kind), PrintableText(row.name), row.location, row.mac,
                          MarkNotes(event.marks).join(u"; "_s)},
                         ColumnWidths)
            .toUtf8();
    }
    case ListingFormat::Csv:
        return CsvLine(QStringList{eventName(event.kind), EventTime(time)} + DeviceCsvFields(event.device, event.marks))
            .toUtf8();
    case ListingFormat::Json: {
        QJsonObject object = DeviceJson(event.device, event.marks);
        object.insert(u"event"_s, eventName(event.kind));
        object.insert(u"time"_s, EventTime(time));
        return JsonLine(object);
    }
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace Ranvo::Cli
