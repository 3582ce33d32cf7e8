#include "userinput.h"

#include <QHostAddress>
#include <QList>

#include <algorithm>

namespace Ranvo::Cli {

namespace {

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool isDecimalOctet(QStringView part)
{
    if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0'))
        return false;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return part.toUInt() <= 255;
}

} // namespace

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

std::optional<Ipv4Octets> ParseIpv4(QStringView text)
{
    const QList<QStringView> parts = text.split(u'.');
    if (parts.size() != 4 || !std::all_of(parts.begin(), parts.end(), isDecimalOctet))
        return std::nullopt;

    // The dotted form is checked above; QHostAddress has the final word on what an
    // IPv4 address is, and gives the octets.
    QHostAddress address;
    if (!address.setAddress(text.toString()) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    const quint32 value = address.toIPv4Address();
    return Ipv4Octets{quint8(value >> 24), quint8(value >> 16), quint8(value >> 8), quint8(value)};
}

} // namespace Ranvo::Cli
