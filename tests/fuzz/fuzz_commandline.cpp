// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Any command line at all, through what ranvo-setup reads it with: the option
// parser set up with the companion's own options, the nearest command or option name
// offered for a slip of the finger, and the readers of numbers, addresses, MACs and
// output formats. Checked after each: a value read is within its range and reads
// back the same once written, and a name offered is one of the names.
//
// Input: the arguments, separated by NUL bytes, read as UTF-8.

#include "cli/help/helptext.h"
#include "cli/input/nearestname.h"
#include "cli/input/userinput.h"
#include "cli/output/outputtext.h"
#include "protocol/devicerow.h"

#include "fuzzcheck.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

using namespace Ranvo;
using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

namespace {

// The ranges the companion reads numbers in: seconds to wait or watch, rounds.
constexpr std::pair<qint64, qint64> Ranges[]{{1, 3600}, {1, 1000}, {0, 60}, {-5, 5}};

void checkNearest(const QString &typed, const QStringList &names)
{
    const std::optional<QString> nearest = NearestName(typed, names);
    if (nearest)
        check(names.contains(*nearest));
    // A name typed whole is its own nearest, where no other name begins with it.
    if (names.contains(typed)) {
        const auto begun = std::count_if(names.cbegin(), names.cend(),
                                         [&typed](const QString &name) { return name.startsWith(typed); });
        if (begun == 1)
            check(nearest == typed);
    }
}

void checkValue(const QString &text)
{
    for (const auto &[minimum, maximum] : Ranges) {
        if (const std::optional<qint64> number = ParseNumber(text, minimum, maximum)) {
            check(*number >= minimum && *number <= maximum);
            check(ParseNumber(QString::number(*number), minimum, maximum) == number);
        }
    }
    if (const std::optional<Ipv4Octets> address = Cli::ParseIpv4(text))
        check(Cli::ParseIpv4(AddressText(*address)) == address);
    if (const std::optional<MacAddress> mac = ParseMac(text))
        check(ParseMac(MacText(*mac)) == mac);
    [[maybe_unused]] const std::optional<ListingFormat> format = ParseListingFormat(text);
    // The messages that quote what was typed hold no control character of it.
    for (const QString &message : {InvalidMacMessage(text), InvalidAddressMessage(text)})
        check(printable(message));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QStringList arguments{u"ranvo-setup"_s};
    for (const QByteArray &argument : QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0'))
        arguments.append(QString::fromUtf8(argument));

    QList<QCommandLineOption> options;
    QStringList optionNames;
    for (const QList<OptionHelp> &group : {GeneralOptions(), CommandOptions()}) {
        for (const OptionHelp &option : group) {
            options.append(option.shortName.isEmpty()
                               ? QCommandLineOption(option.name, option.summary, option.valueName)
                               : QCommandLineOption({option.shortName, option.name}, option.summary, option.valueName));
            optionNames.append(option.name);
        }
    }
    QStringList commandNames;
    for (const CommandHelp &command : CompanionCommands())
        commandNames.append(command.name);

    QCommandLineParser parser;
    parser.addOptions(options);
    if (!parser.parse(arguments)) {
        for (const QString &unknown : parser.unknownOptionNames())
            checkNearest(unknown, optionNames);
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        const QString &command = positional.constFirst();
        check(FindCommand(command).has_value() == commandNames.contains(command));
        checkNearest(command, commandNames);
    }
    for (const QString &argument : positional)
        checkValue(argument);
    for (const QString &name : optionNames) {
        if (parser.isSet(name)) {
            for (const QString &value : parser.values(name))
                checkValue(value);
        }
    }
    return 0;
}
