// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/output/provisionlisting.h"

#include "cli/output/watchlisting.h"
#include "protocol/addressmarks.h"
#include "protocol/devicerow.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

// An event time, "address waiting", a 21-character name, an address, a MAC and an
// address.
const QList<qsizetype> EventWidths{25, 18, 21, 15, 17, 15};

QString boxText(const DeviceAnnouncement &device)
{
    return PrintableText(device.name) + u" ("_s + MacText(device.mac) + u')';
}

QString note(const ProvisionEvent &event)
{
    QString text;
    switch (event.report) {
    case ProgressReport::Verified:
        break;
    // An acknowledgement names no device and is only counted for the bench: of one
    // device, all that is known is that its address went out, until it announces it.
    case ProgressReport::Sent:
        text = u"its address went out, with no acknowledgement naming it: its next power cycle shows whether it "
               u"took it"_s;
        break;
    case ProgressReport::OtherAddress:
        text = u"neither its first nor its planned address, perhaps a DHCP server's"_s;
        break;
    case ProgressReport::AddressInUse:
        if (event.holder) {
            text = u"address in use by "_s + boxText(*event.holder);
            if (event.device && event.planned && event.device->address != *event.planned)
                text += u"; sent once it is free"_s;
        }
        break;
    case ProgressReport::SharedMac:
        text = SharedMacNote();
        break;
    case ProgressReport::Unplanned:
        text = u"not in the plan"_s;
        break;
    case ProgressReport::Gone:
        text = u"not heard since "_s + EventTime(event.lastHeard);
        break;
    case ProgressReport::PowerCycle:
        text = PowerCyclePrompt(event.count);
        break;
    case ProgressReport::NotFound:
        text = u"never heard"_s;
        break;
    case ProgressReport::Heard:
        text = u"its address was not sent yet"_s;
        break;
    case ProgressReport::AddressWaiting:
        text = u"address sent, with no acknowledgement naming it: power-cycle it to see whether it took it"_s;
        break;
    case ProgressReport::WouldSend:
        text = u"its address would be sent"_s;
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

QString macOf(const ProvisionEvent &event)
{
    return event.report == ProgressReport::PowerCycle ? QString() : MacText(event.mac);
}

QString countOf(const ProvisionEvent &event)
{
    return event.report == ProgressReport::PowerCycle ? QString::number(event.count) : QString();
}

} // namespace

QString PowerCyclePrompt(qsizetype devices)
{
    if (devices == 1)
        return u"1 device was sent its address: power-cycle it"_s;
    return QString::number(devices) + u" devices were sent their address: power-cycle them"_s;
}

QByteArray ProvisionHeader(ListingFormat format)
{
    switch (format) {
    case ListingFormat::Table:
        return TableLine(
                   {u"Time"_s, u"Event"_s, u"Name"_s, u"IP Address"_s, u"Mac Address"_s, u"Planned"_s, u"Notes"_s},
                   EventWidths)
            .toUtf8();
    case ListingFormat::Csv:
        return CsvLine({u"event"_s, u"time"_s, u"mac"_s, u"name"_s, u"address"_s, u"planned"_s, u"final"_s, u"note"_s,
                        u"devices"_s})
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
                          macOf(event), plannedOf(event), note(event)},
                         EventWidths)
            .toUtf8();
    case ListingFormat::Csv:
        return CsvLine({eventName, EventTime(event.time), macOf(event), nameOf(event), addressOf(event),
                        plannedOf(event), event.final ? u"true"_s : u"false"_s, note(event), countOf(event)})
            .toUtf8();
    case ListingFormat::Json: {
        QJsonObject object{{u"event"_s, eventName},          {u"time"_s, EventTime(event.time)},
                           {u"mac"_s, macOf(event)},         {u"name"_s, nameOf(event)},
                           {u"address"_s, addressOf(event)}, {u"planned"_s, plannedOf(event)},
                           {u"final"_s, event.final},        {u"note"_s, note(event)}};
        if (event.holder) {
            object.insert(u"holder"_s,
                          QJsonObject{{u"name"_s, event.holder->name}, {u"mac"_s, MacText(event.holder->mac)}});
        }
        if (event.report == ProgressReport::Gone)
            object.insert(u"last_heard"_s, EventTime(event.lastHeard));
        if (event.report == ProgressReport::PowerCycle)
            object.insert(u"devices"_s, qint64(event.count));
        return JsonLine(object);
    }
    }
    Q_UNREACHABLE();
    return {};
}

QString ProvisionEventSummary(const ProvisionEvent &event)
{
    QString text = event.time.toString(u"HH:mm:ss"_s) + u' ' + ProgressReportName(event.report);
    if (event.report != ProgressReport::PowerCycle)
        text += u' ' + MacText(event.mac);
    if (event.device)
        text += u' ' + PrintableText(event.device->name) + u' ' + AddressText(event.device->address);
    if (event.report == ProgressReport::AddressInUse && event.holder)
        text += u" by "_s + boxText(*event.holder);
    if (event.report == ProgressReport::PowerCycle)
        text += u' ' + QString::number(event.count);
    return text;
}

QStringList ProvisionStatus(const RackProvisioning &rack, const QStringList &recentEvents, int columns, int rows)
{
    using State = DeviceProgress::State;
    const int maxLines = std::max(0, rows - 1);
    const qsizetype maxWidth = std::max(1, columns - 1);

    QStringList counts{
        QString::number(rack.count(State::Verified)) + u'/' + QString::number(rack.devices().size()) + u" verified"_s,
        QString::number(rack.count(State::AddressWaiting)) + u" address waiting"_s,
        QString::number(rack.count(State::Sending)) + u" sending"_s,
        QString::number(rack.count(State::AddressInUse)) + u" address in use"_s,
    };
    if (const qsizetype sharedMacs = rack.count(State::SharedMac))
        counts.append(QString::number(sharedMacs) + u" shared MAC"_s);
    counts.append(QString::number(rack.goneCount()) + u" gone"_s);
    counts.append(QString::number(rack.count(State::NotFound)) + u" not heard yet"_s);
    // The counts wrap between two of them rather than lose one at the edge.
    QStringList head{QString()};
    for (qsizetype index = 0; index < counts.size(); ++index) {
        const QString count = counts[index] + (index + 1 < counts.size() ? u","_s : QString());
        if (!head.last().isEmpty() && head.last().size() + 1 + count.size() > maxWidth)
            head.append(QString());
        head.last() += (head.last().isEmpty() ? QString() : u" "_s) + count;
    }
    head.append(QString::number(rack.commandsSent()) + u" commands sent, "_s + QString::number(rack.acknowledgements())
                + u" acknowledgements counted"_s);
    if (rack.powerCyclePrompt() > 0)
        head.append(u">> "_s + PowerCyclePrompt(rack.powerCyclePrompt()));

    QStringList attention;
    for (const DeviceProgress &progress : rack.devices()) {
        if (progress.state() == State::AddressInUse && progress.holder()) {
            attention.append(u"  "_s + MacText(progress.entry().mac) + u' ' + AddressText(progress.entry().address)
                             + u" address in use by "_s + boxText(*progress.holder()));
        } else if (progress.state() == State::SharedMac) {
            attention.append(u"  "_s + MacText(progress.entry().mac) + u' ' + SharedMacNote());
        }
    }
    for (const DeviceAnnouncement &device : rack.unplanned()) {
        attention.append(u"  unplanned "_s + boxText(device) + u" at "_s + AddressText(device.address));
    }

    QStringList lines = head;
    // What needs the administrator takes at most half of what is left; the last
    // events the rest.
    const int left = maxLines - int(lines.size());
    if (!attention.isEmpty() && left >= 2) {
        const int room = std::max(1, (left - 1) / 2);
        lines.append(u"Needs you:"_s);
        if (attention.size() <= room) {
            lines.append(attention);
        } else {
            lines.append(attention.first(room - 1));
            lines.append(u"  and "_s + QString::number(attention.size() - room + 1) + u" more"_s);
        }
    }
    const int eventRoom = maxLines - int(lines.size()) - 1;
    if (eventRoom >= 1 && !recentEvents.isEmpty()) {
        lines.append(u"Last events:"_s);
        const QStringList shown = recentEvents.last(std::min(qsizetype(eventRoom), recentEvents.size()));
        for (const QString &event : shown)
            lines.append(u"  "_s + event);
    }
    if (lines.size() > maxLines)
        lines.resize(maxLines);
    for (QString &line : lines)
        line.truncate(maxWidth);
    return lines;
}

int StatusRows(const QStringList &lines, int columns)
{
    const qsizetype width = std::max(1, columns);
    int rows = 0;
    for (const QString &line : lines)
        rows += int(std::max<qsizetype>(1, (line.size() + width - 1) / width));
    return rows;
}

QByteArray RedrawnStatus(const QStringList &lines, int previousRows)
{
    QByteArray text;
    // Up to the first row of the old status, then each line written over the old one
    // and cleared to its end. The screen is never cleared from its top row: a
    // terminal multiplexer keeps a copy of a screen cleared so in its scrollback.
    if (previousRows > 0)
        text += "\x1b[" + QByteArray::number(previousRows) + "A";
    text += '\r';
    for (const QString &line : lines)
        text += line.toUtf8() + "\x1b[K\n";
    // The rows of the old status no longer used are cleared, and the cursor goes
    // back to the first of them, where the next redraw or the next output starts.
    const qsizetype unused = previousRows - lines.size();
    if (unused > 0) {
        for (qsizetype row = 0; row < unused; ++row)
            text += "\x1b[K\n";
        text += "\x1b[" + QByteArray::number(unused) + "A";
    }
    return text;
}

} // namespace Ranvo::Cli
