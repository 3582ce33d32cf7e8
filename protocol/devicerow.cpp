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
    // Where the twelve digits stand, by the form's length: pairs with a separator
    // after each, groups of four with a dot after each, or all in a row.
    constexpr qsizetype PairsSize = 6 * 2 + 5;
    constexpr qsizetype GroupsSize = 3 * 4 + 2;
    constexpr qsizetype BareSize = 12;
    qsizetype digitsPerGroup = 0;
    QChar separator;
    switch (text.size()) {
    case PairsSize:
        digitsPerGroup = 2;
        separator = text[2];
        if (separator != u':' && separator != u'-')
            return std::nullopt;
        break;
    case GroupsSize:
        digitsPerGroup = 4;
        separator = u'.';
        break;
    case BareSize:
        digitsPerGroup = BareSize;
        break;
    default:
        return std::nullopt;
    }

    MacAddress mac{};
    qsizetype digit = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A separator after every group but the last, and only there.
        if ((i + 1) % (digitsPerGroup + 1) == 0) {
            if (text[i] != separator)
                return std::nullopt;
            continue;
        }
        const int value = hexDigitValue(text[i]);
        if (value < 0)
            return std::nullopt;
        quint8 &byte = mac[std::size_t(digit / 2)];
        byte = quint8((byte << 4) | value);
        ++digit;
    }
    return mac;
}

MacRefusal DeviceMacRefusal(const MacAddress &mac)
{
    constexpr quint8 GroupBit = 0x01;
    if (std::all_of(mac.begin(), mac.end(), [](quint8 byte) { return byte == 0; }))
        return MacRefusal::AllZero;
    if (std::all_of(mac.begin(), mac.end(), [](quint8 byte) { return byte == 0xFF; }))
        return MacRefusal::Broadcast;
    if (mac[0] & GroupBit)
        return MacRefusal::Group;
    return MacRefusal::None;
}

QString MacRefusalReason(MacRefusal refusal)
{
    switch (refusal) {
    case MacRefusal::None:
        break;
    case MacRefusal::AllZero:
        return QStringLiteral("no device has the all-zero MAC");
    case MacRefusal::Broadcast:
        return QStringLiteral("it is the broadcast MAC, which every device takes");
    case MacRefusal::Group:
        return QStringLiteral(
            "its group bit is set (the lowest bit of the first byte), so it names a group of devices");
    }
    return {};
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
