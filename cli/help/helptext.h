// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "cli/help/helpdocument.h"

#include <QList>
#include <QString>

#include <optional>

// Everything ranvo-setup says about itself: the short overview of --help, the
// whole text of each command (help COMMAND, COMMAND --help) and the manual page,
// all made from the same pieces (commandhelp.h).
namespace Ranvo::Cli {

// The help of the table of commands (commandtable.h), in its order.
QList<CommandHelp> CompanionCommands();
std::optional<CommandHelp> FindCommand(QStringView name);

// --help, --version and --verbose, which go with every command.
QList<OptionHelp> GeneralOptions();
// The options of the commands, each once, in the order the commands first name it.
QList<OptionHelp> CommandOptions();

// `ranvo-setup --help`: usage, a line per command, the general options, the exit
// codes and where to read more. At most 40 lines.
QString OverviewText();
// `ranvo-setup help COMMAND`: the command's usage, options, whole text, examples.
QString CommandText(const CommandHelp &command);

// The manual page ranvo-setup(1) in roff, dated as given ("December 2026").
QString ManualPage(const QString &version, const QString &date);

} // namespace Ranvo::Cli
