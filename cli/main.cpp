// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// ranvo-setup: finds Ranvo appliances on the local segment and gives them their
// first settings from a shell, speaking the same datagrams as the window.

#include "cli/commands/provisioncommand.h"
#include "cli/commands/setupcommands.h"
#include "cli/engines/devicewatch.h"
#include "cli/help/helptext.h"
#include "cli/input/nearestname.h"
#include "cli/input/setupplan.h"
#include "cli/input/userinput.h"
#include "cli/output/consoleoutput.h"
#include "cli/output/outputtext.h"
#include "protocol/devicerow.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <chrono>
#include <optional>

using namespace Qt::StringLiterals;
using namespace Ranvo;
using namespace Ranvo::Cli;

namespace {

constexpr qint64 MaxWaitMs = 999'999'999;
constexpr qint64 MaxWatchSeconds = 3600;
constexpr qint64 MaxProvisionSeconds = 7 * 24 * 3600;
// Far more than the lines of any rack; a larger file is not a plan.
constexpr qint64 MaxPlanBytes = 1024 * 1024;

const QString DefaultWait = u"2000"_s;
const QString DefaultFormat = u"table"_s;
const QString DefaultProvisionTimeout = u"900"_s;

// Where to read on after a usage error: the command's text when the command is known.
int usageError(const QString &message, const QString &command = {})
{
    PrintError(message);
    PrintLine(stderr, u"Try \"ranvo-setup "_s + (command.isEmpty() ? u"--help"_s : u"help "_s + command) + u"\"."_s);
    return UsageExit;
}

int invalidInput(const QStringList &messages)
{
    for (const QString &message : messages)
        PrintError(message);
    return UsageExit;
}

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

QString unknownCommandMessage(const QString &command)
{
    QStringList names;
    for (const CommandHelp &known : CompanionCommands())
        names.append(known.name);
    if (const std::optional<QString> nearest = NearestName(command, names))
        return withSuggestion(u"unknown command \""_s + PrintableText(command) + u'"', nearest);
    const QString last = names.takeLast();
    return u"unknown command \""_s + PrintableText(command) + u"\": use "_s + names.join(u", "_s) + u" or "_s + last;
}

int showText(const QString &text)
{
    Write(stdout, text.toUtf8());
    return SuccessExit;
}

// `help [COMMAND]`, `--help` and `COMMAND --help`.
int showHelp(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return showText(OverviewText());
    if (arguments.size() > 1)
        return usageError(u"help takes one command"_s);
    if (const std::optional<CommandHelp> command = FindCommand(arguments.constFirst()))
        return showText(CommandText(*command));
    return usageError(unknownCommandMessage(arguments.constFirst()));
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

// What messages call a plan read from standard input (`-`).
const QString StandardInputName = u"standard input"_s;

// The plan file's text, or the message that says why there is none. `-` is
// standard input, as for most tools that read a file.
std::optional<QString> readPlan(const QString &argument, QString *error)
{
    const bool standardInput = argument == u"-";
    const QString fileName = standardInput ? StandardInputName : argument;
    QFile file(standardInput ? QString() : fileName);
    const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    if (!opened) {
        *error = u"cannot read the plan \""_s + PrintableText(fileName) + u"\": "_s + file.errorString();
        return std::nullopt;
    }
    // A pipe hands its bytes over in parts.
    QByteArray bytes;
    while (bytes.size() <= MaxPlanBytes) {
        const QByteArray part = file.read(MaxPlanBytes + 1 - bytes.size());
        if (part.isEmpty())
            break;
        bytes += part;
    }
    if (file.error() != QFileDevice::NoError) {
        *error = u"cannot read the plan \""_s + PrintableText(fileName) + u"\": "_s + file.errorString();
        return std::nullopt;
    }
    if (bytes.size() > MaxPlanBytes) {
        *error = u"the plan \""_s + PrintableText(fileName) + u"\" is larger than 1 MiB"_s;
        return std::nullopt;
    }
    return DecodePlan(bytes, fileName, error);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"ranvo-setup"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(RANVO_SETUP_VERSION));

    // Our own help and version: Qt's take -v for the version, where administrators'
    // tools have it for verbose, and add their --help-all.
    QCommandLineParser parser;
    const QList<OptionHelp> generalHelp = GeneralOptions();
    const auto generalOption = [&generalHelp](qsizetype i) {
        return QCommandLineOption({generalHelp[i].shortName, generalHelp[i].name}, generalHelp[i].summary);
    };
    const QCommandLineOption helpOption = generalOption(0);
    const QCommandLineOption versionOption = generalOption(1);
    const QCommandLineOption verboseOption = generalOption(2);
    QList<QCommandLineOption> options{helpOption, versionOption, verboseOption};
    for (const OptionHelp &option : CommandOptions())
        options.append(QCommandLineOption(option.name, option.summary, option.valueName));
    parser.addOptions(options);
    parser.addPositionalArgument(u"command"_s, u"the command"_s, u"COMMAND [ARGUMENTS...]"_s);

    if (!parser.parse(QCoreApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return usageError(unknownOptionMessage(unknown.constFirst(), options));
        return usageError(parserMessage(parser.errorText()));
    }
    const QStringList arguments = parser.positionalArguments();
    if (parser.isSet(helpOption))
        return showHelp(arguments.mid(0, 1));
    if (parser.isSet(versionOption))
        return showText(u"ranvo-setup "_s + QCoreApplication::applicationVersion() + u'\n');
    if (parser.isSet(verboseOption))
        defaultLoggingFilter = QLoggingCategory::installFilter(traceDatagrams);

    if (arguments.isEmpty())
        return usageError(u"no command given"_s);
    const QString command = arguments.constFirst();
    const QStringList commandArguments = arguments.sliced(1);
    if (command == u"help")
        return showHelp(commandArguments);

    const std::optional<CommandHelp> known = FindCommand(command);
    if (!known)
        return usageError(unknownCommandMessage(command));
    // Which of the command options each command takes (the general ones go with all).
    for (const OptionHelp &option : CommandOptions()) {
        const bool takes = std::any_of(known->options.cbegin(), known->options.cend(),
                                       [&option](const OptionHelp &own) { return own.name == option.name; });
        if (parser.isSet(option.name) && !takes)
            return usageError(u"--"_s + option.name + u" does not go with "_s + command, command);
    }
    const auto value = [&parser](const QString &name, const QString &fallback) {
        return parser.isSet(name) ? parser.value(name) : fallback;
    };

    const QString goneAfterText = value(u"gone-after"_s, QString::number(DeviceWatch::DefaultGoneAfterMissedRounds));
    const auto goneAfterRounds = [&goneAfterText] {
        return ParseNumber(goneAfterText, 1, DeviceWatch::MaxGoneAfterMissedRounds);
    };
    const auto goneAfterError = [&] {
        return usageError(u"--gone-after takes a number of rounds from 1 to "_s
                              + QString::number(DeviceWatch::MaxGoneAfterMissedRounds) + u", not \""_s
                              + PrintableText(goneAfterText) + u'"',
                          command);
    };

    const QString formatText = value(u"format"_s, DefaultFormat);
    const std::optional<ListingFormat> format = ParseListingFormat(formatText);
    if (!format)
        return usageError(u"unknown format \""_s + PrintableText(formatText) + u"\": use table, csv or json"_s,
                          command);

    if (command == u"discover") {
        if (!commandArguments.isEmpty())
            return usageError(u"discover takes no arguments"_s, command);
        if (parser.isSet(u"watch"_s)) {
            if (parser.isSet(u"wait"_s))
                return usageError(u"--wait does not go with --watch: a watch listens all the time"_s, command);
            const QString watchText = parser.value(u"watch"_s);
            const std::optional<qint64> seconds = ParseNumber(watchText, 1, MaxWatchSeconds);
            if (!seconds) {
                return usageError(u"--watch takes a number of seconds from 1 to 3600, not \""_s
                                      + PrintableText(watchText) + u'"',
                                  command);
            }
            const std::optional<qint64> goneAfter = goneAfterRounds();
            if (!goneAfter)
                return goneAfterError();
            return RunWatch(std::chrono::seconds(*seconds), int(*goneAfter), *format);
        }
        if (parser.isSet(u"gone-after"_s))
            return usageError(u"--gone-after goes with --watch only"_s, command);
        const QString waitText = value(u"wait"_s, DefaultWait);
        const std::optional<qint64> wait = ParseNumber(waitText, 0, MaxWaitMs);
        if (!wait)
            return usageError(u"--wait takes a number of milliseconds, not \""_s + PrintableText(waitText) + u'"',
                              command);
        return RunDiscover(std::chrono::milliseconds(*wait), *format);
    }

    if (command == u"set-address") {
        if (commandArguments.size() != 2)
            return usageError(u"set-address takes a MAC and an address"_s, command);
        const std::optional<MacAddress> mac = ParseMac(commandArguments[0]);
        if (!mac)
            return invalidInput({InvalidMacMessage(commandArguments[0])});
        if (const MacRefusal refusal = DeviceMacRefusal(*mac); refusal != MacRefusal::None)
            return invalidInput({UnusableMacMessage(commandArguments[0], refusal)});
        const std::optional<Ipv4Octets> address = ParseIpv4(commandArguments[1]);
        if (!address)
            return invalidInput({InvalidAddressMessage(commandArguments[1])});
        if (const AddressRefusal refusal = DeviceAddressRefusal(*address, LocalNetworks::current());
            refusal != AddressRefusal::None)
            return invalidInput({UnassignableAddressMessage(commandArguments[1], refusal)});
        return RunSetAddress(*mac, *address);
    }

    if (command == u"factory-defaults") {
        if (commandArguments.size() != 1)
            return usageError(u"factory-defaults takes a MAC"_s, command);
        const std::optional<MacAddress> mac = ParseMac(commandArguments[0]);
        if (!mac)
            return invalidInput({InvalidMacMessage(commandArguments[0])});
        if (const MacRefusal refusal = DeviceMacRefusal(*mac); refusal != MacRefusal::None)
            return invalidInput({UnusableMacMessage(commandArguments[0], refusal)});
        return RunFactoryDefaults(*mac);
    }

    // Usage first: a mistyped time-out is said before the plan is read.
    qint64 provisionTimeout = 0;
    int provisionGoneAfter = DeviceWatch::DefaultGoneAfterMissedRounds;
    if (command == u"provision") {
        const std::optional<qint64> goneAfter = goneAfterRounds();
        if (!goneAfter)
            return goneAfterError();
        provisionGoneAfter = int(*goneAfter);
        const QString timeoutText = value(u"timeout"_s, DefaultProvisionTimeout);
        const std::optional<qint64> timeout = ParseNumber(timeoutText, 1, MaxProvisionSeconds);
        if (!timeout) {
            return usageError(u"--timeout takes a number of seconds from 1 to 604800, not \""_s
                                  + PrintableText(timeoutText) + u'"',
                              command);
        }
        provisionTimeout = *timeout;
    }

    SetupPlan plan;
    if (command == u"apply" || command == u"provision") {
        if (commandArguments.size() != 1)
            return usageError(command + u" takes one plan file"_s, command);
        QString error;
        const std::optional<QString> text = readPlan(commandArguments[0], &error);
        if (!text)
            return invalidInput({error});
        plan = ParsePlan(*text, commandArguments[0] == u"-" ? StandardInputName : commandArguments[0],
                         LocalNetworks::current());
    } else {
        if (!parser.isSet(u"first"_s))
            return usageError(u"assign needs --first ADDRESS"_s, command);
        if (commandArguments.isEmpty())
            return usageError(u"assign takes one MAC or more"_s, command);
        plan = SequentialPlan(parser.value(u"first"_s), commandArguments, LocalNetworks::current());
    }
    if (!plan.errors.isEmpty())
        return invalidInput(plan.errors);
    if (command == u"provision")
        return RunProvision(plan, *format, std::chrono::seconds(provisionTimeout), provisionGoneAfter);
    return RunPlan(plan, *format, parser.isSet(u"dry-run"_s));
}
