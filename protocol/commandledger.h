// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "devicedatagrams.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <chrono>

namespace Ranvo {

// Which command an acknowledgement answers. An acknowledgement names no device, only
// the kind of command it answers, so it can be told apart by its kind and its time
// alone. Hence one command of each kind at a time: a command waits until no answer to
// the previous one of its kind can still come (LateAnswerSpan from its last send), and
// an acknowledgement counts only for the command of its kind within that span, once.
// A device that answers twice, or the copy of an answer that got past the endpoint's
// EchoFilter, is a repeat; an acknowledgement with no such command is unasked for.
// Time is handed in, so the rule can be followed without a clock.
class CommandLedger
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Verdict {
        InTime,  // the command's first answer, within its second
        Late,    // its first answer, after its second (noteTimedOut), within the late span
        Repeat,  // the command has had its answer: a second one, or a copy
        Unasked, // no command of its kind within the late span
    };

    // How long from `now` `command` must be held before it goes out, so that an answer
    // to the previous command of its kind cannot be taken for its own: zero when it
    // may go at once. Sending again the very command still waiting within its second
    // (the user clicked twice) may go at once: the device is the same and its answer
    // still counts once.
    std::chrono::milliseconds holdBeforeSending(Acknowledgement kind, QByteArrayView command,
                                                Clock::time_point now) const;

    // How long from `now` until no answer to any command noted so far can still come:
    // zero when none can. A caller that sends one command at a time and leaves the
    // segment quiet behind each (the next command may be of either kind, or come from
    // another run that knows nothing of this one) waits this out, answered or not: a
    // device that answers twice, or a copy, may still come.
    std::chrono::milliseconds holdUntilQuiet(Clock::time_point now) const;

    // `command` of `kind` went out at `now`. Whether it is a new command (false: it
    // repeated the one still waiting, whose second keeps running from its first send).
    bool noteSent(Acknowledgement kind, QByteArrayView command, Clock::time_point now);

    // The waiting command of `kind` had no answer within its second.
    void noteTimedOut(Acknowledgement kind);

    // An acknowledgement of `kind` arrived at `now`: whose it is, recorded.
    Verdict take(Acknowledgement kind, Clock::time_point now);

private:
    enum class State {
        None,
        Waiting,
        TimedOut,
        Answered,
    };

    struct Command
    {
        QByteArray bytes;
        Clock::time_point lastSent;
        State state = State::None;
    };

    Command &commandOf(Acknowledgement kind) { return m_commands[slotOf(kind)]; }
    const Command &commandOf(Acknowledgement kind) const { return m_commands[slotOf(kind)]; }
    static std::size_t slotOf(Acknowledgement kind) { return kind == Acknowledgement::SetAddress ? 1 : 0; }

    std::array<Command, 2> m_commands;
};

} // namespace Ranvo
