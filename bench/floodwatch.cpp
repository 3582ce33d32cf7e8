// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "floodwatch.h"

#include "console/tform1.h"
#include "protocol/devicedatagrams.h"
#include "udpsocketstats.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 NsPerMs = 1000000;
constexpr int PollMs = 20;
// The flood counts as taken in once the program's socket has been empty and its
// memory has grown by no more than a little (the watch's own records) from one poll
// to the next for this long.
constexpr qint64 SettleMs = 500;
constexpr qint64 SettledGrowthBytes = 256 * 1024;
// After the box closes the window is watched for at least this long, even when
// nothing was waiting behind it.
constexpr qint64 WatchAfterCloseMs = 2000;

double milliseconds(qint64 ns)
{
    return double(ns) / NsPerMs;
}

std::optional<UdpSocketStats> programSocket()
{
    return udpSocketStatsForPort(Ranvo::DevicePort);
}

} // namespace

FloodWatch::FloodWatch(TForm1 &form, Ranvo::DatagramEndpoint &endpoint, const Options &options)
    : m_form(form)
    , m_endpoint(endpoint)
    , m_options(options)
{
    m_model = form.findChild<QTableView *>(u"RanvoGrid"_s)->model();
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int, int last) { rowChanged(last); });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &bottomRight) { rowChanged(bottomRight.row()); });
    connect(&m_control, &QUdpSocket::readyRead, this, &FloodWatch::readControl);
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &FloodWatch::poll);
}

void FloodWatch::start()
{
    if (!m_control.bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        std::fprintf(stderr, "bench_burst: cannot open the flood control socket: %s\n",
                     qPrintable(m_control.errorString()));
        QApplication::exit(1);
        return;
    }
    m_clock.start();
    m_heartbeat.start();
    m_poll.start();
    // The sender answers a discovery with one device, for Factory Defaults to name.
    m_form.findChild<QPushButton *>(u"Button1"_s)->click();
}

void FloodWatch::rowChanged(int row)
{
    if (!m_model->index(row, DeviceGridModel::MacColumn).data().toString().isEmpty())
        m_lastRowNs = now();
}

void FloodWatch::poll()
{
    const qint64 time = now();
    if (time >= m_options.timeoutMs * NsPerMs) {
        finish(true);
        return;
    }
    switch (m_stage) {
    case Stage::Discovering:
        if (m_lastRowNs < 0 || time - m_lastRowNs < 300 * NsPerMs)
            return;
        m_form.selectRow(1);
        m_rssBefore = residentBytes();
        m_stage = Stage::WaitingForBox;
        // The device acknowledges and the program confirms in a box, from inside
        // its datagram handler: the box this flood is about.
        m_form.findChild<QPushButton *>(u"Button2"_s)->click();
        return;
    case Stage::WaitingForBox: {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_box = box;
        m_boxOpenNs = time;
        m_rssBoxOpen = residentBytes();
        const std::optional<UdpSocketStats> stats = programSocket();
        m_dropsAtBox = stats ? stats->drops : 0;
        const QByteArray request =
            "flood " + QByteArray::number(m_options.count) + ' ' + QByteArray::number(m_options.rate, 'f', 0);
        if (m_control.writeDatagram(request, m_options.sender, m_options.controlPort) != request.size()) {
            std::fprintf(stderr, "bench_burst: cannot ask for the flood: %s\n", qPrintable(m_control.errorString()));
            QApplication::exit(1);
            return;
        }
        m_stage = Stage::Flooding;
        return;
    }
    case Stage::Flooding:
        return; // until the sender reports (readControl)
    case Stage::Settling: {
        const std::optional<UdpSocketStats> stats = programSocket();
        const qint64 rss = residentBytes();
        const bool still = stats && stats->queuedBytes == 0 && m_lastRss >= 0 && rss - m_lastRss <= SettledGrowthBytes;
        m_lastRss = rss;
        if (!still) {
            m_stillSinceNs = -1;
            return;
        }
        if (m_stillSinceNs < 0)
            m_stillSinceNs = time;
        if (time - m_stillSinceNs < SettleMs * NsPerMs)
            return;
        m_rssFloodEnd = rss;
        m_dropsFloodEnd = stats->drops;
        m_countersFloodEnd = endpointCounters(m_endpoint);
        closeBox();
        return;
    }
    case Stage::CatchingUp: {
        const qint64 lastChange = std::max(m_lastRowNs, m_closeNs);
        if (time - m_closeNs >= WatchAfterCloseMs * NsPerMs && time - lastChange >= m_options.quietMs * NsPerMs)
            finish(false);
        return;
    }
    }
}

void FloodWatch::readControl()
{
    while (m_control.hasPendingDatagrams()) {
        QByteArray answer(qsizetype(m_control.pendingDatagramSize()), '\0');
        if (m_control.readDatagram(answer.data(), answer.size()) < 0)
            continue;
        // "flooded SENT MICROSECONDS"
        const QList<QByteArray> words = answer.split(' ');
        if (m_stage != Stage::Flooding || words.size() != 3 || words[0] != "flooded")
            continue;
        m_floodSent = words[1].toLongLong();
        m_floodMicroseconds = words[2].toLongLong();
        m_floodDoneNs = now();
        m_lastRss = -1;
        m_stage = Stage::Settling;
    }
}

// Pressed as a user would press OK. The first turn of the main event loop after it
// is the moment the window answers again.
void FloodWatch::closeBox()
{
    m_stage = Stage::CatchingUp;
    m_closeNs = now();
    QTimer::singleShot(0, this, [this] { m_firstTurnNs = now(); });
    if (!m_box) {
        std::fprintf(stderr, "bench_burst: the box closed before the flood was over\n");
        QApplication::exit(1);
        return;
    }
    if (QAbstractButton *ok = m_box->button(QMessageBox::Ok))
        ok->click();
    else
        m_box->reject();
}

void FloodWatch::finish(bool timedOut)
{
    m_poll.stop();
    m_heartbeat.stop();
    if (timedOut && m_box)
        m_box->reject();
    const qint64 end = now();
    int listed = 0;
    for (int row = 1; row < m_form.gridRowCount(); ++row) {
        if (!m_form.cellText(row, DeviceGridModel::MacColumn).isEmpty())
            ++listed;
    }
    const qint64 rssAfter = residentBytes();
    const qint64 mebibyte = 1024 * 1024;
    std::printf("flood_sent=%lld flood_ms=%.1f kernel_drops=%lld rss_before=%lld rss_box=%lld rss_flood_end=%lld "
                "rss_peak=%lld rss_after=%lld flood_growth_mib=%.1f peak_growth_mib=%.1f heartbeat_box_ms=%.1f "
                "first_turn_ms=%.3f heartbeat_after_close_ms=%.1f close_to_still_ms=%.0f listed=%d %s%s\n",
                static_cast<long long>(m_floodSent), double(m_floodMicroseconds) / 1000,
                static_cast<long long>(m_dropsFloodEnd - m_dropsAtBox), static_cast<long long>(m_rssBefore),
                static_cast<long long>(m_rssBoxOpen), static_cast<long long>(m_rssFloodEnd),
                static_cast<long long>(peakResidentBytes()), static_cast<long long>(rssAfter),
                double(m_rssFloodEnd - m_rssBoxOpen) / double(mebibyte),
                double(peakResidentBytes() - m_rssBoxOpen) / double(mebibyte),
                m_heartbeat.worstLatenessMs(m_boxOpenNs, m_closeNs < 0 ? end : m_closeNs),
                m_firstTurnNs < 0 ? -1.0 : milliseconds(m_firstTurnNs - m_closeNs),
                m_closeNs < 0 ? -1.0 : m_heartbeat.worstLatenessMs(m_closeNs, end),
                m_closeNs < 0 ? -1.0 : milliseconds(std::max(m_lastRowNs, m_closeNs) - m_closeNs), listed,
                qPrintable(m_countersFloodEnd.isEmpty() ? endpointCounters(m_endpoint) : m_countersFloodEnd),
                timedOut ? " timed_out=1" : "");
    std::fflush(stdout);
    QApplication::exit(timedOut ? 3 : 0);
}
