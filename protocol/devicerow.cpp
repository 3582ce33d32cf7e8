#include "devicerow.h"

#include <algorithm>

namespace Ranvo {

QString AddressText(const Ipv4Octets &address)
{
    return QString::number(address[0]) + u'.' + QString::number(address[1]) + u'.'
        + QString::number(address[2]) + u'.' + QString::number(address[3]);
}

QString MacText(const MacAddress &mac)
{
    QString text;
    text.reserve(17);
    for (quint8 byte : mac) {
        if (!text.isEmpty())
            text += u':';
        text += QString::number(byte, 16).rightJustified(2, u'0').toUpper();
    }
    return text;
}

DeviceRow DeviceRowFromAnnouncement(const DeviceAnnouncement &announcement)
{
    return {announcement.name,
            AddressText(announcement.address) + u':' + QString::number(announcement.port),
            MacText(announcement.mac)};
}

MacAddress MacFromText(QStringView text)
{
    const auto isHexDigit = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    };

    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const qsizetype position = 3 * qsizetype(i);
        if (position >= text.size())
            break;
        // One or two hex digits and nothing else: signs, prefixes and blanks are
        // not part of a MAC pair and make the byte 0.
        const QStringView pair = text.sliced(position, std::min<qsizetype>(2, text.size() - position));
        if (std::all_of(pair.begin(), pair.end(), isHexDigit))
            mac[i] = quint8(pair.toUInt(nullptr, 16));
    }
    return mac;
}

} // namespace Ranvo
