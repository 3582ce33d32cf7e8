// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Any datagram at all, through the path that a received datagram takes in the main
// window: told apart by its length, an announcement decoded into the texts of a list
// row and appended to the device list, an acknowledgement recognised. No socket and
// no window: the same functions the window calls, with the rules it relies on
// checked after each step, down to what the list hands its views: tooltips that
// show the texts as written, and address marks that agree with the list.
//
// Each input starts from an empty list, so that an input that fails does so again
// on its own. An input longer than an announcement is first cut into announcements,
// each listed in turn, so that one input can hold devices that share an address or a
// MAC; then the whole input is taken as one datagram.

#include "console/devicegridmodel.h"
#include "protocol/devicedatagrams.h"
#include "protocol/devicerow.h"
#include "protocol/localnetworks.h"
#include "protocol/printabletext.h"

#include "fuzzcheck.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace Ranvo;
using namespace Qt::StringLiterals;

namespace {

// This computer, as the list is told of it: 10.1.2.3 in 10.0.0.0/8, and loopback.
constexpr Ipv4Octets OwnAddress{10, 1, 2, 3};
constexpr Ipv4Octets Loopback{127, 0, 0, 1};

LocalNetworks ownNetworks()
{
    return LocalNetworks({{PackedAddress(OwnAddress), 0xFF000000, false}, {PackedAddress(Loopback), 0xFF000000, true}});
}

// "192.168.1.20:80" must read back as the address and port it was made from.
void checkLocation(QStringView location, const DeviceAnnouncement &announcement)
{
    const qsizetype colon = location.lastIndexOf(u':');
    check(colon > 0);
    bool portOk = false;
    check(location.sliced(colon + 1).toUInt(&portOk) == announcement.port && portOk);
    const QList<QStringView> octets = location.first(colon).split(u'.');
    check(octets.size() == 4);
    for (std::size_t i = 0; i < announcement.address.size(); ++i) {
        const QStringView octet = octets[qsizetype(i)];
        bool octetOk = false;
        check(octet.size() >= 1 && octet.size() <= 3 && octet.toUInt(&octetOk) == announcement.address[i] && octetOk);
    }
}

// A tooltip is the text as rich text that holds no tag of the text's own: one or
// more blocks, each of them escaped text.
void checkToolTip(const QVariant &toolTip, const QString &text)
{
    if (text.isEmpty()) {
        check(!toolTip.isValid());
        return;
    }
    QString rich = toolTip.toString();
    QStringList blocks;
    const QString closing = u"</div>"_s;
    while (!rich.isEmpty()) {
        const qsizetype opened = rich.indexOf(u'>') + 1;
        const qsizetype closed = rich.indexOf(closing);
        const QString opening = rich.first(opened);
        check(opening == u"<div style=\"white-space:pre\">" || opening == u"<div style=\"white-space:pre-wrap\">");
        check(closed >= opened);
        QString body = rich.sliced(opened, closed - opened);
        check(!body.contains(u'<') && !body.contains(u'>'));
        blocks << body.replace(u"&lt;"_s, u"<"_s)
                      .replace(u"&gt;"_s, u">"_s)
                      .replace(u"&quot;"_s, u"\""_s)
                      .replace(u"&amp;"_s, u"&"_s);
        rich.remove(0, closed + closing.size());
    }
    check(blocks.join(u'\n') == text);
}

// What the views are handed for a listed row, and its address marks against a
// count made the slow way.
void checkRowRoles(const DeviceGridModel &grid, int row, const DeviceAnnouncement &announcement)
{
    for (const auto column :
         {DeviceGridModel::NameColumn, DeviceGridModel::LocationColumn, DeviceGridModel::MacColumn}) {
        const QModelIndex index = grid.index(row, column);
        // A person is shown the text made printable: no control character of the
        // device's reaches a cell, a tooltip or an assistive tool.
        const QString text = PrintableText(grid.text(row, column));
        check(std::none_of(text.begin(), text.end(),
                           [](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); }));
        check(index.data(Qt::DisplayRole).toString() == text);
        // A device that sent no name is read as "no name", never as nothing.
        const bool unnamed = column == DeviceGridModel::NameColumn && text.isEmpty();
        check(index.data(Qt::AccessibleTextRole).toString() == (unnamed ? u"no name"_s : text));
        const QStringList notes = column == DeviceGridModel::LocationColumn ? grid.addressNotes(row) : QStringList();
        checkToolTip(index.data(Qt::ToolTipRole), notes.isEmpty() ? text : text + u'\n' + notes.join(u'\n'));
    }

    // Shared is another device, another MAC, at the same address: a device heard
    // twice shares nothing with itself. Its MAC is shared when it is heard from
    // another address too.
    int sameAddress = 0;
    bool anotherMac = false;
    bool anotherAddress = false;
    for (int other = 0; other < grid.rows(); ++other) {
        const std::optional<Ipv4Octets> address =
            AddressFromLocation(grid.text(other, DeviceGridModel::LocationColumn));
        const MacAddress mac = MacFromText(grid.text(other, DeviceGridModel::MacColumn));
        check(address.has_value());
        anotherAddress = anotherAddress || (mac == announcement.mac && address != announcement.address);
        if (address != announcement.address)
            continue;
        ++sameAddress;
        anotherMac = anotherMac || mac != announcement.mac;
    }
    const DeviceGridModel::AddressMarks marks = grid.addressMarks(row);
    check(sameAddress >= 1);
    check(marks.testFlag(DeviceGridModel::AddressMark::SharedWithDevice) == anotherMac);
    check(marks.testFlag(DeviceGridModel::AddressMark::SharedMac) == anotherAddress);
    check(marks.testFlag(DeviceGridModel::AddressMark::OwnAddress)
          == (announcement.address == OwnAddress || announcement.address == Loopback));
    // 10.0.0.0/8 is this computer's network; its network and broadcast addresses are
    // no device's.
    const bool edge =
        announcement.address == Ipv4Octets{10, 0, 0, 0} || announcement.address == Ipv4Octets{10, 255, 255, 255};
    check(marks.testFlag(DeviceGridModel::AddressMark::Unreachable) == (announcement.address[0] != 10 || edge));
    check(grid.addressNotes(row).isEmpty() == (marks.toInt() == 0));
}

void listAnnouncement(DeviceGridModel &grid, const DeviceAnnouncement &announcement, QByteArrayView datagram)
{
    // The name is the field up to its first NUL, byte for byte as Latin-1.
    QByteArrayView nameField = datagram.sliced(1, NameFieldSize);
    if (const qsizetype nul = nameField.indexOf('\0'); nul >= 0)
        nameField.truncate(nul);
    check(announcement.name == QString::fromLatin1(nameField));

    const DeviceRow row = DeviceRowFromAnnouncement(announcement);
    check(row.name == announcement.name);
    check(row.mac.size() == 17);
    check(MacFromText(row.mac) == announcement.mac);
    checkLocation(row.location, announcement);

    // Appended as the window appends a device; the views hear of it in the next
    // batch, here at once.
    const int last = grid.rows();
    grid.setRowCount(last + 1);
    grid.setRow(last, announcement);
    check(grid.rows() == last + 1);
    check(grid.text(last, DeviceGridModel::NameColumn) == row.name);
    check(grid.text(last, DeviceGridModel::LocationColumn) == row.location);
    check(grid.text(last, DeviceGridModel::MacColumn) == row.mac);
    grid.publishRows();
    check(grid.rowCount() == grid.rows());
    check(grid.index(last, DeviceGridModel::MacColumn).data().toString() == row.mac);
    checkRowRoles(grid, last, announcement);
}

// The grid batches with a timer, which needs an application object to run on.
QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz_datagram";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    [[maybe_unused]] static QCoreApplication &app = application();
    DeviceGridModel grid;
    grid.setLocalNetworks(ownNetworks());
    const QByteArrayView datagram(reinterpret_cast<const char *>(data), qsizetype(size));

    if (datagram.size() > AnnouncementSize) {
        QList<DeviceAnnouncement> listed;
        for (qsizetype start = 0; start + AnnouncementSize <= datagram.size(); start += AnnouncementSize) {
            const QByteArrayView slice = datagram.sliced(start, AnnouncementSize);
            listed.append(*ParseAnnouncement(slice));
            listAnnouncement(grid, listed.constLast(), slice);
        }
        // A row's marks change as later rows share its address or MAC.
        for (int row = 0; row < listed.size(); ++row)
            checkRowRoles(grid, row, listed[row]);
    }

    // In the window's order: an announcement is tried first, then an acknowledgement.
    const std::optional<DeviceAnnouncement> announcement = ParseAnnouncement(datagram);
    check(announcement.has_value() == (datagram.size() == AnnouncementSize));
    if (announcement)
        listAnnouncement(grid, *announcement, datagram);

    const Acknowledgement acknowledgement = RecognizeAcknowledgement(datagram);
    switch (acknowledgement) {
    case Acknowledgement::FactoryDefaults:
        check(datagram == QByteArrayView("FACT"));
        break;
    case Acknowledgement::SetAddress:
        check(datagram == QByteArrayView("IP  "));
        break;
    case Acknowledgement::None:
        check(datagram != QByteArrayView("FACT") && datagram != QByteArrayView("IP  "));
        break;
    }

    // Commands read a MAC back from whatever text the selected row holds, an empty
    // row included. Whatever it yields must survive being written and read again.
    const MacAddress mac = MacFromText(QString::fromLatin1(datagram));
    check(MacFromText(MacText(mac)) == mac);
    return 0;
}
