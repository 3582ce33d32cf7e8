// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "cli/input/setupplan.h"
#include "cli/output/outputtext.h"
#include "protocol/devicedatagrams.h"

#include <chrono>

// The commands of ranvo-setup, once their arguments are checked: each talks to the
// segment, prints what it has to say and returns the exit code.
namespace Ranvo::Cli {

enum ExitCode : int {
    SuccessExit = 0,
    NoAcknowledgementExit = 1, // some device did not acknowledge
    UsageExit = 2,             // invalid input or usage; nothing was sent
    SocketErrorExit = 3,
    // Done, but standard output could not be written: the same code as a socket
    // that cannot be used, the other way a command fails for want of the system.
    OutputErrorExit = 3,
    // apply and assign stopped by a signal exit with 128 and its number, as shells
    // report it: 130 for SIGINT, 143 for SIGTERM (StopSignalExitCode).
};

int RunDiscover(std::chrono::milliseconds wait, ListingFormat format);
// Until Ctrl+C or SIGTERM, which end it with SuccessExit, through any loss of the
// network; a device is gone after goneAfterMissedRounds silent rounds in a row.
int RunWatch(std::chrono::seconds interval, int goneAfterMissedRounds, ListingFormat format);
int RunSetAddress(const MacAddress &mac, const Ipv4Octets &address);
int RunFactoryDefaults(const MacAddress &mac);
// A checked plan (no errors), device after device, or with dryRun only printed.
int RunPlan(const SetupPlan &plan, ListingFormat format, bool dryRun);

} // namespace Ranvo::Cli
