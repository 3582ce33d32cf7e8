// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "provisionlisting.h"

#include "protocol/devicerow.h"
#include "watchlisting.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

// An event time, "no acknowledgement", a 21-character name, an address, a MAC and
// an address. In the status, a MAC and two addresses leave 26 columns of 79 for the
// state: "held by" and a MAC at most.
const QList<qsizetype> EventWidths{25, 18, 21, 15, 17, 15};
const QList<qsizetype> StatusWidths{17, 15, 15};
constexpr qsizetype StatusLineWidth = 79;

QString note(const ProvisionEvent &event)
{
    QString text;
    switch (event.report) {
    case ProgressReport::Verified:
        break;
    case ProgressReport::Acknowledged:
        text = u"power-cycle it: it takes the planned address when it starts"_s;
        break;
    case ProgressReport::NoAcknowledgement:
        text = u"outside its power-up window? Sent again after its next power cycle"_s;
        break;
    case ProgressReport::OtherAddress:
        text = u"neither its old nor its planned address, perhaps a DHCP server's"_s;
        break;
    case ProgressReport::AddressInUse:
        if (event.holder) {
            text = u"the planned address is announced by "_s + PrintableText(event.holder->name) + u" ("_s
                   + MacText(event.holder->mac) + u"); sent once it is free"_s;
        }
        break;
    case ProgressReport::Unplanned:
        text = u"not in the plan"_s;
        break;
    case ProgressReport::NotFound:
        text = u"never heard"_s;
        break;
    case ProgressReport::Heard:
        text = u"its address was not set yet"_s;
        break;
    }
    if (event.final)
        text = text.isEmpty() ? u"not verified"_s : u"not verified: "_s + text;
    return text;
}

QString nameOf(const ProvisionEvent &event)
{
    return event.device ? event.device->name : QString();
}

QString addressOf(const ProvisionEvent &event)
{
    return event.device ? AddressText(event.device->address) : QString();
}

QString plannedOf(const ProvisionEvent &event)
{
    return event.planned ? AddressText(*event.planned) : QString();
}

QString stateText(const DeviceProgress &progress)
{
    switch (progress.state()) {
    case DeviceProgress::State::NotFound:
        return u"not heard yet"_s;
    case DeviceProgress::State::AddressInUse:
        return u"held by "_s + (progress.holder() ? MacText(progress.holder()->mac) : QString());
    case DeviceProgress::State::Sending:
        return u"sending"_s;
    case DeviceProgress::State::Acknowledged:
        return u"acknowledged: cycle power"_s;
    case DeviceProgress::State::NoAcknowledgement:
        return u"no acknowledgement"_s;
    case DeviceProgress::State::Verified:
        return u"verified"_s;
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

QByteArray ProvisionHeader(ListingFormat format)
{
    switch (format) {
    case ListingFormat::Table:
        return TableLine(
                   {u"Time"_s, u"Event"_s, u"Name"_s, u"IP Address"_s, u"Mac Address"_s, u"Planned"_s, u"Notes"_s},
                   EventWidths)
            .toUtf8();
    case ListingFormat::Csv:
        return CsvLine({u"event"_s, u"time"_s, u"mac"_s, u"name"_s, u"address"_s, u"planned"_s, u"final"_s, u"note"_s})
            .toUtf8();
    case ListingFormat::Json:
        return {};
    }
    Q_UNREACHABLE();
    return {};
}

QByteArray ProvisionEventLine(ListingFormat format, const ProvisionEvent &event)
{
    const QString eventName = ProgressReportName(event.report);
    switch (format) {
    case ListingFormat::Table:
        return TableLine({EventTime(event.time), eventName, PrintableText(nameOf(event)), addressOf(event),
                          MacText(event.mac), plannedOf(event), note(event)},
                         EventWidths)
            .toUtf8();
    case ListingFormat::Csv:
        return CsvLine({eventName, EventTime(event.time), MacText(event.mac), nameOf(event), addressOf(event),
                        plannedOf(event), event.final ? u"true"_s : u"false"_s, note(event)})
            .toUtf8();
    case ListingFormat::Json: {
        QJsonObject object{{u"event"_s, eventName},          {u"time"_s, EventTime(event.time)},
                           {u"mac"_s, MacText(event.mac)},   {u"name"_s, nameOf(event)},
                           {u"address"_s, addressOf(event)}, {u"planned"_s, plannedOf(event)},
                           {u"final"_s, event.final},        {u"note"_s, note(event)}};
        if (event.holder) {
            object.insert(u"holder"_s,
                          QJsonObject{{u"name"_s, event.holder->name}, {u"mac"_s, MacText(event.holder->mac)}});
        }
        return JsonLine(object);
    }
    }
    Q_UNREACHABLE();
    return {};
}

QStringList ProvisionStatus(const RackProvisioning &rack)
{
    QStringList lines{TableLine({u"Mac Address"_s, u"Planned"_s, u"Heard at"_s, u"State"_s}, StatusWidths)};
    for (const DeviceProgress &progress : rack.devices()) {
        const QString heard = progress.lastHeard() ? AddressText(progress.lastHeard()->address) : QString();
        lines.append(TableLine(
            {MacText(progress.entry().mac), AddressText(progress.entry().address), heard, stateText(progress)},
            StatusWidths));
    }
    lines.append(QString::number(rack.verifiedCount()) + u'/' + QString::number(rack.devices().size())
                 + u" verified\n"_s);
    for (QString &line : lines) {
        line.chop(1);
        line.truncate(StatusLineWidth);
    }
    return lines;
}

QByteArray RedrawnStatus(const QStringList &lines, qsizetype previousLines)
{
    QByteArray text;
    // Up to the first line of the old status, and everything from there cleared.
    if (previousLines > 0)
        text += "\x1b[" + QByteArray::number(previousLines) + "A\r\x1b[J";
    for (const QString &line : lines)
        text += line.toUtf8() + '\n';
    return text;
}

} // namespace Ranvo::Cli
