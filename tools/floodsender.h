// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "fieldparsing.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

class QUdpSocket;

namespace Ranvo::Simulator {

// The `flood` input command: junk of every length up to a jumbo frame with one
// announcement of a new device in ten, from several ports at once, at a rate a busy
// segment can really carry. Prints "flooded VALID TOTAL" when the time is up.
class FloodSender : public QObject
{
public:
    explicit FloodSender(quint8 firstByte);
    ~FloodSender() override;

    // False, with the reason printed, while a flood runs or when its sockets cannot
    // be opened.
    bool start(const Endpoint &target, int seconds, quint32 seed);

private:
    void makeDatagram();
    void sendSome();

    quint8 m_firstByte = 0;
    std::vector<std::unique_ptr<QUdpSocket>> m_sockets;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::chrono::nanoseconds m_duration{0};
    Endpoint m_target;
    QRandomGenerator m_random;
    std::vector<quint32> m_words;
    QByteArray m_next; // made but not yet taken by the kernel
    bool m_hasNext = false;
    bool m_nextValid = false;
    int m_devices = 0;
    qint64 m_attempts = 0;
    qint64 m_valid = 0;
    qint64 m_total = 0;
};

} // namespace Ranvo::Simulator
