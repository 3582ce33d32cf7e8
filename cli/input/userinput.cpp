// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/input/userinput.h"

#include "cli/output/outputtext.h"
#include "protocol/ipv4.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

// More digits than any accepted number has, whatever its leading zeros.
constexpr qsizetype MaxNumberDigits = 18;

QString quoted(QStringView text)
{
    return u'"' + PrintableText(text) + u'"';
}

} // namespace

std::optional<Ipv4Octets> ParseIpv4(QStringView text)
{
    return Ranvo::ParseIpv4(text, OctetForm::Plain);
}

std::optional<qint64> ParseNumber(QStringView text, qint64 minimum, qint64 maximum)
{
    if (text.isEmpty() || text.size() > MaxNumberDigits)
        return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const qint64 value = text.toLongLong();
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

QString InvalidMacMessage(QStringView text)
{
    return u"invalid MAC address "_s + quoted(text)
           + u": expected six hex pairs separated by ':' or '-', like 00:0A:FF:10:02:9C, "
             u"three groups of four like 000A.FF10.029C, or 12 hex digits"_s;
}

QString UnusableMacMessage(QStringView text, MacRefusal refusal)
{
    return u"MAC address "_s + quoted(text) + u" names no single device: "_s + MacRefusalReason(refusal);
}

bool EqualsIgnoringAsciiCase(QStringView text, QLatin1StringView word)
{
    if (text.size() != word.size())
        return false;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (lower(text[i].unicode()) != lower(char16_t(uchar(word[i].toLatin1()))))
            return false;
    }
    return true;
}

QString InvalidAddressMessage(QStringView text)
{
    return u"invalid IP address "_s + quoted(text)
           + u": expected four numbers from 0 to 255 separated by dots, like 192.168.1.20"_s;
}

QString UnassignableAddressMessage(QStringView text, AddressRefusal refusal)
{
    if (refusal == AddressRefusal::ThisComputer)
        return PrintableText(text) + u" is an address of this computer"_s;
    return u"invalid IP address "_s + quoted(text) + u": no device can use it; "_s + AddressRefusalReason(refusal);
}

} // namespace Ranvo::Cli
