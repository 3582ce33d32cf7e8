// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "setupplan.h"

#include "outputtext.h"
#include "protocol/devicerow.h"
#include "userinput.h"

#include <QHash>

#include <optional>

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

constexpr QChar ByteOrderMark(0xFEFF);
constexpr int HighestLastOctet = 254;

QString quoted(QStringView text)
{
    return u'"' + PrintableText(text) + u'"';
}

quint64 macKey(const MacAddress &mac)
{
    quint64 key = 0;
    for (const quint8 byte : mac)
        key = (key << 8) | byte;
    return key;
}

// Collects the entries of a plan, with the checks that need the whole plan: where a
// MAC or an address was first given, and which are this computer's own.
class PlanChecker
{
public:
    explicit PlanChecker(const LocalNetworks &local)
        : m_local(local)
    {
    }

    // `where` prefixes the messages ("plan.csv:3", "MAC 3"); `firstAs` names the
    // place for a later duplicate ("on line 3", "as MAC 3"). Each returns whether
    // the value may stay in the plan.
    bool checkMac(const MacAddress &mac, const QString &where, const QString &firstAs)
    {
        if (const auto first = m_macs.constFind(macKey(mac)); first != m_macs.cend()) {
            fail(where, u"duplicate MAC "_s + MacText(mac) + u" (first "_s + *first + u')');
            return false;
        }
        m_macs.insert(macKey(mac), firstAs);
        return true;
    }

    bool checkAddress(const Ipv4Octets &address, const QString &where, const QString &firstAs)
    {
        if (const AddressRefusal refusal = DeviceAddressRefusal(address, m_local); refusal != AddressRefusal::None) {
            fail(where, UnassignableAddressMessage(AddressText(address), refusal));
            return false;
        }
        if (const auto first = m_addresses.constFind(PackedAddress(address)); first != m_addresses.cend()) {
            fail(where, u"duplicate address "_s + AddressText(address) + u" (first "_s + *first + u')');
            return false;
        }
        m_addresses.insert(PackedAddress(address), firstAs);
        return true;
    }

    void add(const PlanEntry &entry) { m_plan.entries.append(entry); }

    void fail(const QString &where, const QString &message) { m_plan.errors.append(where + u": "_s + message); }

    SetupPlan take()
    {
        if (!m_plan.errors.isEmpty())
            m_plan.entries.clear();
        return std::move(m_plan);
    }

private:
    const LocalNetworks &m_local;
    QHash<quint64, QString> m_macs;
    QHash<quint32, QString> m_addresses;
    SetupPlan m_plan;
};

// A field as a spreadsheet may write it: blanks around it, or in double quotes.
QStringView planField(QStringView field)
{
    field = field.trimmed();
    if (field.size() >= 2 && field.front() == u'"' && field.back() == u'"')
        field = field.sliced(1, field.size() - 2).trimmed();
    return field;
}

// Lines as any spreadsheet or editor ends them: LF, CRLF or a lone CR.
QList<QStringView> planLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r')
            continue;
        lines.append(text.sliced(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.sliced(start));
    return lines;
}

bool isHeader(QStringView mac, QStringView address)
{
    return mac.compare(u"mac", Qt::CaseInsensitive) == 0 && address.compare(u"address", Qt::CaseInsensitive) == 0;
}

} // namespace

SetupPlan ParsePlan(QStringView text, const QString &fileName, const LocalNetworks &local)
{
    if (text.startsWith(ByteOrderMark))
        text = text.sliced(1);

    const QString printableFileName = PrintableText(fileName);
    PlanChecker checker(local);
    bool headerAllowed = true;
    bool anyDevice = false;
    qsizetype lineNumber = 0;
    for (QStringView line : planLines(text)) {
        ++lineNumber;
        if (const qsizetype comment = line.indexOf(u'#'); comment >= 0)
            line.truncate(comment);
        if (line.trimmed().isEmpty())
            continue;

        const QString where = printableFileName + u':' + QString::number(lineNumber);
        const QList<QStringView> fields = line.split(u',');
        if (fields.size() != 2) {
            checker.fail(where, u"expected \"mac,address\", not "_s + quoted(line.trimmed()));
            headerAllowed = false;
            anyDevice = true;
            continue;
        }
        const QStringView macText = planField(fields[0]);
        const QStringView addressText = planField(fields[1]);
        if (std::exchange(headerAllowed, false) && isHeader(macText, addressText))
            continue;
        anyDevice = true;

        const QString firstAs = u"on line "_s + QString::number(lineNumber);
        const std::optional<MacAddress> mac = ParseMac(macText);
        bool ok = mac && checker.checkMac(*mac, where, firstAs);
        if (!mac)
            checker.fail(where, InvalidMacMessage(macText));
        const std::optional<Ipv4Octets> address = ParseIpv4(addressText);
        if (!address)
            checker.fail(where, InvalidAddressMessage(addressText));
        ok = address && checker.checkAddress(*address, where, firstAs) && ok;
        if (ok)
            checker.add({*mac, *address});
    }
    if (!anyDevice)
        checker.fail(printableFileName, u"the plan names no device"_s);
    return checker.take();
}

std::optional<QString> DecodePlan(const QByteArray &bytes, const QString &fileName, QString *error)
{
    // With a byte order mark, or without one: a plan starts with a character of
    // ASCII, which UTF-16 writes with a zero byte beside it.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")
                       || (bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0'));
    if (utf16) {
        *error = PrintableText(fileName) + u" is UTF-16; save it as UTF-8 CSV"_s;
        return std::nullopt;
    }
    return QString::fromUtf8(bytes);
}

SetupPlan SequentialPlan(QStringView firstAddress, const QStringList &macs, const LocalNetworks &local)
{
    PlanChecker checker(local);
    const QString firstOption = u"--first"_s;
    std::optional<Ipv4Octets> first = ParseIpv4(firstAddress);
    if (!first) {
        checker.fail(firstOption, InvalidAddressMessage(firstAddress));
    } else if (const AddressRefusal refusal = DeviceAddressRefusal(*first, local); refusal != AddressRefusal::None) {
        checker.fail(firstOption, UnassignableAddressMessage(firstAddress, refusal));
        first.reset();
    }

    const qsizetype room = first ? HighestLastOctet - (*first)[3] + 1 : 0;
    if (first && macs.size() > room) {
        Ipv4Octets highest = *first;
        highest[3] = HighestLastOctet;
        const qsizetype shown = std::max<qsizetype>(room, 0);
        checker.fail(firstOption, AddressText(*first) + u" leaves room for "_s + QString::number(shown)
                                      + (shown == 1 ? u" device up to "_s : u" devices up to "_s) + AddressText(highest)
                                      + u", not "_s + QString::number(macs.size()));
    }

    for (qsizetype i = 0; i < macs.size(); ++i) {
        const QString where = u"MAC "_s + QString::number(i + 1);
        const QString firstAs = u"as MAC "_s + QString::number(i + 1);
        const std::optional<MacAddress> mac = ParseMac(macs[i]);
        if (!mac) {
            checker.fail(where, InvalidMacMessage(macs[i]));
            continue;
        }
        bool ok = checker.checkMac(*mac, where, firstAs);
        if (!first || i >= room)
            continue;
        Ipv4Octets address = *first;
        address[3] = quint8(address[3] + i);
        ok = checker.checkAddress(address, where, firstAs) && ok;
        if (ok)
            checker.add({*mac, address});
    }
    return checker.take();
}

} // namespace Ranvo::Cli
