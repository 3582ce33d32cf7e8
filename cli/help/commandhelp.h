// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "cli/help/helpdocument.h"

// The text of each command of ranvo-setup, one file each, and the notes several of
// them share. A new command adds its function here and its row to the table of
// commands (cli/commands/commandtable.cpp); a new option of a command goes into its `options`, which is also
// what the command line accepts for it.
namespace Ranvo::Cli {

CommandHelp DiscoverHelp();
CommandHelp SetAddressHelp();
CommandHelp FactoryDefaultsHelp();
CommandHelp ApplyHelp();
CommandHelp AssignHelp();
CommandHelp ProvisionHelp();
CommandHelp HelpHelp();

// The options several commands take.
OptionHelp FormatOption();
OptionHelp DryRunOption();

// Shared notes.
HelpBlock MacNote();             // how a MAC is written
HelpBlock PowerUpNote();         // the two minutes after power-up
HelpBlock AcknowledgementNote(); // an acknowledgement names no device
HelpBlock DeviceTextNote();      // how device texts are made printable
HelpBlock UsableAddressNote();   // addresses refused before anything is sent
HelpBlock TraceNote();           // what --verbose traces
HelpBlock OutageNote();          // apply and assign wait for a network that went away
QList<HelpBlock> PlanFileHelp(); // the plan file of apply and provision

} // namespace Ranvo::Cli
