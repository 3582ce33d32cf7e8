// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/input/setupplan.h"

#include "cli/input/userinput.h"
#include "cli/output/outputtext.h"
#include "protocol/addressmarks.h"
#include "protocol/devicerow.h"

#include <QHash>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

constexpr QChar ByteOrderMark(0xFEFF);
constexpr int HighestLastOctet = 254;
// Faults printed for one plan: the first screenful says what is wrong, and a file
// that is no plan at all (a megabyte of anything) does not flood the terminal.
constexpr qsizetype MaxPrintedFaults = 20;
// A fault that belongs to no line or MAC of its own.
constexpr qsizetype WholePlan = -1;

QString quoted(QStringView text)
{
    return u'"' + PrintableText(text) + u'"';
}

// Collects the entries of a plan, with the checks that need the whole plan: where a
// MAC or an address was first given, and which are this computer's own.
class PlanChecker
{
public:
    // `more` ends the message that counts the faults beyond those printed: "lines
    // are wrong"; `morePrefix` starts it.
    PlanChecker(const LocalNetworks &local, QString morePrefix, QString more)
        : m_local(local)
        , m_morePrefix(std::move(morePrefix))
        , m_more(std::move(more))
    {
    }

    // The line (or MAC) the next faults belong to, by its number.
    void at(qsizetype item) { m_item = item; }

    // `where` prefixes the messages ("plan.csv:3", "MAC 3"); `firstAs` names the
    // place for a later duplicate ("on line 3", "as MAC 3"). Each returns whether
    // the value may stay in the plan.
    bool checkMac(const MacAddress &mac, const QString &where, const QString &firstAs)
    {
        if (const MacRefusal refusal = DeviceMacRefusal(mac); refusal != MacRefusal::None) {
            fail(where, UnusableMacMessage(MacText(mac), refusal));
            return false;
        }
        if (const auto first = m_macs.constFind(PackedMac(mac)); first != m_macs.cend()) {
            fail(where, u"duplicate MAC "_s + MacText(mac) + u" (first "_s + *first + u')');
            return false;
        }
        m_macs.insert(PackedMac(mac), firstAs);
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

    // Beyond the first MaxPrintedFaults, faults are counted by the lines they are on.
    void fail(const QString &where, const QString &message)
    {
        if (m_printed < MaxPrintedFaults || m_item == WholePlan) {
            ++m_printed;
            m_plan.errors.append(where + u": "_s + message);
        } else if (m_item != m_lastUnprinted) {
            m_lastUnprinted = m_item;
            ++m_unprintedItems;
        }
        m_faulty = true;
    }

    void noteIgnoredColumns(const QString &note) { m_plan.note = note; }

    SetupPlan take()
    {
        if (m_unprintedItems > 0)
            m_plan.errors.append(m_morePrefix + u"… and "_s + QString::number(m_unprintedItems) + u" more "_s + m_more);
        if (m_faulty) {
            m_plan.entries.clear();
            m_plan.note.clear();
        }
        return std::move(m_plan);
    }

private:
    const LocalNetworks &m_local;
    const QString m_morePrefix;
    const QString m_more;
    qsizetype m_item = WholePlan;
    qsizetype m_printed = 0;
    qsizetype m_lastUnprinted = WholePlan;
    qsizetype m_unprintedItems = 0;
    bool m_faulty = false;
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

// A column name as spreadsheets and switch consoles head it, in any case and with
// any blanks, dashes or underscores: "mac", "MAC Address", "mac_address"; "address",
// "IP Address", "IP", "IPv4".
enum class Column { Other, Mac, Address };

Column columnNamed(QStringView name)
{
    QString word;
    for (const QChar c : name) {
        if (c != u' ' && c != u'-' && c != u'_')
            word.append(c);
    }
    for (const auto macName : {"mac"_L1, "macaddress"_L1}) {
        if (EqualsIgnoringAsciiCase(word, macName))
            return Column::Mac;
    }
    for (const auto addressName : {"address"_L1, "ip"_L1, "ipaddress"_L1, "ipv4"_L1, "ipv4address"_L1}) {
        if (EqualsIgnoringAsciiCase(word, addressName))
            return Column::Address;
    }
    return Column::Other;
}

// The separator a plan's first line uses: the one of comma, semicolon (spreadsheets
// where the comma is the decimal point) and tab (a copied range) it holds most
// often; a comma where it holds none.
QChar separatorOf(QStringView line)
{
    QChar separator = u',';
    qsizetype most = line.count(u',');
    for (const QChar candidate : {QChar(u';'), QChar(u'\t')}) {
        if (const qsizetype count = line.count(candidate); count > most) {
            separator = candidate;
            most = count;
        }
    }
    return separator;
}

} // namespace

SetupPlan ParsePlan(QStringView text, const QString &fileName, const LocalNetworks &local)
{
    if (text.startsWith(ByteOrderMark))
        text = text.sliced(1);

    const QString printableFileName = PrintableText(fileName);
    PlanChecker checker(local, printableFileName + u": "_s, u"lines are wrong"_s);
    std::optional<QChar> separator; // from the first line with fields
    qsizetype macColumn = 0;
    qsizetype addressColumn = 1;
    bool anyDevice = false;
    bool otherColumns = false;
    qsizetype lineNumber = 0;
    for (QStringView line : planLines(text)) {
        ++lineNumber;
        if (const qsizetype comment = line.indexOf(u'#'); comment >= 0)
            line.truncate(comment);
        if (line.trimmed().isEmpty())
            continue;

        checker.at(lineNumber);
        const bool firstLine = !separator;
        if (firstLine)
            separator = separatorOf(line);
        const QList<QStringView> fields = line.split(*separator);
        if (firstLine) {
            // A header names the two columns, in any order, among others.
            qsizetype macAt = -1;
            qsizetype addressAt = -1;
            for (qsizetype i = 0; i < fields.size(); ++i) {
                const Column column = columnNamed(planField(fields[i]));
                if (column == Column::Mac && macAt < 0)
                    macAt = i;
                else if (column == Column::Address && addressAt < 0)
                    addressAt = i;
            }
            if (macAt >= 0 && addressAt >= 0) {
                macColumn = macAt;
                addressColumn = addressAt;
                for (qsizetype i = 0; i < fields.size() && !otherColumns; ++i)
                    otherColumns = i != macAt && i != addressAt && !planField(fields[i]).isEmpty();
                continue;
            }
        }
        anyDevice = true;

        const QString where = printableFileName + u':' + QString::number(lineNumber);
        if (fields.size() <= std::max(macColumn, addressColumn)) {
            checker.fail(where, u"expected \"mac"_s + PrintableText(QStringView(&*separator, 1)) + u"address\", not "_s
                                    + quoted(line.trimmed()));
            continue;
        }
        for (qsizetype i = 0; i < fields.size() && !otherColumns; ++i)
            otherColumns = i != macColumn && i != addressColumn && !planField(fields[i]).isEmpty();
        const QStringView macText = planField(fields[macColumn]);
        const QStringView addressText = planField(fields[addressColumn]);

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
    checker.at(WholePlan);
    if (!anyDevice)
        checker.fail(printableFileName, u"the plan names no device"_s);
    if (otherColumns)
        checker.noteIgnoredColumns(printableFileName
                                   + u": only the MAC and address columns are read; the others are ignored"_s);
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
    PlanChecker checker(local, {}, u"MACs are wrong"_s);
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
        checker.at(i);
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
