// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "benchprobes.h"

#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegularExpression>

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

bool speaksOfDrops(QByteArrayView name)
{
    static const QRegularExpression words(u"drop|discard|overflow|lost|queue"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    return words.match(QString::fromLatin1(name)).hasMatch();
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

QString endpointCounters(const QObject *endpoint)
{
    QStringList counters;
    const QMetaObject *meta = endpoint->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (speaksOfDrops(property.name()))
            counters << u"endpoint_%1=%2"_s.arg(QLatin1StringView(property.name()),
                                                property.read(endpoint).toString());
    }
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Method || method.parameterCount() != 0
            || !speaksOfDrops(method.name()))
            continue;
        qint64 value = 0;
        bool read = false;
        if (method.returnType() == QMetaType::LongLong)
            read = method.invoke(const_cast<QObject *>(endpoint), Qt::DirectConnection, Q_RETURN_ARG(qint64, value));
        else if (method.returnType() == QMetaType::Int || method.returnType() == QMetaType::UInt) {
            int small = 0;
            read = method.invoke(const_cast<QObject *>(endpoint), Qt::DirectConnection, Q_RETURN_ARG(int, small));
            value = small;
        }
        if (read)
            counters << u"endpoint_%1=%2"_s.arg(QLatin1StringView(method.name())).arg(value);
    }
    return counters.isEmpty() ? u"endpoint_dropped=-"_s : counters.join(u' ');
}
