// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// ranvo-setup: finds Ranvo appliances on the local segment and gives them their
// first settings from a shell, speaking the same datagrams as the window.

#include "consoleoutput.h"
#include "devicerow.h"
#include "helptext.h"
#include "outputtext.h"
#include "provisioncommand.h"
#include "setupcommands.h"
#include "setupplan.h"
#include "userinput.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <chrono>
#include <optional>

using namespace Qt::StringLiterals;
using namespace Ranvo;
using namespace Ranvo::Cli;

namespace {

constexpr qint64 MaxWaitMs = 999'999'999;
constexpr qint64 MaxWatchSeconds = 3600;
constexpr qint64 DefaultProvisionSeconds = 900;
constexpr qint64 MaxProvisionSeconds = 7 * 24 * 3600;
// Far more than the lines of any rack; a larger file is not a plan.
constexpr qint64 MaxPlanBytes = 1024 * 1024;

int usageError(const QString &message)
{
    PrintError(message);
    PrintLine(stderr, u"Try 'ranvo-setup --help'."_s);
    return UsageExit;
}

int invalidInput(const QStringList &messages)
{
    for (const QString &message : messages)
        PrintError(message);
    return UsageExit;
}

// The plan file's text, or the message that says why there is none.
std::optional<QString> readPlan(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"cannot read the plan \""_s + PrintableText(fileName) + u"\": "_s + file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.read(MaxPlanBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        *error = u"cannot read the plan \""_s + PrintableText(fileName) + u"\": "_s + file.errorString();
        return std::nullopt;
    }
    if (bytes.size() > MaxPlanBytes) {
        *error = u"the plan \""_s + PrintableText(fileName) + u"\" is larger than 1 MiB"_s;
        return std::nullopt;
    }
    return QString::fromUtf8(bytes);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"ranvo-setup"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(RANVO_SETUP_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(HelpDescription());
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption waitOption(u"wait"_s, u"discover: how long to collect answers (default 2000)."_s,
                                       u"MS"_s, u"2000"_s);
    const QCommandLineOption formatOption(u"format"_s,
                                          u"discover, apply, assign, provision: table (default), csv or json."_s,
                                          u"FORMAT"_s, u"table"_s);
    const QCommandLineOption watchOption(u"watch"_s, u"discover: repeat every SECONDS and report changes."_s,
                                         u"SECONDS"_s);
    const QCommandLineOption dryRunOption(u"dry-run"_s, u"apply, assign: print what would be sent; send nothing."_s);
    const QCommandLineOption firstOption(u"first"_s, u"assign: the address of the first device."_s, u"ADDRESS"_s);
    const QCommandLineOption timeoutOption(u"timeout"_s, u"provision: give up after SECONDS (default 900)."_s,
                                           u"SECONDS"_s, QString::number(DefaultProvisionSeconds));
    const QCommandLineOption verboseOption(u"verbose"_s, u"Trace every datagram on standard error."_s);
    parser.addOptions(
        {waitOption, formatOption, watchOption, dryRunOption, firstOption, timeoutOption, verboseOption});
    parser.addPositionalArgument(u"command"_s,
                                 u"discover, set-address, factory-defaults, apply, assign or provision."_s,
                                 u"COMMAND [ARGUMENTS...]"_s);

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption))
        parser.showHelp(SuccessExit);
    if (parser.isSet(u"help-all"_s))
        parser.process(QCoreApplication::arguments()); // prints the help with Qt's options and exits
    if (parser.isSet(versionOption))
        parser.showVersion();
    if (parser.isSet(verboseOption))
        QLoggingCategory::setFilterRules(u"ranvo.datagram.debug=true"_s);

    const QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        return usageError(u"no command given"_s);
    const QString command = arguments.constFirst();
    const QStringList commandArguments = arguments.sliced(1);

    // Which of the command options each command takes (--verbose goes with all).
    const QList<std::pair<QString, QList<const QCommandLineOption *>>> commands{
        {u"discover"_s, {&waitOption, &formatOption, &watchOption}},
        {u"set-address"_s, {}},
        {u"factory-defaults"_s, {}},
        {u"apply"_s, {&formatOption, &dryRunOption}},
        {u"assign"_s, {&firstOption, &formatOption, &dryRunOption}},
        {u"provision"_s, {&formatOption, &timeoutOption}},
    };
    const auto known = std::find_if(commands.begin(), commands.end(),
                                    [&command](const auto &entry) { return entry.first == command; });
    if (known == commands.end()) {
        return usageError(u"unknown command \""_s + PrintableText(command)
                          + u"\": use discover, set-address, factory-defaults, apply, assign or provision"_s);
    }
    for (const QCommandLineOption *option :
         {&waitOption, &formatOption, &watchOption, &dryRunOption, &firstOption, &timeoutOption}) {
        if (parser.isSet(*option) && !known->second.contains(option))
            return usageError(u"--"_s + option->names().constFirst() + u" does not go with "_s + command);
    }

    const QString formatText = parser.value(formatOption);
    const std::optional<ListingFormat> format = ParseListingFormat(formatText);
    if (!format)
        return usageError(u"unknown format \""_s + PrintableText(formatText) + u"\": use table, csv or json"_s);

    if (command == u"discover") {
        if (!commandArguments.isEmpty())
            return usageError(u"discover takes no arguments"_s);
        if (parser.isSet(watchOption)) {
            if (parser.isSet(waitOption))
                return usageError(u"--wait does not go with --watch: a watch listens all the time"_s);
            const QString watchText = parser.value(watchOption);
            const std::optional<qint64> seconds = ParseNumber(watchText, 1, MaxWatchSeconds);
            if (!seconds) {
                return usageError(u"--watch takes a number of seconds from 1 to 3600, not \""_s
                                  + PrintableText(watchText) + u'"');
            }
            return RunWatch(std::chrono::seconds(*seconds), *format);
        }
        const QString waitText = parser.value(waitOption);
        const std::optional<qint64> wait = ParseNumber(waitText, 0, MaxWaitMs);
        if (!wait)
            return usageError(u"--wait takes a number of milliseconds, not \""_s + PrintableText(waitText) + u'"');
        return RunDiscover(std::chrono::milliseconds(*wait), *format);
    }

    if (command == u"set-address") {
        if (commandArguments.size() != 2)
            return usageError(u"set-address takes a MAC and an address"_s);
        const std::optional<MacAddress> mac = ParseMac(commandArguments[0]);
        if (!mac)
            return invalidInput({InvalidMacMessage(commandArguments[0])});
        const std::optional<Ipv4Octets> address = ParseIpv4(commandArguments[1]);
        if (!address)
            return invalidInput({InvalidAddressMessage(commandArguments[1])});
        if (!IsAssignableAddress(*address))
            return invalidInput({UnassignableAddressMessage(commandArguments[1])});
        return RunSetAddress(*mac, *address);
    }

    if (command == u"factory-defaults") {
        if (commandArguments.size() != 1)
            return usageError(u"factory-defaults takes a MAC"_s);
        const std::optional<MacAddress> mac = ParseMac(commandArguments[0]);
        if (!mac)
            return invalidInput({InvalidMacMessage(commandArguments[0])});
        return RunFactoryDefaults(*mac);
    }

    SetupPlan plan;
    if (command == u"apply" || command == u"provision") {
        if (commandArguments.size() != 1)
            return usageError(command + u" takes one plan file"_s);
        QString error;
        const std::optional<QString> text = readPlan(commandArguments[0], &error);
        if (!text)
            return invalidInput({error});
        plan = ParsePlan(*text, commandArguments[0], LocalNetworks::current());
    } else {
        if (!parser.isSet(firstOption))
            return usageError(u"assign needs --first ADDRESS"_s);
        if (commandArguments.isEmpty())
            return usageError(u"assign takes one MAC or more"_s);
        plan = SequentialPlan(parser.value(firstOption), commandArguments, LocalNetworks::current());
    }
    if (!plan.errors.isEmpty())
        return invalidInput(plan.errors);
    if (command == u"provision") {
        const QString timeoutText = parser.value(timeoutOption);
        const std::optional<qint64> timeout = ParseNumber(timeoutText, 1, MaxProvisionSeconds);
        if (!timeout) {
            return usageError(u"--timeout takes a number of seconds from 1 to 604800, not \""_s
                              + PrintableText(timeoutText) + u'"');
        }
        return RunProvision(plan, *format, std::chrono::seconds(*timeout));
    }
    return RunPlan(plan, *format, parser.isSet(dryRunOption));
}
