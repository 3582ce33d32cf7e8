// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "devicerow.h"

#include "ipv4.h"

#include <algorithm>

namespace Ranvo {

namespace {

// Rows are formatted for every answer of a burst, thousands a second, so each text
// is written into a buffer on the stack and becomes one string, with no temporary
// strings pieced together.
constexpr qsizetype MaxLocationLength = 21; // "255.255.255.255:65535"

// The value of a hex digit, or -1 for any other character. By hand rather than
// through QStringView::toUInt(): rows are read back this way for every device of a
// shared address in a burst.
int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isHexDigit(QChar c)
{
    return hexDigitValue(c) >= 0;
}

char16_t *writeDecimal(char16_t *out, uint value)
{
    char16_t digits[5];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char16_t *writeAddress(char16_t *out, const Ipv4Octets &address)
{
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0)
            *out++ = u'.';
        out = writeDecimal(out, address[i]);
    }
    return out;
}

QString fromBuffer(const char16_t *begin, const char16_t *end)
{
    return QString(reinterpret_cast<const QChar *>(begin), end - begin);
}

} // namespace

QString AddressText(const Ipv4Octets &address)
{
    char16_t buffer[MaxLocationLength];
    return fromBuffer(buffer, writeAddress(buffer, address));
}

QString MacText(const MacAddress &mac)
{
    static constexpr char16_t hexDigits[] = u"0123456789ABCDEF";
    char16_t buffer[17];
    char16_t *out = buffer;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i > 0)
            *out++ = u':';
        *out++ = hexDigits[mac[i] >> 4];
        *out++ = hexDigits[mac[i] & 0x0F];
    }
    return fromBuffer(buffer, out);
}

DeviceRow DeviceRowFromAnnouncement(const DeviceAnnouncement &announcement)
{
    char16_t buffer[MaxLocationLength];
    char16_t *out = writeAddress(buffer, announcement.address);
    *out++ = u':';
    out = writeDecimal(out, announcement.port);
    return {announcement.name, fromBuffer(buffer, out), MacText(announcement.mac)};
}

MacAddress MacFromText(QStringView text)
{
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const qsizetype position = 3 * qsizetype(i);
        if (position >= text.size())
            break;
        // One or two hex digits and nothing else: signs, prefixes and blanks are
        // not part of a MAC pair and make the byte 0.
        const QStringView pair = text.sliced(position, std::min<qsizetype>(2, text.size() - position));
        int value = 0;
        for (const QChar c : pair) {
            const int digit = hexDigitValue(c);
            if (digit < 0) {
                value = -1;
                break;
            }
            value = 16 * value + digit;
        }
        if (value >= 0)
            mac[i] = quint8(value);
    }
    return mac;
}

std::optional<MacAddress> ParseMac(QStringView text)
{
    constexpr qsizetype MacTextSize = 6 * 2 + 5;
    if (text.size() != MacTextSize)
        return std::nullopt;
    const QChar separator = text[2];
    if (separator != u':' && separator != u'-')
        return std::nullopt;

    MacAddress mac;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const qsizetype position = 3 * qsizetype(i);
        if (!isHexDigit(text[position]) || !isHexDigit(text[position + 1]))
            return std::nullopt;
        if (position + 2 < text.size() && text[position + 2] != separator)
            return std::nullopt;
        mac[i] = quint8(text.sliced(position, 2).toUInt(nullptr, 16));
    }
    return mac;
}

std::optional<Ipv4Octets> AddressFromLocation(QStringView location)
{
    // Four octets as writeAddress writes them, then a colon and one to five digits
    // of port.
    qsizetype position = 0;
    const std::optional<Ipv4Octets> address = ReadIpv4(location, position, OctetForm::ZeroPadded);
    if (!address || position >= location.size() || location[position] != u':')
        return std::nullopt;
    const QStringView port = location.sliced(position + 1);
    if (port.isEmpty() || port.size() > 5)
        return std::nullopt;
    uint value = 0;
    for (const QChar c : port) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + uint(c.unicode() - u'0');
    }
    if (value > 65535)
        return std::nullopt;
    return address;
}

} // namespace Ranvo
