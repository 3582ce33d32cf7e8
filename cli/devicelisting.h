// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "devicedatagrams.h"

#include <QByteArray>
#include <QList>

// The discovered devices as ranvo-setup prints them, in the order given, each text
// UTF-8 with a line feed after every line. Names are the devices' own bytes; only
// the table, meant for a terminal, makes them safe to show.
namespace Ranvo::Cli {

enum class ListingFormat { Table, Csv, Json };

// Name, IP Address (address:web port, as the window lists it) and Mac Address in
// aligned columns under a header line.
QByteArray TableListing(const QList<DeviceAnnouncement> &devices);

// name,address,port,mac with a header row; fields quoted as RFC 4180 asks.
QByteArray CsvListing(const QList<DeviceAnnouncement> &devices);

// An array of {"name", "address", "port", "mac"} objects, port as a number.
QByteArray JsonListing(const QList<DeviceAnnouncement> &devices);

QByteArray Listing(ListingFormat format, const QList<DeviceAnnouncement> &devices);

} // namespace Ranvo::Cli
