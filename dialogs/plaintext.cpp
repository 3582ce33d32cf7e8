// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "plaintext.h"

using namespace Qt::StringLiterals;

namespace Ranvo {

QString RichTextFromPlain(const QString &text, LineWrap wrap)
{
    if (text.isEmpty())
        return {};
    // The opening tag makes every reader take this for rich text, whatever the text
    // holds; escaped, nothing of the text can be a tag or an entity of its own.
    const QString whiteSpace = wrap == LineWrap::Never ? u"pre"_s : u"pre-wrap"_s;
    return u"<div style=\"white-space:"_s + whiteSpace + u"\">"_s + text.toHtmlEscaped() + u"</div>"_s;
}

} // namespace Ranvo
