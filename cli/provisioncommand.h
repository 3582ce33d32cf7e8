// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "outputtext.h"
#include "setupplan.h"

#include <chrono>

namespace Ranvo::Cli {

// `provision PLAN`: a checked plan (no errors) set up as its rack powers up. A
// discovery request goes out every second; each planned device is sent its
// set-address as RackProvisioning says, one command at a time. Returns SuccessExit
// once every device is verified; NoAcknowledgementExit at the time-out, StopSignalExitCode()
// (130, 143) on SIGINT or SIGTERM, each after a final line for every device
// not verified; SocketErrorExit when a datagram cannot be sent.
int RunProvision(const SetupPlan &plan, ListingFormat format, std::chrono::seconds timeout);

} // namespace Ranvo::Cli
