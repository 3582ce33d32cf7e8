// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "cli/engines/devicewatch.h"
#include "cli/output/outputtext.h"

#include <QByteArray>
#include <QDateTime>

// What `discover --watch` prints: a line per event as it happens, UTF-8 with a line
// feed each.
namespace Ranvo::Cli {

// The local time of an event in ISO 8601 with its offset from UTC, to the second:
// 2026-12-14T10:15:02+01:00 (+00:00 for UTC).
QString EventTime(const QDateTime &time);

// Printed once before the first event: the table's column names (Time, Event, Name,
// IP Address, Mac Address, Notes) or the CSV header
// event,time,name,address,port,mac,conflict,reachable. JSON has none.
QByteArray WatchHeader(ListingFormat format);

// One event: "appeared", "changed" or "gone", its time and the device with its
// marks. JSON is one compact object per line with event, time, name, address,
// port, mac, conflict and reachable.
QByteArray WatchEventLine(ListingFormat format, const WatchEvent &event, const QDateTime &time);

} // namespace Ranvo::Cli
