// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "benchprobes.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

class QAbstractItemModel;
class QMessageBox;
class TForm1;

// The flood with a box open: Discover lists a device, Factory Defaults is pressed
// for it and acknowledged, and while the program's confirmation box is open (a box
// shown from the datagram handler, which holds the program's dispatch) the sender
// floods it with announcements of new devices. Then the box is closed as a user
// would, and the window is watched while it catches up. Prints one line (see
// bench_burst.cpp for its fields).
class FloodWatch : public QObject
{
public:
    struct Options
    {
        qint64 count = 0;
        double rate = 0; // announcements a second; 0: as fast as they go
        QHostAddress sender;
        quint16 controlPort = 0;
        qint64 quietMs = 2000;
        qint64 timeoutMs = 600000;
    };

    FloodWatch(TForm1 &form, Ranvo::DatagramEndpoint &endpoint, const Options &options);

    void start();

private:
    enum class Stage { Discovering, WaitingForBox, Flooding, Settling, CatchingUp };

    void rowChanged(int row);
    void poll();
    void readControl();
    void closeBox();
    void finish(bool timedOut);
    qint64 now() const { return m_clock.nsecsElapsed(); }

    TForm1 &m_form;
    Ranvo::DatagramEndpoint &m_endpoint;
    Options m_options;
    QAbstractItemModel *m_model = nullptr;
    QElapsedTimer m_clock;
    Heartbeat m_heartbeat{m_clock};
    QTimer m_poll;
    QUdpSocket m_control;
    Stage m_stage = Stage::Discovering;
    QPointer<QMessageBox> m_box;

    qint64 m_lastRowNs = -1;
    qint64 m_boxOpenNs = -1;
    qint64 m_floodDoneNs = -1;
    qint64 m_stillSinceNs = -1;
    qint64 m_closeNs = -1;
    qint64 m_firstTurnNs = -1;
    qint64 m_floodSent = -1;
    qint64 m_floodMicroseconds = -1;

    qint64 m_rssBefore = -1;
    qint64 m_rssBoxOpen = -1;
    qint64 m_rssFloodEnd = -1;
    qint64 m_lastRss = -1;
    qint64 m_dropsAtBox = 0;
    qint64 m_dropsFloodEnd = 0;
    QString m_countersFloodEnd;
};
