// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "devicedatagrams.h"
#include "ipv4.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QVarLengthArray>

#include <chrono>

class QNetworkInterface;

namespace Ranvo {

// Recognises the copy of an answer that came back through a second network card on
// the same segment: the same datagram from the same sender, arriving on another path
// (local address or interface) within `span` of one passed on. Each passed datagram
// absorbs at most one copy per other path, so a device that really answers twice
// is passed twice. The record is kept by time, not by send: a copy may lag behind a
// later send. docs/architecture.md says more.
class EchoFilter
{
public:
    using Clock = std::chrono::steady_clock;

    struct Sender
    {
        quint32 address = 0; // IPv4, first octet in the top byte
        quint16 port = 0;
    };

    // Where a datagram came in: the local address it was sent to and the interface.
    struct Path
    {
        quint32 destination = 0;
        uint interfaceIndex = 0;

        friend bool operator==(const Path &, const Path &) = default;
    };

    // Longer than the one-second acknowledgement wait: a copy that lags its original
    // by up to this much may still come in after the command's second.
    static constexpr std::chrono::milliseconds DefaultSpan = LateAnswerSpan;
    static constexpr qsizetype DefaultCapacity = 16384;

    explicit EchoFilter(std::chrono::milliseconds span = DefaultSpan, qsizetype capacity = DefaultCapacity);

    // A request left through `interfaces` interfaces at `now`. Copies are possible,
    // and looked for, until `span` after the last request that left through two or more.
    void noteSend(qsizetype interfaces, Clock::time_point now);
    bool isActive(Clock::time_point now) const { return now < m_activeUntil; }

    // Whether to pass this datagram on (false: it is a copy of one passed on already).
    bool admit(Sender sender, QByteArrayView payload, Path path, Clock::time_point now);

    // Datagrams remembered.
    qsizetype size() const { return m_newer.size() + m_older.size(); }

private:
    struct MessageKey
    {
        quint32 sender = 0;
        quint16 port = 0;
        qsizetype size = 0;
        quint64 digest = 0;

        friend bool operator==(const MessageKey &, const MessageKey &) = default;
        friend size_t qHash(const MessageKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.sender, key.port, key.size, key.digest);
        }
    };

    // One arrival that was passed on, and the paths its copies came in on so far.
    struct Passed
    {
        Clock::time_point at;
        Path path;
        QVarLengthArray<Path, 1> copies; // two cards on one segment: one copy
    };

    using Message = QVarLengthArray<Passed, 2>;

    // A datagram repeated endlessly on one path keeps only its latest arrivals.
    static constexpr qsizetype MaxPassedPerMessage = 16;

    quint64 digest(QByteArrayView payload) const;
    void forget();

    std::chrono::milliseconds m_span;
    qsizetype m_capacity;
    Clock::time_point m_activeUntil;
    size_t m_seed;
    QHash<MessageKey, Message> m_newer;
    QHash<MessageKey, Message> m_older;
};

// Whether a broadcast can come back twice: two of the interfaces it leaves through
// (up, running, able to broadcast, not loopback) have IPv4 addresses in one network,
// as a laptop's wired and wireless cards on one LAN have.
bool InterfacesShareNetwork(const QList<QNetworkInterface> &interfaces);

// Which received datagrams can be a device's answer to this program's requests, for
// an endpoint with EndpointSettings::devicesOnly (the companion). An acknowledgement
// names no device, so the companion must not take for one what a device answered
// another program's run, nor what another program sends:
// - devices answer from their port, 9100: a datagram from any other port is no answer;
// - nothing that arrives before the first request left answers it: it is a late
//   copy of an answer to an earlier run (see EchoFilter) or comes unasked.
// The window takes any sender, as it always has.
class AnswerRule
{
public:
    enum class Verdict {
        Answer,
        NotFromDevicePort,
        BeforeFirstRequest,
    };

    explicit AnswerRule(bool devicesOnly)
        : m_devicesOnly(devicesOnly)
    {
    }

    void noteSend() { m_sent = true; }
    Verdict judge(quint16 senderPort) const
    {
        if (!m_devicesOnly)
            return Verdict::Answer;
        if (senderPort != DevicePort)
            return Verdict::NotFromDevicePort;
        return m_sent ? Verdict::Answer : Verdict::BeforeFirstRequest;
    }
    bool needsSender() const { return m_devicesOnly; }

private:
    bool m_devicesOnly;
    bool m_sent = false;
};

} // namespace Ranvo
