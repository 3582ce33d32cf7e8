// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QString>
#include <QStringView>

// A device chooses its own name, and anything else it sends is its own too. Every
// text of that kind reaches a person through PrintableText, in the companion's
// output and in the window's list, tooltips, labels and accessible texts alike: a
// raw ESC or C1 control would drive a terminal, a line break would cut a cell, and
// a box or nothing at all would hide what the device really sent.
namespace Ranvo {

// Every C0 control (U+0000 to U+001F), DEL (U+007F) and C1 control (U+0080 to
// U+009F) becomes \xHH with two lower-case hex digits, e.g. ESC is \x1b. Characters
// that cannot be seen become \uHHHH (or \UHHHHHHHH beyond U+FFFF): format
// characters such as the zero-width space U+200B, the byte order mark U+FEFF and
// the direction marks, the line and paragraph separators U+2028 and U+2029, and
// every blank but the plain space, such as the no-break space U+00A0. A text pasted
// from a web page then shows what keeps it from being read. Every other character
// is kept, a lone surrogate escaped too. A printable text comes back unchanged.
QString PrintableText(QStringView text);

} // namespace Ranvo
