// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "burstwatch.h"

#include "console/tform1.h"
#include "protocol/datagramendpoint.h"
#include "udpsocketstats.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPushButton>
#include <QTableView>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 NsPerMs = 1000000;

double milliseconds(qint64 ns)
{
    return double(ns) / NsPerMs;
}

} // namespace

BurstWatch::BurstWatch(TForm1 &form, Ranvo::DatagramEndpoint &endpoint, qint64 quietMs, qint64 timeoutMs)
    : m_form(form)
    , m_endpoint(endpoint)
    , m_quietMs(quietMs)
    , m_timeoutMs(timeoutMs)
{
    // Rows count from the moment their MAC text is there, however the model
    // announces them: a changed row or a row inserted with its texts.
    m_model = form.findChild<QTableView *>(u"RanvoGrid"_s)->model();
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int, int last) { rowChanged(last); });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &bottomRight) { rowChanged(bottomRight.row()); });
    // Directly, after the window's own handler: the moment each answer has been
    // taken in, one at a time, as the endpoint hands them on. Our own request,
    // heard back, is no answer.
    endpoint.connectReceiver(this, &BurstWatch::delivered);

    m_check.setInterval(50);
    connect(&m_check, &QTimer::timeout, this, &BurstWatch::checkDone);
}

void BurstWatch::start()
{
    m_residentBefore = residentBytes();
    m_timesBefore = threadTimes();
    m_clock.start();
    m_heartbeat.start();
    m_check.start();
    m_clickNs = m_clock.nsecsElapsed();
    m_form.findChild<QPushButton *>(u"Button1"_s)->click();
}

void BurstWatch::rowChanged(int row)
{
    if (m_model->index(row, DeviceGridModel::MacColumn).data().toString().isEmpty())
        return;
    const qint64 now = m_clock.nsecsElapsed();
    if (m_firstRowNs < 0)
        m_firstRowNs = now;
    m_lastRowNs = now;
}

void BurstWatch::delivered(const QByteArray &datagram)
{
    if (datagram.size() != Ranvo::AnnouncementSize)
        return;
    const qint64 now = m_clock.nsecsElapsed();
    if (m_firstDeliveredNs < 0)
        m_firstDeliveredNs = now;
    m_lastDeliveredNs = now;
    ++m_delivered;
}

void BurstWatch::checkDone()
{
    const qint64 now = m_clock.nsecsElapsed();
    const bool quiet = m_firstRowNs >= 0 && now - m_lastRowNs >= m_quietMs * NsPerMs;
    if (!quiet && now < m_timeoutMs * NsPerMs)
        return;
    m_check.stop();
    m_heartbeat.stop();
    // The threads' times first: the count of listed rows below is the benchmark's
    // own, not the program's.
    const ThreadTimes times = threadTimes() - m_timesBefore;

    int listed = 0;
    for (int row = 1; row < m_form.gridRowCount(); ++row) {
        if (!m_form.cellText(row, DeviceGridModel::MacColumn).isEmpty())
            ++listed;
    }
    const qint64 growth = residentBytes() - m_residentBefore;
    const std::optional<UdpSocketStats> stats = udpSocketStatsForPort(Ranvo::DevicePort);
    std::printf("listed=%d first_to_last_ms=%.3f click_to_last_ms=%.3f heartbeat_worst_ms=%.3f rss_growth=%lld "
                "bytes_per_row=%lld drops=%lld rcvbuf=%lld delivered=%lld delivered_first_to_last_ms=%.3f "
                "click_to_first_delivered_ms=%.3f click_to_delivered_ms=%.3f window_cpu_ms=%.1f window_wait_ms=%.1f "
                "other_cpu_ms=%.1f "
                "other_wait_ms=%.1f %s%s\n",
                listed, m_firstRowNs < 0 ? 0.0 : milliseconds(m_lastRowNs - m_firstRowNs),
                m_lastRowNs < 0 ? 0.0 : milliseconds(m_lastRowNs - m_clickNs),
                m_heartbeat.worstLatenessMs(0, m_lastRowNs < 0 ? now : m_lastRowNs), static_cast<long long>(growth),
                static_cast<long long>(listed > 0 ? growth / listed : 0),
                static_cast<long long>(stats ? stats->drops : -1),
                static_cast<long long>(stats ? stats->receiveBuffer : -1), static_cast<long long>(m_delivered),
                m_delivered > 0 ? milliseconds(m_lastDeliveredNs - m_firstDeliveredNs) : 0.0,
                m_delivered > 0 ? milliseconds(m_firstDeliveredNs - m_clickNs) : 0.0,
                m_delivered > 0 ? milliseconds(m_lastDeliveredNs - m_clickNs) : 0.0, milliseconds(times.windowRunNs),
                milliseconds(times.windowWaitNs), milliseconds(times.otherRunNs), milliseconds(times.otherWaitNs),
                qPrintable(endpointCounters(m_endpoint)), quiet ? "" : " timed_out=1");
    std::fflush(stdout);
    QApplication::exit(quiet ? 0 : 3);
}
