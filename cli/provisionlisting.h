// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "outputtext.h"
#include "rackprovisioning.h"

#include <QByteArray>
#include <QString>

// What `provision` prints. To a pipe or a file: one line per event as it happens,
// UTF-8 with a line feed each. To a terminal (table only): a status of the whole
// rack, drawn again in place whenever it changes.
namespace Ranvo::Cli {

// Printed once before the first event: the table's column names (Time, Event, Name,
// IP Address, Mac Address, Planned, Notes) or the CSV header
// event,time,mac,name,address,planned,final,note. JSON has none.
QByteArray ProvisionHeader(ListingFormat format);

// One event. `address` is as heard (empty when never heard), `planned` empty for a
// device not in the plan. JSON is one compact object per line with event, time, mac,
// name, address, planned, final and note, and for "address in use" the device that
// announces the address as holder: {"name", "mac"}.
QByteArray ProvisionEventLine(ListingFormat format, const ProvisionEvent &event);

// The live status: a header, one line per planned device in plan order with what
// it was last heard announcing and its state, and the count ("7/12 verified"). No
// line is wider than 79 columns, so that redrawing in place can count lines.
QStringList ProvisionStatus(const RackProvisioning &rack);

// The text that replaces a status of `previousLines` lines (none: the first one)
// with `lines`: the cursor goes up and the old lines are cleared first.
QByteArray RedrawnStatus(const QStringList &lines, qsizetype previousLines);

} // namespace Ranvo::Cli
