// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/help/helptext.h"

#include "cli/commands/commandtable.h"
#include "cli/help/commandhelp.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

const QString Program = u"ranvo-setup"_s;
const QString Purpose = u"find Ranvo appliances and give them their first settings from a shell"_s;

QString description()
{
    return u"Finds Ranvo appliances on the local network segment and gives them their first settings (UDP port "
           u"9100, broadcast to the whole segment)."_s;
}

QList<HelpBlock> exitCodes()
{
    return {
        Item(u"0"_s, u"success (discover: also when no device answered)"_s),
        Item(u"1"_s,
             u"no acknowledgement, neither within one second nor late (up to two seconds after the send) (apply, "
             u"assign: from some device); provision: "
             u"not every device verified by the time-out"_s),
        Item(u"2"_s, u"invalid input or usage; nothing was sent"_s),
        Item(u"3"_s, u"socket error, e.g. port 9100 already in use, or no network for 30 seconds (apply, assign); "
                     u"or standard output could not be written (a full disk, a closed pipe)"_s),
        Item(u"129, 130, 143"_s, u"apply, assign: stopped by SIGHUP, SIGINT (Ctrl+C) or SIGTERM; every device not "
                                 u"acknowledged yet is listed as \"interrupted\" or \"not sent\"; provision: "
                                 u"every device not verified with its last state"_s),
    };
}

QString optionTerm(const OptionHelp &option)
{
    QString term = option.shortName.isEmpty() ? QString() : u"-"_s + option.shortName + u", "_s;
    term += u"--"_s + option.name;
    if (!option.valueName.isEmpty())
        term += u' ' + option.valueName;
    return term;
}

// Two columns: the terms, then their summaries in one column after the longest.
QString optionLines(const QList<OptionHelp> &options)
{
    qsizetype width = 0;
    for (const OptionHelp &option : options)
        width = std::max(width, optionTerm(option).size());
    const int textIndent = int(width) + 4;
    QString lines;
    for (const OptionHelp &option : options) {
        QStringList text = WrappedLines(option.summary, textIndent, textIndent);
        text.first().replace(2, optionTerm(option).size(), optionTerm(option));
        lines += text.join(u'\n') + u'\n';
    }
    return lines;
}

QString usageLines(const CommandHelp &command)
{
    // A synopsis too long for a line goes on under the command's arguments, broken
    // between bracketed options, never inside one.
    constexpr QChar Unbroken = u'\u00A0';
    QString lines;
    for (QString synopsis : command.synopses) {
        for (qsizetype i = 0, depth = 0; i < synopsis.size(); ++i) {
            depth += synopsis[i] == u'[' ? 1 : synopsis[i] == u']' ? -1 : 0;
            if (depth > 0 && synopsis[i] == u' ')
                synopsis[i] = Unbroken;
        }
        const QString prefix = lines.isEmpty() ? u"Usage: "_s : u"       "_s;
        const qsizetype argumentsIndent = prefix.size() + Program.size() + 1 + command.name.size() + 1;
        QStringList text = WrappedLines(Program + u' ' + synopsis, int(prefix.size()), int(argumentsIndent));
        text.first().replace(0, prefix.size(), prefix);
        lines += text.join(u'\n').replace(Unbroken, u' ') + u'\n';
    }
    return lines;
}

} // namespace

QList<OptionHelp> CommandOptions()
{
    QList<OptionHelp> options;
    for (const CommandHelp &command : CompanionCommands()) {
        for (const OptionHelp &option : command.options) {
            if (std::none_of(options.cbegin(), options.cend(),
                             [&option](const OptionHelp &known) { return known.name == option.name; }))
                options.append(option);
        }
    }
    return options;
}

namespace {

QStringList commandsTaking(const QString &optionName)
{
    QStringList names;
    for (const CommandHelp &command : CompanionCommands()) {
        if (std::any_of(command.options.cbegin(), command.options.cend(),
                        [&optionName](const OptionHelp &option) { return option.name == optionName; }))
            names.append(command.name);
    }
    return names;
}

QString manSection(const QString &title)
{
    return u".SH "_s + (title.contains(u' ') ? u'"' + title + u'"' : title) + u'\n';
}

QString manOption(const OptionHelp &option, const QString &text)
{
    return u".TP\n.B "_s + ManEscaped(optionTerm(option)) + u'\n' + ManEscaped(text) + u'\n';
}

} // namespace

CommandHelp HelpHelp()
{
    return {u"help"_s, u"show the whole text of a command"_s, {u"help [COMMAND]"_s}, {}, {}, {}};
}

QList<CommandHelp> CompanionCommands()
{
    QList<CommandHelp> help;
    for (const Command &command : Commands())
        help.append(command.help());
    return help;
}

std::optional<CommandHelp> FindCommand(QStringView name)
{
    for (const CommandHelp &command : CompanionCommands()) {
        if (command.name == name)
            return command;
    }
    return std::nullopt;
}

QList<OptionHelp> GeneralOptions()
{
    return {
        {u"help"_s, u"h"_s, {}, u"show this overview; with a command, the command's whole text"_s},
        {u"version"_s, u"V"_s, {}, u"print the version"_s},
        {u"verbose"_s, u"v"_s, {}, u"trace every datagram sent and received on standard error"_s},
    };
}

QString OverviewText()
{
    QString text = u"Usage: "_s + Program + u" [OPTIONS] COMMAND [ARGUMENTS...]\n\n"_s;
    text += TerminalText({Paragraph(description())}, 0);
    text += u"\nCommands:\n"_s;
    const QList<CommandHelp> commands = CompanionCommands();
    qsizetype width = 0;
    for (const CommandHelp &command : commands)
        width = std::max(width, command.name.size());
    for (const CommandHelp &command : commands)
        text += u"  "_s + command.name.leftJustified(width + 2) + command.summary + u'\n';
    text += u"\nOptions:\n"_s + optionLines(GeneralOptions());
    text += u"  (each command's own options: "_s + Program + u" help COMMAND)\n"_s;
    text += u"\nExit codes:\n"_s + TerminalText(exitCodes(), 2);
    text += u"\nSee \""_s + Program
            + u" help COMMAND\" for a command's options, output and examples,\n"
              u"and the manual page ranvo-setup(1).\n"_s;
    return text;
}

QString CommandText(const CommandHelp &command)
{
    QString text = usageLines(command);
    text += u'\n' + TerminalText({Paragraph(command.summary.left(1).toUpper() + command.summary.mid(1) + u'.')}, 0);
    if (!command.options.isEmpty())
        text += u"\nOptions:\n"_s + optionLines(command.options);
    if (!command.text.isEmpty())
        text += u'\n' + TerminalText(command.text, 0);
    if (!command.examples.isEmpty())
        text += u"\nExamples:\n"_s + TerminalText({Example(command.examples.join(u'\n'))}, 0);
    return text;
}

QString ManualPage(const QString &version, const QString &date)
{
    const QList<CommandHelp> commands = CompanionCommands();
    QString page =
        u".TH RANVO\\-SETUP 1 \""_s + date + u"\" \""_s + Program + u' ' + version + u"\" \"User Commands\"\n"_s;
    // No hyphenation and a ragged right edge: "name,address,port" and option names
    // must read as typed, without a hyphen or stretched blanks a reader would copy.
    page += u".nh\n.ad l\n"_s;
    page += manSection(u"NAME"_s) + ManEscaped(Program + u" - "_s + Purpose) + u'\n';

    page += manSection(u"SYNOPSIS"_s);
    for (const CommandHelp &command : commands) {
        for (const QString &synopsis : command.synopses)
            page += u".B "_s + Program + u"\n"_s + ManEscaped(u"[-v] "_s + synopsis) + u"\n.br\n"_s;
    }
    page += u".B "_s + Program + u"\n"_s + ManEscaped(u"-h | -V"_s) + u'\n';

    const QList<HelpBlock> notes{MacNote(), PowerUpNote(), AcknowledgementNote(), DeviceTextNote(), TraceNote()};
    page += manSection(u"DESCRIPTION"_s) + ManText(QList<HelpBlock>{Paragraph(description())} + notes);

    page += manSection(u"COMMANDS"_s);
    for (const CommandHelp &command : commands) {
        page += u".SS "_s + command.name + u'\n';
        for (const QString &synopsis : command.synopses)
            page += u".B "_s + ManEscaped(Program + u' ' + synopsis) + u"\n.br\n"_s;
        // The notes are said once, above.
        QList<HelpBlock> text;
        for (const HelpBlock &block : command.text) {
            if (std::none_of(notes.cbegin(), notes.cend(),
                             [&block](const HelpBlock &note) { return note.text == block.text; }))
                text.append(block);
        }
        if (text.isEmpty())
            text.append(Paragraph(command.summary.left(1).toUpper() + command.summary.mid(1) + u'.'));
        page += ManText(text);
    }

    page += manSection(u"OPTIONS"_s);
    for (const OptionHelp &option : GeneralOptions())
        page += manOption(option, option.summary + u'.');
    for (const OptionHelp &option : CommandOptions())
        page += manOption(option, option.summary + u" ("_s + commandsTaking(option.name).join(u", "_s) + u").");

    page += manSection(u"FILES"_s) + u".TP\n.I PLAN\n"_s + ManEscaped(u"The plan file of apply and provision."_s)
            + u'\n' + ManText(PlanFileHelp());

    page += manSection(u"EXIT STATUS"_s) + ManText(exitCodes());

    page += manSection(u"EXAMPLES"_s);
    for (const CommandHelp &command : commands) {
        if (!command.examples.isEmpty())
            page += ManText({Example(command.examples.join(u'\n'))});
    }

    page += manSection(u"SEE ALSO"_s) + u".BR RanvoDiscover (1),\n.BR ranvo-device-simulator (1)\n"_s;
    return page;
}

} // namespace Ranvo::Cli
