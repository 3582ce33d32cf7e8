// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// ranvo-device-simulator: plays one or more Ranvo devices on UDP port 9100 so that
// the program can be tested end to end without hardware. It answers discovery
// requests and commands the way the appliances do, logs every datagram it hears on
// standard output and takes commands on standard input to send datagrams of its own
// and to power-cycle, silence or resume its devices.
//
// Where to look:
//   simulateddevice.h   one device: what it answers to a datagram at a given time,
//                       its power-up window, pending address and silence
//   devicesimulator.h   the socket, the clock and standard input around the devices
//   simulatoroptions.h  the command line and the --help text
//   inputcommand.h      the lines read from standard input
//   generateddevices.h  devices made up by number: --count, --rack, burst, flood
//   floodsender.h       the junk flood; socketsending.h, sending at full speed
//   simulatoroutput.h   output lines, and outside text made plain

#include "devicesimulator.h"
#include "simulatoroptions.h"
#include "simulatoroutput.h"

#include <QCommandLineParser>
#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

constexpr int UsageExitCode = 2;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"ranvo-device-simulator"_s);

    QCommandLineParser parser;
    Ranvo::Simulator::DeclareOptions(parser);

    const auto usageError = [](const QString &message) {
        Ranvo::Simulator::PrintError(message);
        Ranvo::Simulator::PrintLine(stderr, "Try --help.");
        return UsageExitCode;
    };

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(u"help"_s))
        parser.showHelp(0);
    if (parser.isSet(u"help-all"_s))
        parser.process(QCoreApplication::arguments()); // prints the help with Qt's options and exits
    if (!parser.positionalArguments().isEmpty())
        return usageError(u"unexpected argument \""_s + parser.positionalArguments().constFirst() + u'"');

    QString error;
    const std::optional<Ranvo::Simulator::SimulatorOptions> options = Ranvo::Simulator::ReadOptions(parser, &error);
    if (!options)
        return usageError(error);

    Ranvo::Simulator::DeviceSimulator simulator(*options);
    if (!simulator.listen())
        return UsageExitCode;
    return app.exec();
}
