// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Any bytes at all as a plan file, through the companion's parser, read both as
// UTF-8 (as the companion reads a file today) and as UTF-16 code units, lone
// surrogates included; and the same bytes, one value a line, as `assign --first
// FIRST MAC...`. After each parse the rules the companion relies on are checked: a
// plan is either devices to send to or messages, never both; the messages reach a
// terminal without a control character and name the file or option they are about;
// no device or address is in a plan twice, none is this computer's, every address
// is one a device can take; and an accepted plan, written out again, reads back as
// the same plan.

#include "cli/input/setupplan.h"
#include "cli/output/outputtext.h"
#include "protocol/addressmarks.h"
#include "protocol/devicedatagrams.h"
#include "protocol/devicerow.h"
#include "protocol/localnetworks.h"

#include "fuzzcheck.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace Ranvo;
using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

namespace {

// This computer: 192.0.2.1 in 192.0.2.0/24, and loopback.
constexpr Ipv4Octets OwnAddress{192, 0, 2, 1};
constexpr Ipv4Octets Loopback{127, 0, 0, 1};

// A file name with an escape sequence in it: every message names the file, and none
// may carry the sequence to the terminal.
const QString FileName = u"rack\x1b[2J.csv"_s;

// Inputs are bounded by the fuzzer's -max_len; this only keeps a replayed file of
// any size from making the sequential plan slow.
constexpr qsizetype MaxMacs = 512;

const LocalNetworks &ownNetworks()
{
    static const LocalNetworks networks(
        {{PackedAddress(OwnAddress), 0xFFFFFF00, false}, {PackedAddress(Loopback), 0xFF000000, true}});
    return networks;
}

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x1F || (u >= 0x7F && u <= 0x9F);
}

// What holds for any plan, whichever way it was made. Every message starts with
// one of the prefixes.
void checkPlan(const SetupPlan &plan, const QStringList &prefixes)
{
    check(plan.entries.isEmpty() != plan.errors.isEmpty());
    for (const QString &message : plan.errors) {
        check(std::none_of(message.cbegin(), message.cend(), isControl));
        check(std::any_of(prefixes.cbegin(), prefixes.cend(),
                          [&message](const QString &prefix) { return message.startsWith(prefix); }));
    }

    QSet<quint64> macs;
    QSet<quint32> addresses;
    for (const PlanEntry &entry : plan.entries) {
        check(IsAssignableAddress(entry.address));
        check(DeviceMacRefusal(entry.mac) == MacRefusal::None);
        check(!ownNetworks().isOwnAddress(entry.address));
        check(!macs.contains(PackedMac(entry.mac)));
        check(!addresses.contains(PackedAddress(entry.address)));
        macs.insert(PackedMac(entry.mac));
        addresses.insert(PackedAddress(entry.address));
    }
}

void parsePlanFile(QStringView text)
{
    const QString where = PrintableText(FileName);
    const SetupPlan plan = ParsePlan(text, FileName, ownNetworks());
    checkPlan(plan, {where + u':'});
    if (plan.entries.isEmpty())
        return;

    // Written out the plainest way, an accepted plan is the same plan.
    QString written = u"mac,address\n"_s;
    for (const PlanEntry &entry : plan.entries)
        written += MacText(entry.mac) + u',' + AddressText(entry.address) + u'\n';
    const SetupPlan reread = ParsePlan(written, FileName, ownNetworks());
    check(reread.errors.isEmpty());
    check(reread.entries == plan.entries);
}

// The first line as FIRST, every further line as one MAC. The companion asks for
// one MAC at least before it makes a plan.
void parseSequentialPlan(QStringView text)
{
    const QList<QStringView> lines = text.split(u'\n');
    QStringList macs;
    for (qsizetype i = 1; i < lines.size() && macs.size() < MaxMacs; ++i)
        macs.append(lines[i].toString());
    if (macs.isEmpty())
        return;

    const SetupPlan plan = SequentialPlan(lines.front(), macs, ownNetworks());
    checkPlan(plan, {u"--first: "_s, u"MAC "_s, u"… and "_s});
    if (plan.entries.isEmpty())
        return;

    // Accepted: every MAC, in order, on consecutive addresses of one network.
    check(plan.entries.size() == macs.size());
    const Ipv4Octets first = plan.entries.front().address;
    for (qsizetype i = 0; i < plan.entries.size(); ++i) {
        const PlanEntry &entry = plan.entries[i];
        check(ParseMac(macs[i]) == entry.mac);
        check(PackedAddress(entry.address) == PackedAddress(first) + quint32(i));
        check(entry.address[0] == first[0] && entry.address[1] == first[1] && entry.address[2] == first[2]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString utf8 = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    parsePlanFile(utf8);
    parseSequentialPlan(utf8);

    std::u16string utf16(size / 2, u'\0');
    std::memcpy(utf16.data(), data, utf16.size() * sizeof(char16_t));
    parsePlanFile(utf16);
    return 0;
}
