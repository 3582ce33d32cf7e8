// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "protocol/printabletext.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The pieces every output of ranvo-setup is made of. Device names, and anything
// else a device or a file hands us, reach a terminal through them: a raw ESC or C1
// control there would move the cursor, recolour or rewrite what the user sees, so
// none is ever printed as it is.
namespace Ranvo::Cli {

enum class ListingFormat { Table, Csv, Json };

// "table", "csv" or "json" in any case of ASCII letters ("CSV"); nothing for any
// other text.
std::optional<ListingFormat> ParseListingFormat(QStringView text);

// For table and CSV output and every message: the device's texts, and anything
// else handed to us, made printable by the one rule the window keeps too
// (protocol/printabletext.h): controls as \xHH, characters that cannot be seen as
// \uHHHH.
using Ranvo::PrintableText;

// For UTF-8 JSON text as QJsonDocument writes it: C0 controls are escaped there
// already; DEL and the C1 controls, which it writes raw, become \u007f and \u0080 to
// \u009f. Those characters can stand only inside JSON strings, so the result is the
// same JSON value.
QByteArray EscapeJsonControls(const QByteArray &json);

// One CSV field: printable as above, then quoted as RFC 4180 asks when it holds a
// comma or a quote (line breaks are escaped by then).
QString CsvField(QStringView text);
// The fields joined by commas, with a line feed; every field through CsvField.
QString CsvLine(const QStringList &fields);

// One compact JSON object and a line feed, controls escaped as above.
QByteArray JsonLine(const QJsonObject &object);

// The cells padded to the widths and joined, with a line feed. Cells are taken as
// given (make device texts printable first). Blanks at the end are dropped, so a
// line never ends in them, whichever trailing cells are empty.
QString TableLine(const QStringList &cells, const QList<qsizetype> &widths);

} // namespace Ranvo::Cli
