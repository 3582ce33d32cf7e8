// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "ipv4.h"

namespace Ranvo {

namespace {

constexpr int MaxOctetDigits = 3;
constexpr uint MaxOctet = 255;

} // namespace

std::optional<Ipv4Octets> ReadIpv4(QStringView text, qsizetype &position, OctetForm form)
{
    // By hand and without allocating: the list reads the address of every row it
    // takes in, thousands a second in a burst.
    Ipv4Octets address;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0) {
            if (position >= text.size() || text[position] != u'.')
                return std::nullopt;
            ++position;
        }
        const qsizetype start = position;
        uint value = 0;
        while (position < text.size() && position - start < MaxOctetDigits) {
            const char16_t c = text[position].unicode();
            if (c < u'0' || c > u'9')
                break;
            value = value * 10 + uint(c - u'0');
            ++position;
        }
        const qsizetype digits = position - start;
        if (digits == 0)
            return std::nullopt;
        // A fourth digit is no part of an octet, whatever the form.
        if (position < text.size() && text[position].unicode() >= u'0' && text[position].unicode() <= u'9')
            return std::nullopt;
        if (form == OctetForm::Plain && digits > 1 && text[start] == u'0')
            return std::nullopt;
        if (value > MaxOctet) {
            if (form != OctetForm::Capped)
                return std::nullopt;
            value = MaxOctet;
        }
        address[i] = quint8(value);
    }
    return address;
}

std::optional<Ipv4Octets> ParseIpv4(QStringView text, OctetForm form)
{
    qsizetype position = 0;
    const std::optional<Ipv4Octets> address = ReadIpv4(text, position, form);
    if (!address || position != text.size())
        return std::nullopt;
    return address;
}

} // namespace Ranvo
