// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

// Ctrl+C (SIGINT), SIGTERM and, where the system has it, SIGHUP (the terminal
// closed) as a request to stop, for a command that runs until the user ends it or
// accounts for every device when stopped. Standard C++ signals, and SIGHUP only
// where it is defined, so it works wherever the program is built; the handler just
// sets a flag that the event loop polls.
namespace Ranvo::Cli {

void CatchStopSignals();
bool StopRequested();
// The exit code a shell reports for the signal that asked to stop: 130 for SIGINT,
// 143 for SIGTERM, 129 for SIGHUP (128 and the signal's number); 0 while none came.
int StopSignalExitCode();

} // namespace Ranvo::Cli
