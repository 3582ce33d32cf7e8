// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "printabletext.h"

namespace Ranvo {

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

bool isControl(char32_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

bool isInvisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Separator_Space:
        return c != u' ';
    default:
        return false;
    }
}

void appendHex(QString &out, char32_t value, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.append(QLatin1Char(HexDigits[(value >> shift) & 0x0F]));
}

} // namespace

QString PrintableText(QStringView text)
{
    QString printable;
    printable.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        if (isControl(c)) {
            printable.append(u"\\x");
            appendHex(printable, c, 2);
        } else if (isInvisible(c)) {
            printable.append(c > 0xFFFF ? u"\\U" : u"\\u");
            appendHex(printable, c, c > 0xFFFF ? 8 : 4);
        } else {
            printable.append(text.sliced(i, units));
        }
        i += units - 1;
    }
    return printable;
}

} // namespace Ranvo
