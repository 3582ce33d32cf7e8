// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstddef>

namespace Ranvo {

// How many received datagrams, and how many bytes of them, may wait between the
// receive thread and their dispatch. A socket's own buffer has a fixed size and the
// kernel drops what does not fit; this keeps the program's queue the same: what
// arrives beyond the limit is dropped and counted, the newest first, so that a flood
// while dispatch is held (a message box open from a handler) cannot take the
// machine's memory.
//
// One thread reserves (the receive thread), any thread releases; every figure can
// be read from any thread.
//
// Both sides run once for every datagram of a burst, on two processors at once, so
// each writes only counters of its own that only ever grow: reserved by the receive
// thread, released by the others. The reserving side looks at what was released
// only when its last look says the queue is full or at a new peak, so the two sides
// do not pull one memory line back and forth for every datagram.
class ReceiveBudget
{
public:
    struct Counts
    {
        qsizetype waiting = 0; // datagrams reserved and not yet released
        qsizetype waitingBytes = 0;
        qsizetype peak = 0; // the most that ever waited at once
        qsizetype peakBytes = 0;
        quint64 dropped = 0; // refused for want of room
    };

    ReceiveBudget(qsizetype maxDatagrams, qsizetype maxBytes);

    // Takes room for one datagram of `bytes`; false, and counted as dropped, when
    // either limit would be passed. Only ever called from one thread.
    bool tryReserve(qsizetype bytes);
    // Gives back the room of one datagram taken off the queue.
    void release(qsizetype bytes);

    qsizetype maxDatagrams() const { return m_maxDatagrams; }
    qsizetype maxBytes() const { return m_maxBytes; }
    // Each figure is read on its own: while datagrams come and go they may not all
    // belong to the same moment.
    Counts counts() const;

private:
    // A cache line each for what the two sides write.
    static constexpr std::size_t LineSize = 64;

    // Refreshes the reserving side's view of what has been released.
    void lookAtReleased();

    const qsizetype m_maxDatagrams;
    const qsizetype m_maxBytes;

    // Written by the reserving thread only.
    alignas(LineSize) std::atomic<qsizetype> m_reserved{0};
    std::atomic<qsizetype> m_reservedBytes{0};
    std::atomic<qsizetype> m_peak{0};
    std::atomic<qsizetype> m_peakBytes{0};
    std::atomic<quint64> m_dropped{0};
    // The reserving thread's last look at the released counters: never more than
    // they are, so the room it reckons with is never more than there is.
    qsizetype m_releasedSeen = 0;
    qsizetype m_releasedBytesSeen = 0;

    // Written by the releasing threads.
    alignas(LineSize) std::atomic<qsizetype> m_released{0};
    std::atomic<qsizetype> m_releasedBytes{0};
};

} // namespace Ranvo
