// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "benchprobes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QAbstractItemModel;
class TForm1;

// One Discover answered by a burst: presses Discover, watches the answers reach the
// program's handler and the list, and prints one line once the list has been still
// for the quiet time (see bench_burst.cpp for its fields).
class BurstWatch : public QObject
{
public:
    BurstWatch(TForm1 &form, Ranvo::DatagramEndpoint &endpoint, qint64 quietMs, qint64 timeoutMs);

    void start();

private:
    void rowChanged(int row);
    void delivered(const QByteArray &datagram);
    void checkDone();

    TForm1 &m_form;
    Ranvo::DatagramEndpoint &m_endpoint;
    qint64 m_quietMs;
    qint64 m_timeoutMs;
    QAbstractItemModel *m_model = nullptr;
    QElapsedTimer m_clock;
    Heartbeat m_heartbeat{m_clock};
    QTimer m_check;
    qint64 m_residentBefore = 0;
    ThreadTimes m_timesBefore;
    qint64 m_clickNs = 0;
    qint64 m_firstRowNs = -1;
    qint64 m_lastRowNs = -1;
    qint64 m_delivered = 0;
    qint64 m_firstDeliveredNs = -1;
    qint64 m_lastDeliveredNs = -1;
};
