// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "cli/engines/rackprovisioning.h"
#include "cli/output/outputtext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What `provision` prints. To a pipe or a file: one line per event as it happens,
// UTF-8 with a line feed each. To a terminal (table only): a status of the whole
// bench, drawn again in place whenever it changes, as tall and as wide as the
// terminal allows.
namespace Ranvo::Cli {

// Printed once before the first event: the table's column names (Time, Event, Name,
// IP Address, Mac Address, Planned, Notes) or the CSV header
// event,time,mac,name,address,planned,final,note,devices. JSON has none.
QByteArray ProvisionHeader(ListingFormat format);

// One event. `address` is as heard (empty when never heard), `planned` empty for a
// device not in the plan; "power-cycle" names no device (mac empty) and says in
// `devices` how many were sent their address and are not verified yet. JSON is one compact object per line
// with event, time, mac, name, address, planned, final and note; "address in use"
// adds the device that announces the address as holder: {"name", "mac"}; "gone"
// adds last_heard; "power-cycle" adds devices.
QByteArray ProvisionEventLine(ListingFormat format, const ProvisionEvent &event);

// The words of the bench-level prompt: "212 devices were sent their address:
// power-cycle them". Sent, not taken: an acknowledgement names no device, and only
// what a device announces after its power cycle shows that it took its address.
QString PowerCyclePrompt(qsizetype devices);

// The live status for a terminal of `columns` x `rows`: the count per state, the
// prompt, what needs the administrator (addresses in use, boxes not in the plan),
// then as many of `recentEvents` (newest last) as fit. At most rows - 1 lines, each
// shorter than `columns`, so that it never scrolls and can be redrawn in place.
QStringList ProvisionStatus(const RackProvisioning &rack, const QStringList &recentEvents, int columns, int rows);

// A short line for the status's last events.
QString ProvisionEventSummary(const ProvisionEvent &event);

// The rows that `lines` take on a terminal `columns` wide, wrapped.
int StatusRows(const QStringList &lines, int columns);

// The text that replaces a status that takes `previousRows` rows (none: the first
// one) with `lines`: the cursor goes up, each line overwrites a row and clears its
// end, and rows left over are cleared; nothing else on the screen is touched.
QByteArray RedrawnStatus(const QStringList &lines, int previousRows);

} // namespace Ranvo::Cli
