// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// ranvo-setup's help, written once as paragraphs and lists and shown two ways: on
// the terminal (--help, help COMMAND), wrapped to its width, and as the manual
// page. Paragraphs are written unwrapped, so a list of CSV columns is never broken
// where a reader would take the break for a blank.
namespace Ranvo::Cli {

struct HelpBlock
{
    enum class Kind {
        Paragraph,
        Item,    // a term (an option, an exit code, a field) and what it means
        Example, // lines shown as typed: never wrapped or filled
    };
    Kind kind = Kind::Paragraph;
    QString term; // Item only
    QString text;
};

HelpBlock Paragraph(const QString &text);
HelpBlock Item(const QString &term, const QString &text);
HelpBlock Example(const QString &lines);

struct OptionHelp
{
    QString name;      // without the dashes: "wait"
    QString shortName; // "v", or empty
    QString valueName; // "MS", or empty for a switch
    QString summary;   // one line for the overview and the manual page's list
};

// One command of ranvo-setup: what the overview lists in a line, and its whole text.
struct CommandHelp
{
    QString name;
    QString summary;           // the overview's line
    QStringList synopses;      // the ways to call it, after "ranvo-setup "
    QList<OptionHelp> options; // those it takes besides the general ones
    QList<HelpBlock> text;
    QStringList examples; // whole command lines, shown as typed
};

// Terminal text: each block indented by `indent` columns and wrapped to `width`,
// an item's text 4 columns deeper than its term (on the term's line when it fits
// in the gap), a blank line between blocks but none inside a run of items.
QString TerminalText(const QList<HelpBlock> &blocks, int indent, int width = 79);

// One paragraph filled into lines of at most `width` columns, the first after
// `firstIndent` columns, the others after `indent`; each line without its line feed.
QStringList WrappedLines(const QString &text, int firstIndent, int indent, int width = 79);

// roff for a manual page: the blocks as .PP, .TP and no-fill paragraphs, every
// character roff would take as markup escaped.
QString ManText(const QList<HelpBlock> &blocks);
QString ManEscaped(const QString &text);

} // namespace Ranvo::Cli
