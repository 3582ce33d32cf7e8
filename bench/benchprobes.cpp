// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "benchprobes.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 NsPerMs = 1000000;

// "VmHWM:    123456 kB" from /proc/self/status.
qint64 statusKilobytes(QByteArrayView key)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(key))
            return line.sliced(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

qint64 residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

qint64 peakResidentBytes()
{
    const qint64 kilobytes = statusKilobytes("VmHWM:");
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

ThreadTimes threadTimes()
{
    ThreadTimes times;
    const QString self = QString::number(::getpid());
    const QStringList threads = QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        QFile schedstat(u"/proc/self/task/%1/schedstat"_s.arg(thread));
        if (!schedstat.open(QIODevice::ReadOnly))
            continue; // a thread that ended meanwhile
        const QList<QByteArray> fields = schedstat.readAll().split(' ');
        const qint64 run = fields.value(0).toLongLong();
        const qint64 wait = fields.value(1).toLongLong();
        if (thread == self) {
            times.windowRunNs += run;
            times.windowWaitNs += wait;
        } else {
            times.otherRunNs += run;
            times.otherWaitNs += wait;
        }
    }
    return times;
}

Heartbeat::Heartbeat(const QElapsedTimer &clock)
    : m_clock(clock)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(int(IntervalMs));
    connect(&m_timer, &QTimer::timeout, this, &Heartbeat::beat);
}

void Heartbeat::start()
{
    m_lastBeatNs = m_clock.nsecsElapsed();
    m_timer.start();
}

void Heartbeat::stop()
{
    m_timer.stop();
}

double Heartbeat::worstLatenessMs(qint64 fromNs, qint64 toNs) const
{
    qint64 worst = 0;
    for (const Beat &beat : m_beats) {
        if (beat.startNs >= fromNs && beat.startNs <= toNs)
            worst = std::max(worst, beat.endNs - beat.startNs - IntervalMs * NsPerMs);
    }
    return double(worst) / NsPerMs;
}

void Heartbeat::beat()
{
    const qint64 now = m_clock.nsecsElapsed();
    m_beats.append({m_lastBeatNs, now});
    m_lastBeatNs = now;
}

QString endpointCounters(const Ranvo::DatagramEndpoint &endpoint)
{
    const Ranvo::DatagramEndpoint::Statistics statistics = endpoint.statistics();
    return u"endpoint_dropped=%1 endpoint_dropped_echoes=%2 endpoint_peak_queued=%3 endpoint_peak_queued_bytes=%4"_s
        .arg(statistics.droppedQueueFull)
        .arg(statistics.droppedEchoes)
        .arg(statistics.peakQueued)
        .arg(statistics.peakQueuedBytes);
}
