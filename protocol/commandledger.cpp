// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "commandledger.h"

#include "ipv4.h"

#include <algorithm>

namespace Ranvo {

std::chrono::milliseconds CommandLedger::holdBeforeSending(Acknowledgement kind, QByteArrayView command,
                                                           Clock::time_point now) const
{
    const Command &previous = commandOf(kind);
    if (previous.state == State::None)
        return {};
    if (previous.state == State::Waiting && previous.bytes == command)
        return {};
    const auto until = previous.lastSent + LateAnswerSpan;
    return std::max(std::chrono::milliseconds{}, std::chrono::ceil<std::chrono::milliseconds>(until - now));
}

std::chrono::milliseconds CommandLedger::holdUntilQuiet(Clock::time_point now) const
{
    std::chrono::milliseconds hold{};
    for (const Command &command : m_commands) {
        if (command.state != State::None)
            hold =
                std::max(hold, std::chrono::ceil<std::chrono::milliseconds>(command.lastSent + LateAnswerSpan - now));
    }
    return hold;
}

bool CommandLedger::noteSent(Acknowledgement kind, QByteArrayView command, Clock::time_point now)
{
    Command &current = commandOf(kind);
    const bool repeat = current.state == State::Waiting && current.bytes == command;
    if (!repeat) {
        current.bytes = command.toByteArray();
        current.state = State::Waiting;
    }
    // A repeat may be answered up to the late span after it went out.
    current.lastSent = now;
    return !repeat;
}

void CommandLedger::noteTimedOut(Acknowledgement kind)
{
    Command &current = commandOf(kind);
    if (current.state == State::Waiting)
        current.state = State::TimedOut;
}

CommandLedger::Verdict CommandLedger::take(Acknowledgement kind, Clock::time_point now)
{
    Command &current = commandOf(kind);
    if (current.state == State::None || now - current.lastSent > LateAnswerSpan)
        return Verdict::Unasked;
    switch (current.state) {
    case State::Waiting:
        current.state = State::Answered;
        return Verdict::InTime;
    case State::TimedOut:
        current.state = State::Answered;
        return Verdict::Late;
    default:
        return Verdict::Repeat;
    }
}

} // namespace Ranvo
