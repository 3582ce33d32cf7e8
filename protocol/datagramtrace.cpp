// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "datagramtrace.h"

namespace Ranvo {

// Debug is off by default: a trace is for a support case, not for every run.
Q_LOGGING_CATEGORY(lcDatagram, "ranvo.datagram", QtInfoMsg)

QByteArray TraceText(QStringView text)
{
    constexpr char HexDigits[] = "0123456789abcdef";
    const QByteArray bytes = text.toUtf8();
    QByteArray traced;
    traced.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = quint8(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            traced.append(c);
            continue;
        }
        traced.append("\\x");
        traced.append(HexDigits[byte >> 4]);
        traced.append(HexDigits[byte & 0x0F]);
    }
    return traced;
}

} // namespace Ranvo
