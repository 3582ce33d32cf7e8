// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/output/planlisting.h"

#include "protocol/devicerow.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

// Lines are printed one at a time, before the next is known, so the columns have
// the widths of the longest MAC and address texts.
const QList<qsizetype> ColumnWidths{17, 15};

QString lastColumnName(ListingFormat format, bool dryRun)
{
    if (format == ListingFormat::Table)
        return dryRun ? u"Datagram"_s : u"Result"_s;
    return dryRun ? u"datagram"_s : u"result"_s;
}

QByteArray planLine(ListingFormat format, const PlanEntry &entry, const QString &lastName, const QString &lastValue)
{
    const QString mac = MacText(entry.mac);
    const QString address = AddressText(entry.address);
    switch (format) {
    case ListingFormat::Table:
        return TableLine({mac, address, lastValue}, ColumnWidths).toUtf8();
    case ListingFormat::Csv:
        return CsvLine({mac, address, lastValue}).toUtf8();
    case ListingFormat::Json:
        return JsonLine({{u"mac"_s, mac}, {u"address"_s, address}, {lastName, lastValue}});
    }
    Q_UNREACHABLE();
    return {};
}

QString resultText(PlanResult result)
{
    switch (result) {
    case PlanResult::Acknowledged:
        return u"acknowledged"_s;
    case PlanResult::NoAcknowledgement:
        return u"no acknowledgement"_s;
    case PlanResult::Interrupted:
        return u"interrupted"_s;
    case PlanResult::NotSent:
        return u"not sent"_s;
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

QByteArray PlanHeader(ListingFormat format, bool dryRun)
{
    switch (format) {
    case ListingFormat::Table:
        return TableLine({u"Mac Address"_s, u"IP Address"_s, lastColumnName(format, dryRun)}, ColumnWidths).toUtf8();
    case ListingFormat::Csv:
        return CsvLine({u"mac"_s, u"address"_s, lastColumnName(format, dryRun)}).toUtf8();
    case ListingFormat::Json:
        return {};
    }
    Q_UNREACHABLE();
    return {};
}

QByteArray PlanResultLine(ListingFormat format, const PlanEntry &entry, PlanResult result)
{
    return planLine(format, entry, u"result"_s, resultText(result));
}

QByteArray PlanDryRunLine(ListingFormat format, const PlanEntry &entry)
{
    const QByteArray datagram = BuildSetAddressCommand(entry.mac, entry.address);
    const QByteArray hex = format == ListingFormat::Table ? datagram.toHex(' ') : datagram.toHex();
    return planLine(format, entry, u"datagram"_s, QString::fromLatin1(hex));
}

} // namespace Ranvo::Cli
