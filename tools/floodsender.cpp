// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "floodsender.h"

#include "generateddevices.h"
#include "protocol/devicedatagrams.h"
#include "simulatoroutput.h"
#include "socketsending.h"

#include <QUdpSocket>

#include <cstring>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Ranvo::Simulator {

namespace {

// Heavy enough to keep the program's receive path busy, light enough that the
// kernel need not drop any of it.
constexpr int FloodSocketCount = 4;
constexpr int FloodRatePerSecond = 3000;
constexpr int FloodValidOneIn = 10;
constexpr int FloodMaxJunkSize = 9000;
constexpr int FloodMaxPerTick = 64; // after a stall, catch up gently, not in one gush

} // namespace

FloodSender::FloodSender(quint8 firstByte)
    : m_firstByte(firstByte)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1ms);
    connect(&m_timer, &QTimer::timeout, this, &FloodSender::sendSome);
}

FloodSender::~FloodSender() = default;

bool FloodSender::start(const Endpoint &target, int seconds, quint32 seed)
{
    if (m_timer.isActive()) {
        PrintError(u"a flood is already running"_s);
        return false;
    }
    if (m_sockets.empty()) {
        for (int i = 0; i < FloodSocketCount; ++i) {
            auto socket = std::make_unique<QUdpSocket>();
            // Any free port: the program must take junk from several senders at once.
            if (!socket->bind(QHostAddress::AnyIPv4, 0)) {
                PrintError(u"cannot open a flood socket: "_s + socket->errorString());
                m_sockets.clear();
                return false;
            }
            m_sockets.push_back(std::move(socket));
        }
    }
    m_target = target;
    m_random.seed(seed);
    m_duration = std::chrono::seconds(seconds);
    m_hasNext = false;
    m_devices = 0;
    m_attempts = 0;
    m_valid = 0;
    m_total = 0;
    m_clock.start();
    m_timer.start();
    return true;
}

// The next datagram of the flood, the same sequence for the same seed.
void FloodSender::makeDatagram()
{
    m_hasNext = true;
    m_nextValid = m_random.bounded(FloodValidOneIn) == 0;
    if (m_nextValid) {
        m_next = BuildAnnouncement(FloodDevice(++m_devices), m_firstByte);
        return;
    }
    // Junk never has the length of an announcement, nor is it an acknowledgement,
    // so that the valid announcements counted are exactly the ones listed.
    qsizetype size = m_random.bounded(FloodMaxJunkSize + 1);
    if (size == AnnouncementSize)
        ++size;
    m_words.resize(std::size_t((size + 3) / 4));
    m_next = QByteArray(size, Qt::Uninitialized);
    if (size > 0) {
        m_random.fillRange(m_words.data(), qsizetype(m_words.size()));
        std::memcpy(m_next.data(), m_words.data(), std::size_t(size));
    }
    if (RecognizeAcknowledgement(m_next) != Acknowledgement::None)
        m_next[0] = char(~m_next[0]);
}

void FloodSender::sendSome()
{
    const std::chrono::nanoseconds elapsed(m_clock.nsecsElapsed());
    if (elapsed >= m_duration) {
        m_timer.stop();
        PrintLine(stdout, QByteArray("flooded " + QByteArray::number(m_valid) + ' ' + QByteArray::number(m_total)));
        return;
    }
    const qint64 due = elapsed.count() * FloodRatePerSecond / 1000000000;
    for (int i = 0; i < FloodMaxPerTick && m_attempts < due; ++i) {
        if (!m_hasNext)
            makeDatagram();
        QUdpSocket &socket = *m_sockets[std::size_t(m_attempts % FloodSocketCount)];
        switch (TrySend(socket, m_next, m_target.address, m_target.port)) {
        case SendResult::Busy:
            return; // the same datagram again at the next tick
        case SendResult::Failed:
            PrintSendError(socket, m_next.size(), m_target.address, m_target.port);
            break;
        case SendResult::Sent:
            ++m_total;
            if (m_nextValid)
                ++m_valid;
            break;
        }
        ++m_attempts;
        m_hasNext = false;
    }
}

} // namespace Ranvo::Simulator
