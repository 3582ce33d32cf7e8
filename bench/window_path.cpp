// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// window_path: the window's work for each answer of a burst, without the network.
// Hands N announcements, numbered as bench/burst_sender.cpp numbers a burst's (the
// address counts modulo 65,536, so in a burst of a million each address is given by
// about fifteen devices, each with a MAC of its own), straight to the window's
// datagram handler, letting the event loop turn every thousand as the dispatch
// would. Meant to run under callgrind, where the instructions per answer are a
// figure no other load on the machine moves:
//
//   scripts/netns/run-in-netns.sh valgrind --tool=callgrind
//       --toggle-collect='TForm1::UDPUDPRead*' build-bench/bench/window_path 1000000
//
// (one command line, split here to fit).
//
// Prints the rows listed and the processor time the handler took. Sends nothing,
// but creates the window, so it runs only where the benchmark runs.
//
// Usage: window_path [N]   (1000000)

#include "console/tform1.h"
#include "protocol/datagramendpoint.h"
#include "tests/support/testnetwork.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

constexpr quint32 BurstAddressBase = 0xC6120000u; // as the sender numbers a burst

double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!TestNetwork::inTestNetwork()) {
        std::fprintf(stderr, "%s\n", TestNetwork::refusalText("window_path", "bench/run.sh").c_str());
        return 77;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1'000'000;
    if (count < 1 || count > 16'000'000) {
        std::fprintf(stderr, "usage: window_path [N]\n");
        return 2;
    }
    // Built before the clock starts: the sender's work, not the window's.
    std::vector<char> burst;
    burst.reserve(std::size_t(count) * AnnouncementSize);
    for (long number = 1; number <= count; ++number) {
        const quint32 address = BurstAddressBase + (quint32(number) & 0xFFFF);
        const QByteArray datagram =
            BuildAnnouncement({u"Burst-"_s + QString::number(number).rightJustified(7, u'0'),
                               UnpackedAddress(address),
                               80,
                               {0x02, 0x52, 0x01, quint8(number >> 16), quint8(number >> 8), quint8(number)}});
        burst.insert(burst.end(), datagram.begin(), datagram.end());
    }

    TForm1 form;
    form.show();
    QCoreApplication::processEvents();
    const double start = processorSeconds();
    for (long number = 0; number < count; ++number) {
        form.UDPUDPRead(QByteArray::fromRawData(burst.data() + number * AnnouncementSize, AnnouncementSize));
        if (number % 1000 == 999)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const double seconds = processorSeconds() - start;
    std::printf("answers=%ld processor_s=%.3f per_answer_us=%.3f\n", count, seconds, seconds * 1e6 / double(count));
    return 0;
}
