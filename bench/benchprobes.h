// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "protocol/datagramendpoint.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// What bench_burst reads off the running program: its memory, its answers to the
// event loop, and whatever counters its endpoint shows.

// Resident memory now, and the most it has been since the process started (bytes;
// -1 where /proc does not say).
qint64 residentBytes();
qint64 peakResidentBytes();

// How long the threads of this process have run, and how long they have waited,
// runnable, for a processor (Linux schedstat, ns): the window's thread on its own,
// every other thread (the endpoint's receive thread above all) together.
struct ThreadTimes
{
    qint64 windowRunNs = 0;
    qint64 windowWaitNs = 0;
    qint64 otherRunNs = 0;
    qint64 otherWaitNs = 0;

    ThreadTimes operator-(const ThreadTimes &earlier) const
    {
        return {windowRunNs - earlier.windowRunNs, windowWaitNs - earlier.windowWaitNs, otherRunNs - earlier.otherRunNs,
                otherWaitNs - earlier.otherWaitNs};
    }
};
ThreadTimes threadTimes();

// A 10 ms timer on the window's thread. Each beat records when it was due and when
// it came: how long the window stopped answering the user, at any moment.
class Heartbeat : public QObject
{
public:
    static constexpr qint64 IntervalMs = 10;

    explicit Heartbeat(const QElapsedTimer &clock);

    void start();
    void stop();
    // The most a beat that fell due between fromNs and toNs (on the clock given)
    // came late, in ms. A beat counts even when the stall that delayed it ended later.
    double worstLatenessMs(qint64 fromNs, qint64 toNs) const;

private:
    struct Beat
    {
        qint64 startNs;
        qint64 endNs;
    };

    void beat();

    const QElapsedTimer &m_clock;
    QTimer m_timer;
    QList<Beat> m_beats;
    qint64 m_lastBeatNs = 0;
};

// The endpoint's queue figures as "endpoint_dropped=N endpoint_dropped_echoes=N
// endpoint_peak_queued=N endpoint_peak_queued_bytes=N".
QString endpointCounters(const Ranvo::DatagramEndpoint &endpoint);
