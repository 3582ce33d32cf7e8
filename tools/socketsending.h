// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QHostAddress>

#include <chrono>

class QUdpSocket;

// Sending at full speed, as a burst or a flood does: the kernel may refuse a
// datagram for lack of buffer room just then, which is worth waiting out.
namespace Ranvo::Simulator {

// How long a sender waits for the kernel to take a datagram it refused for lack of
// buffer room, before it calls the failure real.
inline constexpr std::chrono::milliseconds SendRetryLimit{1000};

enum class SendResult { Sent, Busy, Failed };

// One attempt.
SendResult TrySend(QUdpSocket &socket, const QByteArray &bytes, const QHostAddress &address, quint16 port);

// Returns once the socket can take a datagram again, or after `timeout`.
void WaitUntilWritable(const QUdpSocket &socket, std::chrono::milliseconds timeout);

void PrintSendError(const QUdpSocket &socket, qsizetype size, const QHostAddress &address, quint16 port);

} // namespace Ranvo::Simulator
