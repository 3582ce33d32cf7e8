// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QString>

namespace Ranvo {

// Rich text that shows `text` exactly as written: markup as its characters, spaces
// and line breaks kept. For every place that guesses by itself whether a text is
// markup, QToolTip above all, which reads any text that looks like HTML as HTML: a
// device name such as <img src=/dev/zero> would otherwise make the program read
// that file. Labels and message boxes are told Qt::PlainText instead.
// Empty in, empty out, so that an empty text still means "no tooltip".
QString RichTextFromPlain(const QString &text);

} // namespace Ranvo
