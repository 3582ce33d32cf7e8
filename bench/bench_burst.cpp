// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// bench_burst: the program's side of the burst benchmark (bench/run.sh). It creates
// the real main window (offscreen) and drives it as a user would.
//
// By default it presses Discover once and watches the list fill while the sender
// across the namespace pair answers with a burst, then prints one line:
//
//   listed=N first_to_last_ms=F click_to_last_ms=T heartbeat_worst_ms=H rss_growth=B
//   bytes_per_row=R drops=D rcvbuf=S delivered=A delivered_first_to_last_ms=G
//   click_to_first_delivered_ms=I click_to_delivered_ms=C window_cpu_ms=W
//   window_wait_ms=V other_cpu_ms=O other_wait_ms=Q endpoint_...=...
//
// listed           rows with a MAC once the list has been still for --quiet-ms
// first_to_last_ms from the first row appearing to the last
// click_to_last_ms from the click on Discover to the last row appearing
// heartbeat_worst  the most a 10 ms timer on the window's thread fired late during
//                  the burst: how long the window stopped answering the user
// rss_growth       resident memory after the burst less before the click
// drops, rcvbuf    the kernel's figures for the program's socket on port 9100
// delivered        answers the endpoint handed to the window's handler, the time
//                  from the first to the last, and from the click to the first and
//                  to the last: delivered / click_to_delivered is the rate at which
//                  the program drained the burst, from asking to having taken in
//                  all it took
// window_cpu_ms    from the click to the end, the time the window's thread ran, and
// window_wait_ms   how long it waited, runnable, for a processor; other_*: the same
//                  for all other threads together (the endpoint's receive thread)
// endpoint_...     drop and queue counters the endpoint shows, if any
//
// With --flood COUNT it holds the program in a box instead (see floodwatch.h) while
// COUNT announcements arrive, RATE a second, and prints:
//
//   flood_sent=N flood_ms=T kernel_drops=D rss_before=B rss_box=O rss_flood_end=E
//   rss_peak=P rss_after=A flood_growth_mib=G peak_growth_mib=H heartbeat_box_ms=X
//   first_turn_ms=F heartbeat_after_close_ms=W close_to_still_ms=C listed=L
//   endpoint_...=...
//
// flood_sent, _ms      what the sender sent, and how long that took
// kernel_drops         datagrams the kernel dropped for the program during the flood
// rss_*                resident memory (bytes) before Factory Defaults, with the box
//                      open, at the end of the flood (box still open), the highest
//                      ever, and once the list is still after the box closed
// flood_growth_mib     rss_flood_end less rss_box; peak_growth_mib: rss_peak less rss_box
// heartbeat_box_ms     worst lateness of the 10 ms timer while the box was open
// first_turn_ms        from pressing OK to the window's event loop taking its first
//                      turn: how soon the window answers again
// heartbeat_after_close_ms  worst lateness from pressing OK to the end
// close_to_still_ms    from pressing OK to the last row the flood added
// listed               rows in the list at the end
//
// Usage: bench_burst [--quiet-ms MS] [--timeout-ms MS]
//                    [--flood COUNT --control ADDRESS:PORT [--flood-rate RATE]]

#include "burstwatch.h"
#include "console/tform1.h"
#include "floodwatch.h"
#include "protocol/datagramendpoint.h"
#include "tests/support/testnetwork.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct Options
{
    qint64 quietMs = 2000;
    qint64 timeoutMs = 120000;
    qint64 flood = -1;
    double floodRate = 0;
    QHostAddress sender;
    quint16 controlPort = 0;
};

std::optional<Options> parseOptions(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        const QString name = arguments[i];
        const QString text = arguments.value(i + 1);
        bool ok = false;
        if (name == u"--control") {
            const qsizetype colon = text.lastIndexOf(u':');
            options.sender = QHostAddress(text.first(std::max<qsizetype>(colon, 0)));
            options.controlPort = text.sliced(colon + 1).toUShort(&ok);
            if (colon <= 0 || options.sender.protocol() != QAbstractSocket::IPv4Protocol || !ok)
                return std::nullopt;
            continue;
        }
        const qint64 value = text.toLongLong(&ok);
        if (!ok || value < 0)
            return std::nullopt;
        if (name == u"--quiet-ms" && value > 0)
            options.quietMs = value;
        else if (name == u"--timeout-ms" && value > 0)
            options.timeoutMs = value;
        else if (name == u"--flood")
            options.flood = value;
        else if (name == u"--flood-rate")
            options.floodRate = double(value);
        else
            return std::nullopt;
    }
    if (options.flood >= 0 && options.controlPort == 0)
        return std::nullopt;
    return options;
}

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
        std::fprintf(stderr, "usage: bench_burst [--quiet-ms MS] [--timeout-ms MS]\n"
                             "                   [--flood COUNT --control ADDRESS:PORT [--flood-rate RATE]]\n");
        return 2;
    }

    TForm1 form;
    form.show();
    auto *endpoint = form.findChild<Ranvo::DatagramEndpoint *>(u"UDP"_s);
    if (!form.findChild<QTableView *>(u"RanvoGrid"_s) || !form.findChild<QPushButton *>(u"Button1"_s)
        || !form.findChild<QPushButton *>(u"Button2"_s) || !endpoint) {
        std::fprintf(stderr, "bench_burst: the main window has no RanvoGrid list, Button1, Button2 or UDP endpoint\n");
        return 1;
    }
    std::unique_ptr<BurstWatch> burst;
    std::unique_ptr<FloodWatch> flood;
    if (options->flood >= 0) {
        flood = std::make_unique<FloodWatch>(form, *endpoint,
                                             FloodWatch::Options{options->flood, options->floodRate, options->sender,
                                                                 options->controlPort, options->quietMs,
                                                                 options->timeoutMs});
    } else {
        burst = std::make_unique<BurstWatch>(form, *endpoint, options->quietMs, options->timeoutMs);
    }
    // Started once the window is up and painted, as a user would.
    QTimer::singleShot(500, &form, [&burst, &flood] {
        if (burst)
            burst->start();
        else
            flood->start();
    });
    return QApplication::exec();
}
