// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "cli/input/setupplan.h"
#include "cli/output/outputtext.h"

#include <chrono>

namespace Ranvo::Cli {

// `provision PLAN`: a checked plan (no errors) set up as its bench powers up, on the
// rounds of a watch (SetupSession::watch), each planned device sent its address as
// RackProvisioning says, paced. Returns SuccessExit once every device is verified;
// NoAcknowledgementExit at the time-out, StopSignalExitCode() (130, 143, 129) on
// SIGINT, SIGTERM or SIGHUP, each after a final line for every device not verified;
// SocketErrorExit when the socket cannot be opened. A dry run listens for the first
// round only and sends no set-address: its lines say how each device is judged, and
// it returns SuccessExit when every device is verified, NoAcknowledgementExit if not.
int RunProvision(const SetupPlan &plan, ListingFormat format, std::chrono::seconds timeout, int goneAfterMissedRounds,
                 bool dryRun = false);

} // namespace Ranvo::Cli
