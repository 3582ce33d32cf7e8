// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "protocol/devicedatagrams.h"
#include "simulateddevice.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class QCommandLineParser;

// The simulator's command line: what it plays and how.
namespace Ranvo::Simulator {

// Real appliances take the setup commands for two minutes after they power up.
inline constexpr std::chrono::seconds DefaultPowerWindow{120};

// One device as the command line describes it.
struct DeviceSettings
{
    DeviceAnnouncement factory;
    AckPolicy ack;

    friend bool operator==(const DeviceSettings &, const DeviceSettings &) = default;
};

// Answers to datagrams from `address` leave `lag` later than the others: a second
// card whose path to the devices is slower than the first's.
struct AnswerLag
{
    Ipv4Octets address{};
    std::chrono::milliseconds lag{0};

    friend bool operator==(const AnswerLag &, const AnswerLag &) = default;
};

struct SimulatorOptions
{
    QList<DeviceSettings> devices;
    quint8 firstByte = 0;
    int burst = -1; // below 0: no burst, and no "sent" line either
    PowerWindow powerWindow = DefaultPowerWindow;
    // Of every datagram a device hears or answers, this share in percent is lost,
    // drawn from a generator seeded with lossSeed: the same seed loses the same ones.
    int lossPercent = 0;
    quint32 lossSeed = 1;
    std::optional<AnswerLag> lag;
};

// Adds the options and the description that --help shows.
void DeclareOptions(QCommandLineParser &parser);

// The options of a parser that DeclareOptions prepared and that parsed the command
// line; none, with the reason in `error`, when a value is wrong.
std::optional<SimulatorOptions> ReadOptions(const QCommandLineParser &parser, QString *error);

// NAME,ADDRESS,PORT,MAC[,ACK]
std::optional<DeviceSettings> ParseDeviceArgument(const QString &argument, QString *error);

// N,ADDRESS[,FIRSTMAC]; without FIRSTMAC the MACs start at `defaultFirstMac`, and
// without that too the rack is refused.
std::optional<QList<DeviceAnnouncement>>
ParseRackArgument(const QString &argument, const std::optional<MacAddress> &defaultFirstMac, QString *error);

// SECONDS (0 to 999999) or "always".
std::optional<PowerWindow> ParsePowerWindow(QStringView text);

} // namespace Ranvo::Simulator
