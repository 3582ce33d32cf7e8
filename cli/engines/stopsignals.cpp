// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/engines/stopsignals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t stopSignalled = 0; // the signal's number once one came

} // namespace

// A signal handler may do no more than set a flag of this type.
extern "C" {
static void onStopSignal(int signal)
{
    stopSignalled = signal;
}
}

namespace Ranvo::Cli {

void CatchStopSignals()
{
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
#if defined(SIGHUP)
    // The terminal closed or the session ended: stop as for SIGTERM, with every
    // line printed that can still be.
    std::signal(SIGHUP, onStopSignal);
#endif
}

bool StopRequested()
{
    return stopSignalled != 0;
}

int StopSignalExitCode()
{
    constexpr int SignalExitBase = 128;
    const int signal = stopSignalled;
    return signal == 0 ? 0 : SignalExitBase + signal;
}

} // namespace Ranvo::Cli
