// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "fieldparsing.h"
#include "protocol/devicedatagrams.h"

#include <QString>

#include <optional>
#include <variant>

// The lines a test writes to the simulator's standard input, one command each.
namespace Ranvo::Simulator {

inline constexpr int FloodMaxSeconds = 3600;

// send ADDRESS:PORT [HEX]
struct SendCommand
{
    Endpoint target;
    QByteArray bytes;

    friend bool operator==(const SendCommand &, const SendCommand &) = default;
};

// announce ADDRESS:PORT
struct AnnounceCommand
{
    Endpoint target;

    friend bool operator==(const AnnounceCommand &, const AnnounceCommand &) = default;
};

// flood ADDRESS:PORT SECONDS SEED
struct FloodCommand
{
    Endpoint target;
    int seconds = 0;
    quint32 seed = 0;

    friend bool operator==(const FloodCommand &, const FloodCommand &) = default;
};

// power-cycle|silent|resume MAC|all
struct ControlCommand
{
    enum class Action { PowerCycle, Silence, Resume };

    Action action = Action::PowerCycle;
    std::optional<MacAddress> mac; // none: every device

    friend bool operator==(const ControlCommand &, const ControlCommand &) = default;
};

using InputCommand = std::variant<SendCommand, AnnounceCommand, FloodCommand, ControlCommand>;

// One line with its words separated by single spaces (QString::simplified()).
std::optional<InputCommand> ParseInputLine(QStringView line);

// The forms a line may take, for the message about a line that fits none.
QString InputLineForms();

} // namespace Ranvo::Simulator
