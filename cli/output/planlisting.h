// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "cli/input/setupplan.h"
#include "cli/output/outputtext.h"

#include <QByteArray>

// What `apply` and `assign` print: one line per device, in plan order, written as
// each device is done so that a script (or a person at a rack) sees it at once.
// UTF-8, a line feed after every line.
namespace Ranvo::Cli {

// The header line of the table (Mac Address, IP Address, then Result or, for a dry
// run, Datagram) or of the CSV (mac,address,result or mac,address,datagram); JSON
// has none.
QByteArray PlanHeader(ListingFormat format, bool dryRun);

enum class PlanResult {
    Acknowledged,      // "acknowledged"
    NoAcknowledgement, // "no acknowledgement": none within the second
    Interrupted,       // "interrupted": sent, and stopped before its acknowledgement
    NotSent,           // "not sent": stopped before its turn
};

// The device's result, as named above. JSON is one compact object per line:
// {"mac", "address", "result"}.
QByteArray PlanResultLine(ListingFormat format, const PlanEntry &entry, PlanResult result);

// The set-address command that would be sent, as hex: spaced in the table, plain in
// CSV and in JSON's {"mac", "address", "datagram"}.
QByteArray PlanDryRunLine(ListingFormat format, const PlanEntry &entry);

} // namespace Ranvo::Cli
