// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/help/helpdocument.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

constexpr int ItemTextIndent = 4;

} // namespace

// A word longer than a line stands alone on its own line rather than being cut.
QStringList WrappedLines(const QString &text, int firstIndent, int indent, int width)
{
    QStringList lines;
    QString line;
    int lineIndent = firstIndent;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && lineIndent + line.size() + 1 + word.size() > width) {
            lines.append(QString(lineIndent, u' ') + line);
            line.clear();
            lineIndent = indent;
        }
        line += (line.isEmpty() ? QString() : u" "_s) + word;
    }
    lines.append(QString(lineIndent, u' ') + line);
    return lines;
}

HelpBlock Paragraph(const QString &text)
{
    return {HelpBlock::Kind::Paragraph, {}, text};
}

HelpBlock Item(const QString &term, const QString &text)
{
    return {HelpBlock::Kind::Item, term, text};
}

HelpBlock Example(const QString &lines)
{
    return {HelpBlock::Kind::Example, {}, lines};
}

QString TerminalText(const QList<HelpBlock> &blocks, int indent, int width)
{
    QStringList lines;
    const HelpBlock *previous = nullptr;
    for (const HelpBlock &block : blocks) {
        const bool inItems = previous && previous->kind == HelpBlock::Kind::Item && block.kind == HelpBlock::Kind::Item;
        if (previous && !inItems)
            lines.append(QString());
        switch (block.kind) {
        case HelpBlock::Kind::Paragraph:
            lines += WrappedLines(block.text, indent, indent, width);
            break;
        case HelpBlock::Kind::Item: {
            const int textIndent = indent + ItemTextIndent;
            // "0  success": a short term shares its line with the text.
            if (block.term.size() + 2 <= ItemTextIndent) {
                QStringList text = WrappedLines(block.text, textIndent, textIndent, width);
                text.first().replace(indent, block.term.size(), block.term);
                lines += text;
            } else {
                lines.append(QString(indent, u' ') + block.term);
                lines += WrappedLines(block.text, textIndent, textIndent, width);
            }
            break;
        }
        case HelpBlock::Kind::Example:
            for (const QString &line : block.text.split(u'\n'))
                lines.append(QString(indent + 2, u' ') + line);
            break;
        }
        previous = &block;
    }
    return lines.join(u'\n') + u'\n';
}

QString ManEscaped(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        if (c == u'\\')
            escaped += u"\\e"_s;
        else if (c == u'-')
            escaped += u"\\-"_s; // a minus as typed, not a hyphen that may be set as a dash
        else
            escaped += c;
    }
    // A line starting with a dot or an apostrophe would be read as a request.
    QStringList lines = escaped.split(u'\n');
    for (QString &line : lines) {
        if (line.startsWith(u'.') || line.startsWith(u'\''))
            line.prepend(u"\\&"_s);
    }
    return lines.join(u'\n');
}

QString ManText(const QList<HelpBlock> &blocks)
{
    QString page;
    for (const HelpBlock &block : blocks) {
        switch (block.kind) {
        case HelpBlock::Kind::Paragraph:
            page += u".PP\n"_s + ManEscaped(block.text) + u'\n';
            break;
        case HelpBlock::Kind::Item:
            page += u".TP\n.B "_s + ManEscaped(block.term) + u'\n' + ManEscaped(block.text) + u'\n';
            break;
        case HelpBlock::Kind::Example:
            page += u".PP\n.RS 4\n.nf\n"_s + ManEscaped(block.text) + u"\n.fi\n.RE\n"_s;
            break;
        }
    }
    return page;
}

} // namespace Ranvo::Cli
