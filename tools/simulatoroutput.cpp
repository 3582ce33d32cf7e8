// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "simulatoroutput.h"

namespace Ranvo::Simulator {

QByteArray PlainText(QStringView text)
{
    QByteArray plain;
    plain.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\') {
            plain += "\\\\";
        } else if (u >= 0x20 && u < 0x7F) {
            plain += char(u);
        } else if (u <= 0xFF) {
            plain += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        } else {
            plain += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
        }
    }
    return plain;
}

void PrintLine(std::FILE *stream, QByteArrayView line)
{
    std::fwrite(line.data(), 1, size_t(line.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void PrintError(const QString &message)
{
    PrintLine(stderr, QByteArray("ranvo-device-simulator: " + PlainText(message)));
}

} // namespace Ranvo::Simulator
