// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "cli/help/helpdocument.h"
#include "cli/output/outputtext.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The commands of ranvo-setup in one table: each command's name, the arguments it
// takes, the function that runs it and its help. The command line is dispatched
// from it, and the overview, `help COMMAND` and the manual page list the commands
// in its order. A new command is a row here and its help text (commandhelp.h).
namespace Ranvo::Cli {

struct Command;

// One call of a command, its general options and its own options already checked.
struct CommandCall
{
    const Command &command;
    QStringList arguments; // after the command's name
    const QCommandLineParser &parser;
    ListingFormat format = ListingFormat::Table; // --format, or the default

    // The option's value, or `fallback` where it was not given.
    QString value(const QString &option, const QString &fallback) const;
    bool isSet(const QString &option) const { return parser.isSet(option); }
};

// How many arguments a command takes after its name, and how its usage error says
// it: "set-address takes a MAC and an address".
struct CommandArguments
{
    qsizetype least = 0;
    qsizetype most = 0; // -1: no limit
    QString phrase;

    bool accepts(qsizetype count) const { return count >= least && (most < 0 || count <= most); }
};

struct Command
{
    QString name;
    CommandArguments arguments;
    int (*run)(const CommandCall &call);
    CommandHelp (*help)();
    // Whether the command options are checked and --format read before it runs;
    // `help` shows its text whatever else is on the line.
    bool checksOptions = true;
};

// The commands in the order the overview lists them, help last.
const QList<Command> &Commands();
const Command *FindCommandRow(QStringView name);

// Exit with UsageExit after saying why, and where to read on: the command's text
// when the command is known, else the overview.
int UsageError(const QString &message, const QString &command = {});
// The usage error of a call whose number of arguments the command does not take.
std::optional<int> ArgumentsError(const CommandCall &call);
QString UnknownCommandMessage(const QString &command);

// `help [COMMAND]`, `--help` and `COMMAND --help`.
int ShowHelp(const QStringList &arguments);
int ShowText(const QString &text);

} // namespace Ranvo::Cli
