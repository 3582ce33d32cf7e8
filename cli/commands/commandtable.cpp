// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/commands/commandtable.h"

#include "cli/commands/provisioncommand.h"
#include "cli/commands/setupcommands.h"
#include "cli/engines/devicewatch.h"
#include "cli/help/commandhelp.h"
#include "cli/help/helptext.h"
#include "cli/input/nearestname.h"
#include "cli/input/setupplan.h"
#include "cli/input/userinput.h"
#include "cli/output/consoleoutput.h"

#include <QFile>

#include <chrono>

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

constexpr qint64 MaxWaitMs = 999'999'999;
constexpr qint64 MaxWatchSeconds = 3600;
constexpr qint64 MaxProvisionSeconds = 7 * 24 * 3600;
// Far more than the lines of any rack; a larger file is not a plan.
constexpr qint64 MaxPlanBytes = 1024 * 1024;

const QString DefaultWait = u"2000"_s;
const QString DefaultProvisionTimeout = u"900"_s;

int invalidInput(const QStringList &messages)
{
    for (const QString &message : messages)
        PrintError(message);
    return UsageExit;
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

// The plan named by the one argument of apply and provision, checked.
std::optional<SetupPlan> planOf(const CommandCall &call, int *exitCode)
{
    if (const std::optional<int> error = ArgumentsError(call)) {
        *exitCode = *error;
        return std::nullopt;
    }
    const QString &argument = call.arguments.constFirst();
    QString error;
    const std::optional<QString> text = readPlan(argument, &error);
    if (!text) {
        *exitCode = invalidInput({error});
        return std::nullopt;
    }
    SetupPlan plan = ParsePlan(*text, argument == u"-" ? StandardInputName : argument, LocalNetworks::current());
    if (!plan.errors.isEmpty()) {
        *exitCode = invalidInput(plan.errors);
        return std::nullopt;
    }
    return plan;
}

// --gone-after of a watch and of provision: the rounds, or the usage error.
std::optional<int> goneAfterRounds(const CommandCall &call, int *exitCode)
{
    const QString text = call.value(u"gone-after"_s, QString::number(DeviceWatch::DefaultGoneAfterMissedRounds));
    if (const std::optional<qint64> rounds = ParseNumber(text, 1, DeviceWatch::MaxGoneAfterMissedRounds))
        return int(*rounds);
    *exitCode = UsageError(u"--gone-after takes a number of rounds from 1 to "_s
                               + QString::number(DeviceWatch::MaxGoneAfterMissedRounds) + u", not \""_s
                               + PrintableText(text) + u'"',
                           call.command.name);
    return std::nullopt;
}

// The MAC of a command's first argument, one a device can have.
std::optional<MacAddress> deviceMac(const QString &argument, int *exitCode)
{
    const std::optional<MacAddress> mac = ParseMac(argument);
    if (!mac) {
        *exitCode = invalidInput({InvalidMacMessage(argument)});
        return std::nullopt;
    }
    if (const MacRefusal refusal = DeviceMacRefusal(*mac); refusal != MacRefusal::None) {
        *exitCode = invalidInput({UnusableMacMessage(argument, refusal)});
        return std::nullopt;
    }
    return mac;
}

int runDiscover(const CommandCall &call)
{
    if (const std::optional<int> error = ArgumentsError(call))
        return *error;
    const QString &command = call.command.name;
    if (call.isSet(u"watch"_s)) {
        if (call.isSet(u"wait"_s))
            return UsageError(u"--wait does not go with --watch: a watch listens all the time"_s, command);
        const QString watchText = call.parser.value(u"watch"_s);
        const std::optional<qint64> seconds = ParseNumber(watchText, 1, MaxWatchSeconds);
        if (!seconds) {
            return UsageError(u"--watch takes a number of seconds from 1 to 3600, not \""_s + PrintableText(watchText)
                                  + u'"',
                              command);
        }
        int exitCode = UsageExit;
        const std::optional<int> goneAfter = goneAfterRounds(call, &exitCode);
        if (!goneAfter)
            return exitCode;
        return RunWatch(std::chrono::seconds(*seconds), *goneAfter, call.format);
    }
    if (call.isSet(u"gone-after"_s))
        return UsageError(u"--gone-after goes with --watch only"_s, command);
    const QString waitText = call.value(u"wait"_s, DefaultWait);
    const std::optional<qint64> wait = ParseNumber(waitText, 0, MaxWaitMs);
    if (!wait)
        return UsageError(u"--wait takes a number of milliseconds, not \""_s + PrintableText(waitText) + u'"', command);
    return RunDiscover(std::chrono::milliseconds(*wait), call.format);
}

int runSetAddress(const CommandCall &call)
{
    if (const std::optional<int> error = ArgumentsError(call))
        return *error;
    int exitCode = UsageExit;
    const std::optional<MacAddress> mac = deviceMac(call.arguments[0], &exitCode);
    if (!mac)
        return exitCode;
    const std::optional<Ipv4Octets> address = ParseIpv4(call.arguments[1]);
    if (!address)
        return invalidInput({InvalidAddressMessage(call.arguments[1])});
    if (const AddressRefusal refusal = DeviceAddressRefusal(*address, LocalNetworks::current());
        refusal != AddressRefusal::None)
        return invalidInput({UnassignableAddressMessage(call.arguments[1], refusal)});
    return RunSetAddress(*mac, *address);
}

int runFactoryDefaults(const CommandCall &call)
{
    if (const std::optional<int> error = ArgumentsError(call))
        return *error;
    int exitCode = UsageExit;
    const std::optional<MacAddress> mac = deviceMac(call.arguments[0], &exitCode);
    return mac ? RunFactoryDefaults(*mac) : exitCode;
}

int runApply(const CommandCall &call)
{
    int exitCode = UsageExit;
    const std::optional<SetupPlan> plan = planOf(call, &exitCode);
    return plan ? RunPlan(*plan, call.format, call.isSet(u"dry-run"_s)) : exitCode;
}

int runAssign(const CommandCall &call)
{
    if (!call.isSet(u"first"_s))
        return UsageError(u"assign needs --first ADDRESS"_s, call.command.name);
    if (const std::optional<int> error = ArgumentsError(call))
        return *error;
    const SetupPlan plan = SequentialPlan(call.parser.value(u"first"_s), call.arguments, LocalNetworks::current());
    if (!plan.errors.isEmpty())
        return invalidInput(plan.errors);
    return RunPlan(plan, call.format, call.isSet(u"dry-run"_s));
}

int runProvision(const CommandCall &call)
{
    // Usage first: a mistyped time-out is said before the plan is read.
    // A dry run ends after its first round: no time-out and no device gone.
    for (const QString &option : {u"timeout"_s, u"gone-after"_s}) {
        if (call.isSet(u"dry-run"_s) && call.isSet(option))
            return UsageError(u"--"_s + option + u" does not go with --dry-run: a dry run lasts one round"_s,
                              call.command.name);
    }
    int exitCode = UsageExit;
    const std::optional<int> goneAfter = goneAfterRounds(call, &exitCode);
    if (!goneAfter)
        return exitCode;
    const QString timeoutText = call.value(u"timeout"_s, DefaultProvisionTimeout);
    const std::optional<qint64> timeout = ParseNumber(timeoutText, 1, MaxProvisionSeconds);
    if (!timeout) {
        return UsageError(u"--timeout takes a number of seconds from 1 to 604800, not \""_s + PrintableText(timeoutText)
                              + u'"',
                          call.command.name);
    }
    const std::optional<SetupPlan> plan = planOf(call, &exitCode);
    return plan ? RunProvision(*plan, call.format, std::chrono::seconds(*timeout), *goneAfter, call.isSet(u"dry-run"_s))
                : exitCode;
}

int runHelp(const CommandCall &call)
{
    return ShowHelp(call.arguments);
}

} // namespace

QString CommandCall::value(const QString &option, const QString &fallback) const
{
    return parser.isSet(option) ? parser.value(option) : fallback;
}

const QList<Command> &Commands()
{
    static const QList<Command> commands{
        {u"discover"_s, {0, 0, u"no arguments"_s}, runDiscover, DiscoverHelp},
        {u"set-address"_s, {2, 2, u"a MAC and an address"_s}, runSetAddress, SetAddressHelp},
        {u"factory-defaults"_s, {1, 1, u"a MAC"_s}, runFactoryDefaults, FactoryDefaultsHelp},
        {u"apply"_s, {1, 1, u"one plan file"_s}, runApply, ApplyHelp},
        {u"assign"_s, {1, -1, u"one MAC or more"_s}, runAssign, AssignHelp},
        {u"provision"_s, {1, 1, u"one plan file"_s}, runProvision, ProvisionHelp},
        {u"help"_s, {0, 1, u"one command"_s}, runHelp, HelpHelp, false},
    };
    return commands;
}

const Command *FindCommandRow(QStringView name)
{
    for (const Command &command : Commands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

int UsageError(const QString &message, const QString &command)
{
    PrintError(message);
    PrintLine(stderr, u"Try \"ranvo-setup "_s + (command.isEmpty() ? u"--help"_s : u"help "_s + command) + u"\"."_s);
    return UsageExit;
}

std::optional<int> ArgumentsError(const CommandCall &call)
{
    if (call.command.arguments.accepts(call.arguments.size()))
        return std::nullopt;
    return UsageError(call.command.name + u" takes "_s + call.command.arguments.phrase, call.command.name);
}

QString UnknownCommandMessage(const QString &command)
{
    QStringList names;
    for (const Command &known : Commands())
        names.append(known.name);
    if (const std::optional<QString> nearest = NearestName(command, names))
        return u"unknown command \""_s + PrintableText(command) + u"\"; did you mean \""_s + *nearest + u"\"?"_s;
    const QString last = names.takeLast();
    return u"unknown command \""_s + PrintableText(command) + u"\": use "_s + names.join(u", "_s) + u" or "_s + last;
}

int ShowText(const QString &text)
{
    Write(stdout, text.toUtf8());
    return SuccessExit;
}

int ShowHelp(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return ShowText(OverviewText());
    // Said without the command: the help of help is the overview.
    const Command &help = *FindCommandRow(u"help");
    if (!help.arguments.accepts(arguments.size()))
        return UsageError(help.name + u" takes "_s + help.arguments.phrase);
    if (const std::optional<CommandHelp> command = FindCommand(arguments.constFirst()))
        return ShowText(CommandText(*command));
    return UsageError(UnknownCommandMessage(arguments.constFirst()));
}

} // namespace Ranvo::Cli
