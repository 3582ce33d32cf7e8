// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// bench_burst: the program's side of the burst benchmark (bench/run.sh). It creates
// the real main window, presses Discover once and watches the list fill while the
// simulator across the namespace pair answers with a burst, then prints one line:
//
//   listed=N first_to_last_ms=F click_to_last_ms=T heartbeat_worst_ms=H rss_growth=B
//   bytes_per_row=R drops=D rcvbuf=S
//
// listed           rows with a MAC once the list has been still for --quiet-ms
// first_to_last_ms from the first row appearing to the last
// click_to_last_ms from the click on Discover to the last row appearing
// heartbeat_worst  the most a 10 ms timer on the window's thread fired late during
//                  the burst: how long the window stopped answering the user
// rss_growth       resident memory after the burst less before the click
// drops, rcvbuf    the kernel's figures for the program's socket on port 9100
//
// Usage: bench_burst [--quiet-ms MS] [--timeout-ms MS]

#include "testnetwork.h"
#include "tform1.h"
#include "udpsocketstats.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 HeartbeatMs = 10;
constexpr qint64 NsPerMs = 1000000;

struct Options
{
    qint64 quietMs = 2000;
    qint64 timeoutMs = 120000;
};

std::optional<Options> parseOptions(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        bool ok = false;
        const qint64 value = arguments.value(i + 1).toLongLong(&ok);
        if (!ok || value <= 0)
            return std::nullopt;
        if (arguments[i] == u"--quiet-ms")
            options.quietMs = value;
        else if (arguments[i] == u"--timeout-ms")
            options.timeoutMs = value;
        else
            return std::nullopt;
    }
    return options;
}

qint64 residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

// Watches the list fill. Rows count from the moment their MAC text is there, however
// the model announces them: a changed row or a row inserted with its texts.
class BurstWatch : public QObject
{
public:
    BurstWatch(TForm1 &form, const Options &options)
        : m_form(form)
        , m_options(options)
    {
        const auto *grid = form.findChild<QTableView *>(u"RanvoGrid"_s);
        m_model = grid->model();
        connect(m_model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int, int last) { rowChanged(last); });
        connect(m_model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &, const QModelIndex &bottomRight) { rowChanged(bottomRight.row()); });

        m_heartbeat.setTimerType(Qt::PreciseTimer);
        m_heartbeat.setInterval(int(HeartbeatMs));
        connect(&m_heartbeat, &QTimer::timeout, this, &BurstWatch::beat);
        m_check.setInterval(50);
        connect(&m_check, &QTimer::timeout, this, &BurstWatch::checkDone);
    }

    void start()
    {
        m_residentBefore = residentBytes();
        m_clock.start();
        m_heartbeat.start();
        m_lastBeatNs = m_clock.nsecsElapsed();
        m_check.start();
        m_clickNs = m_clock.nsecsElapsed();
        m_form.findChild<QPushButton *>(u"Button1"_s)->click();
    }

private:
    void rowChanged(int row)
    {
        if (m_model->index(row, DeviceGridModel::MacColumn).data().toString().isEmpty())
            return;
        const qint64 now = m_clock.nsecsElapsed();
        if (m_firstRowNs < 0)
            m_firstRowNs = now;
        m_lastRowNs = now;
    }

    void beat()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_beats.append({m_lastBeatNs, now});
        m_lastBeatNs = now;
    }

    // The burst runs from the click to the last row; a beat counts if it was due in
    // that time, even when the stall that delayed it ended after the last row.
    qint64 worstLatenessNs() const
    {
        qint64 worst = 0;
        for (const Beat &beat : m_beats) {
            if (beat.startNs <= m_lastRowNs)
                worst = std::max(worst, beat.endNs - beat.startNs - HeartbeatMs * NsPerMs);
        }
        return worst;
    }

    void checkDone()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const bool quiet = m_firstRowNs >= 0 && now - m_lastRowNs >= m_options.quietMs * NsPerMs;
        if (!quiet && now < m_options.timeoutMs * NsPerMs)
            return;
        m_check.stop();
        m_heartbeat.stop();

        int listed = 0;
        for (int row = 1; row < m_form.gridRowCount(); ++row) {
            if (!m_form.cellText(row, DeviceGridModel::MacColumn).isEmpty())
                ++listed;
        }
        const qint64 growth = residentBytes() - m_residentBefore;
        const std::optional<UdpSocketStats> stats = udpSocketStatsForPort(9100);
        std::printf("listed=%d first_to_last_ms=%.3f click_to_last_ms=%.3f heartbeat_worst_ms=%.3f rss_growth=%lld "
                    "bytes_per_row=%lld drops=%lld rcvbuf=%lld%s\n",
                    listed, m_firstRowNs < 0 ? 0.0 : double(m_lastRowNs - m_firstRowNs) / NsPerMs,
                    m_lastRowNs < 0 ? 0.0 : double(m_lastRowNs - m_clickNs) / NsPerMs,
                    double(worstLatenessNs()) / NsPerMs, static_cast<long long>(growth),
                    static_cast<long long>(listed > 0 ? growth / listed : 0),
                    static_cast<long long>(stats ? stats->drops : -1),
                    static_cast<long long>(stats ? stats->receiveBuffer : -1), quiet ? "" : " timed_out=1");
        std::fflush(stdout);
        QApplication::exit(quiet ? 0 : 3);
    }

    TForm1 &m_form;
    Options m_options;
    QAbstractItemModel *m_model = nullptr;
    QElapsedTimer m_clock;
    QTimer m_heartbeat;
    QTimer m_check;
    qint64 m_residentBefore = 0;
    qint64 m_clickNs = 0;
    qint64 m_firstRowNs = -1;
    qint64 m_lastRowNs = -1;
    struct Beat
    {
        qint64 startNs;
        qint64 endNs;
    };
    QList<Beat> m_beats;
    qint64 m_lastBeatNs = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    if (!Ranvo::TestNetwork::inTestNetwork()) {
        std::fprintf(stderr, "%s\n", Ranvo::TestNetwork::refusalText("bench_burst", "bench/run.sh").c_str());
        return 2;
    }
    // A benchmark has no screen to show on.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<Options> options = parseOptions(QApplication::arguments());
    if (!options) {
        std::fprintf(stderr, "usage: bench_burst [--quiet-ms MS] [--timeout-ms MS]\n");
        return 2;
    }

    TForm1 form;
    form.show();
    if (!form.findChild<QTableView *>(u"RanvoGrid"_s) || !form.findChild<QPushButton *>(u"Button1"_s)) {
        std::fprintf(stderr, "bench_burst: the main window has no RanvoGrid list or Button1 button\n");
        return 1;
    }
    BurstWatch watch(form, *options);
    // Pressed once the window is up and painted, as a user would.
    QTimer::singleShot(500, &watch, [&watch] { watch.start(); });
    return QApplication::exec();
}
