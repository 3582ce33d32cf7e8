// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QtGlobal>

#include <atomic>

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
class ReceiveBudget
{
public:
    struct Counts
    {
        qsizetype waiting = 0;      // datagrams reserved and not yet released
        qsizetype waitingBytes = 0;
        qsizetype peak = 0;         // the most that ever waited at once
        qsizetype peakBytes = 0;
        quint64 dropped = 0;        // refused for want of room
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
    const qsizetype m_maxDatagrams;
    const qsizetype m_maxBytes;
    std::atomic<qsizetype> m_waiting{0};
    std::atomic<qsizetype> m_waitingBytes{0};
    std::atomic<qsizetype> m_peak{0};
    std::atomic<qsizetype> m_peakBytes{0};
    std::atomic<quint64> m_dropped{0};
};

} // namespace Ranvo
