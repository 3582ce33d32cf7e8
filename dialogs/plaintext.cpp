// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "plaintext.h"

using namespace Qt::StringLiterals;

namespace Ranvo {

QString RichTextFromPlain(const QString &text)
{
    if (text.isEmpty())
        return {};
    // The opening tag makes every reader take this for rich text, whatever the text
    // holds; escaped, nothing of the text can be a tag or an entity of its own.
    return u"<p style=\"white-space:pre-wrap\">"_s + text.toHtmlEscaped() + u"</p>"_s;
}

} // namespace Ranvo
