// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "simulatoroptions.h"

#include "fieldparsing.h"
#include "generateddevices.h"
#include "inputcommand.h"
#include "protocol/devicerow.h"

#include <QCommandLineParser>

#include <limits>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Ranvo::Simulator {

namespace {

constexpr qsizetype MaxPowerWindowDigits = 6;

const QString DeviceOptionName = u"device"_s;
const QString RackOptionName = u"rack"_s;
const QString CountOptionName = u"count"_s;
const QString FirstByteOptionName = u"first-byte"_s;
const QString BurstOptionName = u"burst"_s;
const QString PowerWindowOptionName = u"power-window"_s;
const QString LossOptionName = u"loss"_s;
const QString LossSeedOptionName = u"loss-seed"_s;
const QString LagOptionName = u"lag"_s;

std::optional<AckPolicy> parseAck(QStringView text)
{
    if (text == u"now")
        return AckPolicy{};
    if (text == u"never")
        return AckPolicy{false, 0ms};
    if (text.endsWith(u"ms") && IsDecimal(text.chopped(2), 9))
        return AckPolicy{true, std::chrono::milliseconds(text.chopped(2).toInt())};
    return std::nullopt;
}

QString description()
{
    return uR"(Plays Ranvo devices on UDP port 9100 (all addresses) for tests of the setup utility.

Each device answers a discovery request with its announcement, sent to the
requester's address and port. It takes a factory-defaults or set-address command
for its MAC only within its power-up window: --power-window seconds (120 unless
given) from the simulator's start or from the device's last power cycle. Within
the window it answers with "FACT" or "IP  " according to its ACK mode; outside it
ignores the command: no answer, no change. Discovery is answered at any time.

A new address takes effect at the device's next power cycle; until then it
announces the old one. After a factory-defaults command the next power cycle
brings back the factory address, the ADDRESS the device was started with, and
drops any new address. Of several commands before a power cycle the last one
wins. Names and web ports never change.

Device: --device NAME,ADDRESS,PORT,MAC[,ACK]
  NAME     up to 21 Latin-1 characters (may contain commas)
  ADDRESS  factory IPv4 address, e.g. 10.1.2.3
  PORT     web port announced, 0 to 65535
  MAC      e.g. 0A:0B:0C:0D:0E:0F
  ACK      now (default); a delay such as 1500ms (the command is taken at once,
           the answer leaves late); or never (the device takes no command)

Rack: --rack N,ADDRESS[,FIRSTMAC] plays N (1 to 999) devices Rack-01.. that all
have the factory ADDRESS, as a rack of new appliances does, web port 80,
acknowledging at once, with consecutive MACs from FIRSTMAC on. Without FIRSTMAC
the MACs follow those of the --rack before, the first rack's from
02:52:03:00:00:01. Nothing refuses devices that share an address or a MAC, so
--device can play such devices too.

Lag: --lag ADDRESS,MS sends every answer to a datagram from ADDRESS MS (0 to
9999) milliseconds later than it would leave otherwise, as a device behind a
slower path to one of the requester's cards answers.

Devices are played in this order: --device in the order given, --rack, --count.

Burst: --burst N adds N generated devices Burst-0000001.. (198.18.0.0/16,
MAC 02:52:01:00:00:01 onwards) to every answer to a discovery request, and the
whole answer is sent back to back as fast as the socket takes it.

Loss: --loss PERCENT plays a segment that loses datagrams, as a busy wireless
one does, each way and device by device: each device misses PERCENT of what it
would hear (a lost command is not taken) and each answer it sends is lost with
the same chance. The draws come from --loss-seed (default 1), so a run can be
played again. The answers of --burst and what standard input sends are never
lost.

Standard output: "ready" once listening, then one line per datagram received,
including the simulator's own broadcasts, which it does not answer:
  rx SENDER_IP:SENDER_PORT LENGTH HEX      (no HEX for an empty datagram)
With --burst, after each answer to a discovery request:
  sent N                    how many announcements really left
After a flood:
  flooded VALID TOTAL       announcements, and datagrams in all, that left
After a control on standard input, one line for each device it reached:
  power-cycled MAC ADDRESS  the device's MAC and the address it now announces
  silent MAC
  resumed MAC
With --loss, for every datagram lost:
  lost in MAC               the device did not hear a datagram
  lost out MAC              the device's answer was lost

Standard input, one command per line:
  send ADDRESS:PORT HEX     send these bytes (hex, may be empty)
  announce ADDRESS:PORT     send every device's announcement there (a silent
                            device sends none)
  flood ADDRESS:PORT SECONDS SEED
                            for SECONDS (1 to 3600) send about 3000 datagrams a
                            second there from 4 ports of their own: random junk of
                            0 to 9000 bytes, and one in ten an announcement of a
                            new device Flood-0000001.. (198.19.0.0/16, MAC
                            02:52:02:00:00:01 onwards). Junk is never 34 bytes
                            long nor "FACT" or "IP  ". The same SEED (0 to
                            4294967295) gives the same datagrams in the same order.
  power-cycle MAC|all       switch the device with this MAC (or every device) off
                            and on: a command's address takes effect and the
                            power-up window opens again
  silent MAC|all            the device answers nothing at all from now on, not
                            even discovery or an answer it still owes, as if its
                            cable were pulled; a power cycle does not change that
  resume MAC|all            the device answers again
A line that fits none of these, or a control for a MAC that no device has, is
reported on standard error and skipped.

Exit code 2 on bad arguments or when the port cannot be bound.)"_s;
}

} // namespace

void DeclareOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(description());
    parser.addHelpOption();
    parser.addOptions({
        {DeviceOptionName, u"Play this device (repeatable)."_s, u"NAME,ADDRESS,PORT,MAC[,ACK]"_s},
        {RackOptionName, u"Play N devices Rack-01.. sharing one factory ADDRESS, with consecutive MACs (repeatable)."_s,
         u"N,ADDRESS[,FIRSTMAC]"_s},
        {CountOptionName,
         u"Also play N generated devices Ranvo-0001.., announced at 198.51.100.1 onwards, "
         "port 80, MAC 02:52:00:00:00:01 onwards, acknowledging at once."_s,
         u"N"_s},
        {FirstByteOptionName, u"Value of the first, uninterpreted byte of every announcement (default 0)."_s,
         u"0-255"_s, u"0"_s},
        {BurstOptionName,
         u"Answer every discovery request with N more generated devices as well, sent back to back, "
         "and print \"sent N\" after each answer (N up to 1000000)."_s,
         u"N"_s},
        {PowerWindowOptionName,
         u"Devices take commands only within SECONDS (0 to 999999) of the simulator's start or of their "
         "last power cycle; 0: never; always: for as long as they run (default 120)."_s,
         u"SECONDS|always"_s, QString::number(DefaultPowerWindow.count())},
        {LossOptionName,
         u"Lose PERCENT (0 to 100) of the datagrams each device hears and of its answers (default 0)."_s, u"PERCENT"_s,
         u"0"_s},
        {LossSeedOptionName, u"Seed of the losses (0 to 4294967295, default 1)."_s, u"SEED"_s, u"1"_s},
        {LagOptionName, u"Answers to datagrams from ADDRESS leave MS (0 to 9999) milliseconds late."_s,
         u"ADDRESS,MS"_s},
    });
}

std::optional<SimulatorOptions> ReadOptions(const QCommandLineParser &parser, QString *error)
{
    const auto fail = [error](const QString &why) {
        *error = why;
        return std::nullopt;
    };
    SimulatorOptions options;

    for (const QString &argument : parser.values(DeviceOptionName)) {
        const std::optional<DeviceSettings> device = ParseDeviceArgument(argument, error);
        if (!device)
            return std::nullopt;
        options.devices.append(*device);
    }

    std::optional<MacAddress> nextRackMac = RackMacBase;
    for (const QString &argument : parser.values(RackOptionName)) {
        const std::optional<QList<DeviceAnnouncement>> rack = ParseRackArgument(argument, nextRackMac, error);
        if (!rack)
            return std::nullopt;
        for (const DeviceAnnouncement &device : *rack)
            options.devices.append({device, AckPolicy{}});
        const quint64 last = MacNumber(rack->constLast().mac);
        nextRackMac = last < MacNumber(LargestMac) ? std::optional(MacFromNumber(last + 1)) : std::nullopt;
    }

    if (parser.isSet(CountOptionName)) {
        const QString countText = parser.value(CountOptionName);
        if (!IsDecimal(countText, 5) || countText.toInt() > MaxGeneratedDevices)
            return fail(u"--count must be a number from 0 to "_s + QString::number(MaxGeneratedDevices));
        for (int number = 1; number <= countText.toInt(); ++number)
            options.devices.append({GeneratedDevice(number), AckPolicy{}});
    }

    const QString firstByteText = parser.value(FirstByteOptionName);
    if (!IsDecimal(firstByteText, 3) || firstByteText.toUInt() > 255)
        return fail(u"--first-byte must be a number from 0 to 255"_s);
    options.firstByte = quint8(firstByteText.toUInt());

    if (parser.isSet(BurstOptionName)) {
        const QString burstText = parser.value(BurstOptionName);
        if (!IsDecimal(burstText, 7) || burstText.toInt() > MaxBurst)
            return fail(u"--burst must be a number from 0 to "_s + QString::number(MaxBurst));
        options.burst = burstText.toInt();
    }

    const std::optional<PowerWindow> window = ParsePowerWindow(parser.value(PowerWindowOptionName));
    if (!window)
        return fail(u"--power-window must be a number of seconds from 0 to 999999, or always"_s);
    options.powerWindow = *window;

    const QString lossText = parser.value(LossOptionName);
    if (!IsDecimal(lossText, 3) || lossText.toInt() > 100)
        return fail(u"--loss must be a number from 0 to 100"_s);
    options.lossPercent = lossText.toInt();
    const QString seedText = parser.value(LossSeedOptionName);
    bool seedOk = false;
    const qulonglong seed = seedText.toULongLong(&seedOk);
    if (!IsDecimal(seedText, 10) || !seedOk || seed > std::numeric_limits<quint32>::max())
        return fail(u"--loss-seed must be a number from 0 to 4294967295"_s);
    options.lossSeed = quint32(seed);
    if (parser.isSet(LagOptionName)) {
        const QStringList fields = parser.value(LagOptionName).split(u',');
        const std::optional<Ipv4Octets> address = fields.size() == 2 ? ParseDottedQuad(fields[0]) : std::nullopt;
        if (!address || !IsDecimal(fields[1], 4))
            return fail(u"--lag must be ADDRESS,MS with MS from 0 to 9999"_s);
        options.lag = AnswerLag{*address, std::chrono::milliseconds(fields[1].toInt())};
    }
    return options;
}

// The fields are taken from the right, so a name may itself contain commas
// ("Lab, floor 2,10.1.2.3,80,...").
std::optional<DeviceSettings> ParseDeviceArgument(const QString &argument, QString *error)
{
    QList<QStringView> fields = QStringView(argument).split(u',');
    const auto fail = [&](const QString &why) {
        *error = u"bad --device \""_s + argument + u"\": "_s + why;
        return std::nullopt;
    };
    if (fields.size() < 4)
        return fail(u"expected NAME,ADDRESS,PORT,MAC[,ACK]"_s);

    DeviceSettings device;
    // A trailing field that is no MAC is the acknowledgement mode if a MAC stands
    // before it; otherwise it is a mistyped MAC and is reported as such.
    if (!ParseMac(fields.last()) && fields.size() >= 5 && ParseMac(fields[fields.size() - 2])) {
        const std::optional<AckPolicy> ack = parseAck(fields.takeLast());
        if (!ack)
            return fail(u"ACK must be now, never or a delay such as 1500ms"_s);
        device.ack = *ack;
    }

    const QStringView macText = fields.takeLast();
    const std::optional<MacAddress> mac = ParseMac(macText);
    if (!mac)
        return fail(u"\""_s + macText + u"\" is not a MAC address like 0A:0B:0C:0D:0E:0F"_s);
    const QStringView portText = fields.takeLast();
    const std::optional<quint16> port = ParsePort(portText);
    if (!port)
        return fail(u"\""_s + portText + u"\" is not a port number (0 to 65535)"_s);
    const QStringView addressText = fields.takeLast();
    const std::optional<Ipv4Octets> address = ParseDottedQuad(addressText);
    if (!address)
        return fail(u"\""_s + addressText + u"\" is not an IPv4 address like 10.1.2.3"_s);

    QString name;
    for (qsizetype i = 0; i < fields.size(); ++i)
        name += (i > 0 ? u","_s : QString()) + fields[i];
    if (name.size() > NameFieldSize)
        return fail(u"the name is longer than 21 characters"_s);
    for (QChar c : std::as_const(name)) {
        if (c.unicode() > 0xFF)
            return fail(u"the name has a character outside Latin-1"_s);
    }

    device.factory = {name, *address, *port, *mac};
    return device;
}

std::optional<QList<DeviceAnnouncement>>
ParseRackArgument(const QString &argument, const std::optional<MacAddress> &defaultFirstMac, QString *error)
{
    const QList<QStringView> fields = QStringView(argument).split(u',');
    const auto fail = [&](const QString &why) {
        *error = u"bad --rack \""_s + argument + u"\": "_s + why;
        return std::nullopt;
    };
    if (fields.size() < 2 || fields.size() > 3)
        return fail(u"expected N,ADDRESS[,FIRSTMAC]"_s);
    if (!IsDecimal(fields[0], 3) || fields[0].toInt() < 1)
        return fail(u"N must be a number from 1 to "_s + QString::number(MaxRackSize));
    const std::optional<Ipv4Octets> address = ParseDottedQuad(fields[1]);
    if (!address)
        return fail(u"\""_s + fields[1] + u"\" is not an IPv4 address like 10.1.2.3"_s);
    std::optional<MacAddress> firstMac = defaultFirstMac;
    if (fields.size() == 3) {
        firstMac = ParseMac(fields[2]);
        if (!firstMac)
            return fail(u"\""_s + fields[2] + u"\" is not a MAC address like 0A:0B:0C:0D:0E:0F"_s);
    }
    if (!firstMac)
        return fail(u"no MAC follows the last rack's FF:FF:FF:FF:FF:FF; give FIRSTMAC"_s);
    QList<DeviceAnnouncement> devices = RackDevices(fields[0].toInt(), *address, *firstMac);
    if (devices.isEmpty())
        return fail(u"the MACs from "_s + MacText(*firstMac) + u" on run past FF:FF:FF:FF:FF:FF"_s);
    return devices;
}

std::optional<PowerWindow> ParsePowerWindow(QStringView text)
{
    if (text == u"always")
        return PowerWindow{};
    if (!IsDecimal(text, MaxPowerWindowDigits))
        return std::nullopt;
    return PowerWindow{std::chrono::seconds(text.toInt())};
}

} // namespace Ranvo::Simulator
