// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "fieldparsing.h"

#include "protocol/ipv4.h"

namespace Ranvo::Simulator {

namespace {

bool isHex(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

} // namespace

bool IsDecimal(QStringView text, qsizetype maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

std::optional<Ipv4Octets> ParseDottedQuad(QStringView text)
{
    return ParseIpv4(text, OctetForm::ZeroPadded);
}

std::optional<quint16> ParsePort(QStringView text)
{
    if (!IsDecimal(text, 5) || text.toUInt() > 0xFFFF)
        return std::nullopt;
    return quint16(text.toUInt());
}

std::optional<QByteArray> ParseHex(QStringView text)
{
    if (text.size() % 2 != 0 || !isHex(text))
        return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

std::optional<Endpoint> ParseEndpoint(QStringView text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const std::optional<Ipv4Octets> octets = ParseDottedQuad(text.first(colon));
    const std::optional<quint16> port = ParsePort(text.sliced(colon + 1));
    if (!octets || !port || *port == 0)
        return std::nullopt;
    return Endpoint{QHostAddress(PackedAddress(*octets)), *port};
}

} // namespace Ranvo::Simulator
