// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// ranvo-setup: finds Ranvo appliances on the local segment and gives them their
// first settings from a shell, speaking the same datagrams as the window.

#include "cli/commands/commandtable.h"
#include "cli/commands/setupcommands.h"
#include "cli/help/helptext.h"
#include "cli/input/nearestname.h"
#include "cli/output/consoleoutput.h"
#include "cli/output/outputtext.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;
using namespace Ranvo;
using namespace Ranvo::Cli;

namespace {

const QString DefaultFormat = u"table"_s;

QString withSuggestion(const QString &message, const std::optional<QString> &suggestion)
{
    return suggestion ? message + u"; did you mean \""_s + *suggestion + u"\"?"_s : message;
}

QString unknownOptionMessage(const QString &name, const QList<QCommandLineOption> &options)
{
    // A single letter was typed after one dash, anything longer after two (or as a
    // word of short options run together, which Qt reports letter by letter).
    const bool isShort = name.size() == 1;
    const QString typed = (isShort ? u"-"_s : u"--"_s) + PrintableText(name);
    QStringList longNames;
    for (const QCommandLineOption &option : options) {
        for (const QString &optionName : option.names()) {
            if (optionName.size() > 1)
                longNames.append(optionName);
        }
    }
    const std::optional<QString> nearest = isShort ? std::nullopt : NearestName(name, longNames);
    return withSuggestion(u"unknown option \""_s + typed + u'"',
                          nearest ? std::optional<QString>(u"--"_s + *nearest) : std::nullopt);
}

// The toolkit parser's other complaints, in the words and quotes of our own.
QString parserMessage(const QString &errorText)
{
    static const QRegularExpression missingValue(u"^Missing value after '(.*)'\\.$"_s);
    static const QRegularExpression unexpectedValue(u"^Unexpected value after '(.*)'\\.$"_s);
    if (const QRegularExpressionMatch match = missingValue.match(errorText); match.hasMatch())
        return u"option \""_s + PrintableText(match.captured(1)) + u"\" needs a value"_s;
    if (const QRegularExpressionMatch match = unexpectedValue.match(errorText); match.hasMatch())
        return u"option \""_s + PrintableText(match.captured(1)) + u"\" takes no value"_s;
    QString message = PrintableText(errorText);
    if (message.endsWith(u'.'))
        message.chop(1);
    return message.left(1).toLower() + message.mid(1);
}

constexpr char DatagramTraceCategory[] = "ranvo.datagram";

QLoggingCategory::CategoryFilter defaultLoggingFilter = nullptr;

// Runs after the logging rules, so that QT_LOGGING_RULES in the environment, which
// Qt applies after the program's own rules, cannot switch the trace off again: the
// user asked for it by name.
void traceDatagrams(QLoggingCategory *category)
{
    defaultLoggingFilter(category);
    // By name: the trace's category may be created just now, inside lcDatagram().
    if (qstrcmp(category->categoryName(), DatagramTraceCategory) == 0)
        category->setEnabled(QtDebugMsg, true);
}

// The command line's command, run; its exit code.
int runCommandLine()
{
    // Our own help and version: Qt's take -v for the version, where administrators'
    // tools have it for verbose, and add their --help-all.
    QCommandLineParser parser;
    const QList<OptionHelp> generalHelp = GeneralOptions();
    const auto generalOption = [&generalHelp](QStringView name) {
        const OptionHelp &option = *std::find_if(generalHelp.cbegin(), generalHelp.cend(),
                                                 [name](const OptionHelp &general) { return general.name == name; });
        return QCommandLineOption({option.shortName, option.name}, option.summary);
    };
    const QCommandLineOption helpOption = generalOption(u"help");
    const QCommandLineOption versionOption = generalOption(u"version");
    const QCommandLineOption verboseOption = generalOption(u"verbose");
    QList<QCommandLineOption> options{helpOption, versionOption, verboseOption};
    for (const OptionHelp &option : CommandOptions())
        options.append(QCommandLineOption(option.name, option.summary, option.valueName));
    parser.addOptions(options);
    parser.addPositionalArgument(u"command"_s, u"the command"_s, u"COMMAND [ARGUMENTS...]"_s);

    if (!parser.parse(QCoreApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return UsageError(unknownOptionMessage(unknown.constFirst(), options));
        return UsageError(parserMessage(parser.errorText()));
    }
    const QStringList arguments = parser.positionalArguments();
    if (parser.isSet(helpOption))
        return ShowHelp(arguments.mid(0, 1));
    if (parser.isSet(versionOption))
        return ShowText(u"ranvo-setup "_s + QCoreApplication::applicationVersion() + u'\n');
    if (parser.isSet(verboseOption))
        defaultLoggingFilter = QLoggingCategory::installFilter(traceDatagrams);

    if (arguments.isEmpty())
        return UsageError(u"no command given"_s);
    const Command *command = FindCommandRow(arguments.constFirst());
    if (!command)
        return UsageError(UnknownCommandMessage(arguments.constFirst()));
    CommandCall call{*command, arguments.sliced(1), parser};
    if (!command->checksOptions)
        return command->run(call);
    // Which of the command options each command takes (the general ones go with all).
    const CommandHelp help = command->help();
    for (const OptionHelp &option : CommandOptions()) {
        const bool takes = std::any_of(help.options.cbegin(), help.options.cend(),
                                       [&option](const OptionHelp &own) { return own.name == option.name; });
        if (parser.isSet(option.name) && !takes)
            return UsageError(u"--"_s + option.name + u" does not go with "_s + command->name, command->name);
    }
    const QString formatText = call.value(u"format"_s, DefaultFormat);
    const std::optional<ListingFormat> format = ParseListingFormat(formatText);
    if (!format)
        return UsageError(u"unknown format \""_s + PrintableText(formatText) + u"\": use table, csv or json"_s,
                          command->name);
    call.format = *format;
    return command->run(call);
}

} // namespace

int main(int argc, char *argv[])
{
    GuardStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"ranvo-setup"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(RANVO_SETUP_VERSION));

    const int exitCode = runCommandLine();
    CloseOutput();
    // Done, but with output lost: a script must not take a cut listing for the
    // whole one. A command that failed anyway keeps the code that says how.
    return exitCode == SuccessExit && OutputFailed() ? OutputErrorExit : exitCode;
}
