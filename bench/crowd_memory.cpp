// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Memory after crowds of devices that came and went: bursts of N announcements of
// new devices handed straight to the window (then Clear) or to the bookkeeping of
// `discover --watch` (then rounds without them until they are gone). Prints the
// resident memory at the start and after each burst has gone. Nothing is sent or
// received: the announcements are built in memory, so it needs no network.
//
// Usage: crowd_memory window|watch [--bursts B] [--devices N] [--trim]   (6, 100000)
//   --trim: also after the allocator has been asked to hand back every free page
//   (glibc's malloc_trim), which tells what the program still holds from what the
//   allocator keeps for later.

#include "benchprobes.h"
#include "cli/engines/devicewatch.h"
#include "console/tform1.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#include <malloc.h>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

double megabytes(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// Burst b's device i: a new name, address and MAC in every burst.
DeviceAnnouncement crowdDevice(int burst, int number)
{
    const quint32 serial = quint32(burst) * 1'000'000u + quint32(number);
    return {u"Crowd-%1"_s.arg(serial, 8, 10, QChar(u'0')),
            UnpackedAddress(0xC6120000u + serial),
            80,
            {0x02, 0x52, 0x04, quint8(serial >> 16), quint8(serial >> 8), quint8(serial)}};
}

bool trimAlso = false;

void report(const char *when, qint64 peak)
{
    std::printf("%-28s resident %7.1f MB (peak so far %7.1f MB)", when, megabytes(residentBytes()), megabytes(peak));
#if defined(__GLIBC__)
    if (trimAlso) {
        ::malloc_trim(0);
        std::printf(", %7.1f MB once trimmed", megabytes(residentBytes()));
    }
#endif
    std::printf("\n");
    std::fflush(stdout);
}

int runWindow(int bursts, int devices)
{
    TForm1 form;
    form.show();
    QCoreApplication::processEvents();
    report("window at start", peakResidentBytes());
    for (int burst = 1; burst <= bursts; ++burst) {
        for (int number = 1; number <= devices; ++number) {
            form.UDPUDPRead(BuildAnnouncement(crowdDevice(burst, number)));
            if (number % 1000 == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        form.Button5Click(); // Clear
        QCoreApplication::processEvents();
        report(qPrintable(u"window after burst %1, Clear"_s.arg(burst)), peakResidentBytes());
    }
    return 0;
}

int runWatch(int bursts, int devices)
{
    Cli::DeviceWatch watch;
    const LocalNetworks local = LocalNetworks::current();
    report("watch at start", peakResidentBytes());
    for (int burst = 1; burst <= bursts; ++burst) {
        for (int number = 1; number <= devices; ++number)
            watch.hear(crowdDevice(burst, number), local);
        watch.endRound(local);
        qsizetype gone = 0;
        for (int round = 0; round < Cli::DeviceWatch::DefaultGoneAfterMissedRounds; ++round)
            gone += watch.endRound(local).size();
        if (gone != devices || watch.presentCount() != 0) {
            std::fprintf(stderr, "crowd_memory: %lld of %d devices gone\n", static_cast<long long>(gone), devices);
            return 1;
        }
        // The watch goes on: one more round, as a second later.
        watch.endRound(local);
        report(qPrintable(u"watch after burst %1, gone"_s.arg(burst)), peakResidentBytes());
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(u"what"_s, u"window or watch"_s);
    parser.addOptions({{u"bursts"_s, u"How many crowds (6)."_s, u"B"_s, u"6"_s},
                       {u"devices"_s, u"Devices in each (100000)."_s, u"N"_s, u"100000"_s},
                       {u"trim"_s, u"Also show resident memory once the allocator handed back free pages."_s}});
    parser.process(app);
    const QString what = parser.positionalArguments().value(0);
    trimAlso = parser.isSet(u"trim"_s);
    const int bursts = parser.value(u"bursts"_s).toInt();
    const int devices = parser.value(u"devices"_s).toInt();
    if (bursts < 1 || devices < 1 || devices > 999'999 || (what != u"window" && what != u"watch")) {
        std::fprintf(stderr, "usage: crowd_memory window|watch [--bursts B] [--devices N<1000000]\n");
        return 2;
    }
    return what == u"window" ? runWindow(bursts, devices) : runWatch(bursts, devices);
}
