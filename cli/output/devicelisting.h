// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "cli/output/outputtext.h"
#include "protocol/addressmarks.h"
#include "protocol/devicedatagrams.h"

#include <QByteArray>
#include <QList>

// The discovered devices as ranvo-setup prints them, in the order given, each text
// UTF-8 with a line feed after every line. `marks` holds one entry per device
// (MarkDevices). Names are the devices' own bytes, so no output carries a control
// character of theirs raw (PrintableText, EscapeJsonControls).
namespace Ranvo::Cli {

// Name, IP Address (address:web port, as the window lists it) and Mac Address in
// aligned columns under a header line, and a Notes column with the marks in words
// when any device has one.
QByteArray TableListing(const QList<DeviceAnnouncement> &devices, const QList<AddressMarks> &marks);

// name,address,port,mac,conflict,reachable with a header row; the last two are
// true or false.
QByteArray CsvListing(const QList<DeviceAnnouncement> &devices, const QList<AddressMarks> &marks);

// An array of {"name", "address", "port", "mac", "conflict", "reachable"} objects,
// port as a number, the marks as booleans.
QByteArray JsonListing(const QList<DeviceAnnouncement> &devices, const QList<AddressMarks> &marks);

QByteArray Listing(ListingFormat format, const QList<DeviceAnnouncement> &devices, const QList<AddressMarks> &marks);

// The fields shared by a listing and a watch event.
QJsonObject DeviceJson(const DeviceAnnouncement &device, const AddressMarks &marks);
QStringList DeviceCsvFields(const DeviceAnnouncement &device, const AddressMarks &marks);

} // namespace Ranvo::Cli
