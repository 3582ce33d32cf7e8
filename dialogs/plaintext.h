// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QString>

namespace Ranvo {

// Where a text shown as rich text may be broken to fit: a name or an address reads
// best in one piece, as its cell shows it; a sentence may wrap between words.
enum class LineWrap { Never, AtSpaces };

// Rich text that shows `text` exactly as written: markup as its characters, spaces
// and line breaks kept. For every place that guesses by itself whether a text is
// markup, QToolTip above all, which reads any text that looks like HTML as HTML: a
// device name such as <img src=/dev/zero> would otherwise make the program read
// that file. Labels and message boxes are told Qt::PlainText instead.
// Empty in, empty out, so that an empty text still means "no tooltip". Results may
// be joined one after another; each shows as a block of its own.
QString RichTextFromPlain(const QString &text, LineWrap wrap = LineWrap::Never);

} // namespace Ranvo
