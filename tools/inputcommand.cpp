// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "inputcommand.h"

#include "protocol/devicerow.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Simulator {

namespace {

std::optional<ControlCommand::Action> controlAction(QStringView word)
{
    if (word == u"power-cycle")
        return ControlCommand::Action::PowerCycle;
    if (word == u"silent")
        return ControlCommand::Action::Silence;
    if (word == u"resume")
        return ControlCommand::Action::Resume;
    return std::nullopt;
}

} // namespace

std::optional<InputCommand> ParseInputLine(QStringView line)
{
    const QList<QStringView> words = line.split(u' ');
    if (words.isEmpty())
        return std::nullopt;

    if (const std::optional<ControlCommand::Action> action = controlAction(words[0])) {
        if (words.size() != 2)
            return std::nullopt;
        if (words[1] == u"all")
            return ControlCommand{*action, std::nullopt};
        if (const std::optional<MacAddress> mac = ParseMac(words[1]))
            return ControlCommand{*action, *mac};
        return std::nullopt;
    }

    const std::optional<Endpoint> target = words.size() >= 2 ? ParseEndpoint(words[1]) : std::nullopt;
    if (!target)
        return std::nullopt;
    if (words[0] == u"send" && words.size() <= 3) {
        // No HEX sends an empty datagram, which is a case worth testing too.
        if (const std::optional<QByteArray> bytes = ParseHex(words.size() == 3 ? words[2] : QStringView()))
            return SendCommand{*target, *bytes};
    } else if (words[0] == u"announce" && words.size() == 2) {
        return AnnounceCommand{*target};
    } else if (words[0] == u"flood" && words.size() == 4 && IsDecimal(words[2], 4) && IsDecimal(words[3], 10)) {
        const int seconds = words[2].toInt();
        bool seedOk = false;
        const quint32 seed = words[3].toUInt(&seedOk);
        if (seconds >= 1 && seconds <= FloodMaxSeconds && seedOk)
            return FloodCommand{*target, seconds, seed};
    }
    return std::nullopt;
}

QString InputLineForms()
{
    return u"\"send ADDRESS:PORT HEX\", \"announce ADDRESS:PORT\", \"flood ADDRESS:PORT SECONDS SEED\", "
           "\"power-cycle MAC|all\", \"silent MAC|all\" or \"resume MAC|all\""_s;
}

} // namespace Ranvo::Simulator
