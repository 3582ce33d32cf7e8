// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "devicedatagrams.h"

#include <QStringView>

#include <chrono>
#include <optional>

// Dotted IPv4 as every part of the program reads it, the packed form the address
// tables use, and the protocol's time limit for an acknowledgement.
namespace Ranvo {

// How long a device is given to acknowledge a command, from the moment the command
// is on the wire. The window and the companion wait exactly this long.
inline constexpr std::chrono::milliseconds AcknowledgementWait{1000};

// How late, from the command's send, an answer or the copy of one through a second
// card on the same segment may still come in and be told apart from the answers to
// the next command. An acknowledgement names no device: the companion listens this
// long after each command before it sends the next one or exits, and drops copies
// within it. Later ones can still be taken for the next command's.
inline constexpr std::chrono::milliseconds LateAnswerSpan{2000};

// 32 bits, first octet in the top byte.
constexpr quint32 PackedAddress(const Ipv4Octets &address)
{
    return (quint32(address[0]) << 24) | (quint32(address[1]) << 16) | (quint32(address[2]) << 8) | quint32(address[3]);
}

constexpr Ipv4Octets UnpackedAddress(quint32 address)
{
    return {quint8(address >> 24), quint8(address >> 16), quint8(address >> 8), quint8(address)};
}

// What one dotted part may look like. Every form takes one to three decimal digits
// and nothing else: no sign, no blank, no hex, no short form such as "10.1".
enum class OctetForm {
    // 0 to 255 without leading zeros: what a person types for a command. Some tools
    // read "010" as octal, so it is refused rather than guessed at.
    Plain,
    // 0 to 255, leading zeros allowed ("010" is 10): texts this program or its
    // simulator wrote, and a test's command line.
    ZeroPadded,
    // Any one to three digits, a value over 255 counting as 255: the address control's
    // fields, which cap what is typed into them.
    Capped,
};

// Reads four dotted parts from `position` on and leaves `position` just after the
// fourth; whatever follows is the caller's. On failure `position` is unspecified.
std::optional<Ipv4Octets> ReadIpv4(QStringView text, qsizetype &position, OctetForm form);

// The whole text is a dotted address.
std::optional<Ipv4Octets> ParseIpv4(QStringView text, OctetForm form);

} // namespace Ranvo
