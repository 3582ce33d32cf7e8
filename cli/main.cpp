// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// ranvo-setup: finds Ranvo appliances on the local segment and gives them their
// first settings from a shell, speaking the same datagrams as the window.

#include "devicelisting.h"
#include "devicerow.h"
#include "setupsession.h"
#include "userinput.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;
using namespace Ranvo;
using namespace Ranvo::Cli;

namespace {

enum ExitCode : int {
    Success = 0,
    NoAcknowledgementExit = 1,
    UsageExit = 2,
    SocketErrorExit = 3,
};

constexpr qsizetype MaxWaitDigits = 9;

void write(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void printLine(std::FILE *stream, const QString &line)
{
    write(stream, line.toUtf8() + '\n');
}

void printError(const QString &message)
{
    printLine(stderr, u"ranvo-setup: "_s + message);
}

int usageError(const QString &message)
{
    printError(message);
    printLine(stderr, u"Try 'ranvo-setup --help'."_s);
    return UsageExit;
}

int invalidMac(const QString &text)
{
    printError(u"invalid MAC address \""_s + text
               + u"\": expected six hex pairs separated by ':' or '-', like 00:0A:FF:10:02:9C"_s);
    return UsageExit;
}

bool isMilliseconds(QStringView text)
{
    if (text.isEmpty() || text.size() > MaxWaitDigits)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

int socketError(const SetupSession &session)
{
    printError(session.errorString());
    return SocketErrorExit;
}

int noAcknowledgement(const QString &possibleCause)
{
    printError(u"No acknowledgement from the device within one second."_s);
    printLine(stderr, possibleCause);
    return NoAcknowledgementExit;
}

QString description()
{
    return uR"(Finds Ranvo appliances on the local network segment and gives them their
first settings (UDP port 9100, broadcast to the whole segment).

Commands:
  discover [--wait MS] [--format table|csv|json]
      Lists every device that answers within MS milliseconds (default 2000), in
      the order the answers came; a device that answers twice is listed twice.
  set-address MAC ADDRESS
      Gives the device with this MAC the IPv4 address ADDRESS (dotted, e.g.
      192.168.1.20; not 0.0.0.0, not starting with 255).
  factory-defaults MAC
      Restores the factory settings of the device with this MAC.

MAC is six hex pairs separated by ':' or '-', e.g. 00:0A:FF:10:02:9C. Devices take
the two setup commands only within two minutes of powering up. An acknowledgement
does not say which device sent it: the first one of the right kind counts.

Exit codes:
  0  success (discover: also when no device answered)
  1  no acknowledgement within one second
  2  invalid input or usage; nothing was sent
  3  socket error, e.g. port 9100 already in use)"_s;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"ranvo-setup"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(RANVO_SETUP_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption waitOption(u"wait"_s, u"discover: how long to collect answers (default 2000)."_s,
                                       u"MS"_s, u"2000"_s);
    const QCommandLineOption formatOption(u"format"_s, u"discover: table (default), csv or json."_s,
                                          u"FORMAT"_s, u"table"_s);
    parser.addOptions({waitOption, formatOption});
    parser.addPositionalArgument(u"command"_s, u"discover, set-address or factory-defaults."_s,
                                 u"COMMAND [ARGUMENTS...]"_s);

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption))
        parser.showHelp(Success);
    if (parser.isSet(u"help-all"_s))
        parser.process(QCoreApplication::arguments()); // prints the help with Qt's options and exits
    if (parser.isSet(versionOption))
        parser.showVersion();

    const QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        return usageError(u"no command given"_s);
    const QString command = arguments.constFirst();
    const qsizetype argumentCount = arguments.size() - 1;

    if (command != u"discover" && (parser.isSet(waitOption) || parser.isSet(formatOption)))
        return usageError(u"--wait and --format go with discover only"_s);

    if (command == u"discover") {
        if (argumentCount != 0)
            return usageError(u"discover takes no arguments"_s);
        const QString waitText = parser.value(waitOption);
        if (!isMilliseconds(waitText))
            return usageError(u"--wait takes a number of milliseconds, not \""_s + waitText + u'"');
        const QString formatText = parser.value(formatOption);
        std::optional<ListingFormat> format;
        if (formatText == u"table")
            format = ListingFormat::Table;
        else if (formatText == u"csv")
            format = ListingFormat::Csv;
        else if (formatText == u"json")
            format = ListingFormat::Json;
        else
            return usageError(u"unknown format \""_s + formatText + u"\": use table, csv or json"_s);

        SetupSession session;
        QList<DeviceAnnouncement> devices;
        if (session.discover(std::chrono::milliseconds(waitText.toInt()), &devices) != SetupSession::Outcome::Done)
            return socketError(session);
        write(stdout, Listing(*format, devices));
        return Success;
    }

    if (command == u"set-address") {
        if (argumentCount != 2)
            return usageError(u"set-address takes a MAC and an address"_s);
        const std::optional<MacAddress> mac = ParseMac(arguments[1]);
        if (!mac)
            return invalidMac(arguments[1]);
        const std::optional<Ipv4Octets> address = ParseIpv4(arguments[2]);
        if (!address) {
            printError(u"invalid IP address \""_s + arguments[2]
                       + u"\": expected four numbers from 0 to 255 separated by dots, like 192.168.1.20"_s);
            return UsageExit;
        }
        if (!IsAssignableAddress(*address)) {
            printError(u"invalid IP address \""_s + arguments[2]
                       + u"\": a device cannot take 0.0.0.0 or an address starting with 255"_s);
            return UsageExit;
        }

        SetupSession session;
        switch (session.sendCommand(BuildSetAddressCommand(*mac, *address), Acknowledgement::SetAddress)) {
        case SetupSession::Outcome::Done:
            printLine(stdout, u"IP Address has been changed successfully"_s);
            return Success;
        case SetupSession::Outcome::NoAcknowledgement:
            return noAcknowledgement(u"Possible causes: the device was powered up more than 2 minutes ago, "
                                     u"or a DHCP server has set its address."_s);
        case SetupSession::Outcome::SocketFailure:
            break;
        }
        return socketError(session);
    }

    if (command == u"factory-defaults") {
        if (argumentCount != 1)
            return usageError(u"factory-defaults takes a MAC"_s);
        const std::optional<MacAddress> mac = ParseMac(arguments[1]);
        if (!mac)
            return invalidMac(arguments[1]);

        SetupSession session;
        switch (session.sendCommand(BuildFactoryDefaultsCommand(*mac), Acknowledgement::FactoryDefaults)) {
        case SetupSession::Outcome::Done:
            printLine(stdout, u"Factory Defaults Set Successfully"_s);
            return Success;
        case SetupSession::Outcome::NoAcknowledgement:
            return noAcknowledgement(u"Factory Defaults must be set within 2 minutes of Ranvo powering up."_s);
        case SetupSession::Outcome::SocketFailure:
            break;
        }
        return socketError(session);
    }

    return usageError(u"unknown command \""_s + command + u"\": use discover, set-address or factory-defaults"_s);
}
