// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "protocol/deviceaddress.h"
#include "protocol/devicedatagrams.h"
#include "protocol/devicerow.h"

#include <QString>
#include <QStringView>

#include <optional>

// What a user types on the command line for a device, besides its MAC (ParseMac).
// Strict on purpose: a command goes to every device on the segment, so a guessed
// byte could reset or renumber the wrong appliance.
namespace Ranvo::Cli {

// Four decimal numbers 0 to 255 separated by dots, without leading zeros (which
// some tools read as octal) and without the short forms such as "10.1": the Plain
// form of Ranvo::ParseIpv4.
std::optional<Ipv4Octets> ParseIpv4(QStringView text);

// A whole number from `minimum` to `maximum` in plain decimal digits: no sign, no
// blanks, no exponent.
std::optional<qint64> ParseNumber(QStringView text, qint64 minimum, qint64 maximum);

// The messages for a MAC or an address that cannot be taken, the text quoted and
// made printable (PrintableText).
QString InvalidMacMessage(QStringView text);
QString InvalidAddressMessage(QStringView text); // not dotted IPv4
// An address no device can use, with the reason (DeviceAddressRefusal).
QString UnassignableAddressMessage(QStringView text, AddressRefusal refusal);
// A MAC that names no single device, with the reason (DeviceMacRefusal).
QString UnusableMacMessage(QStringView text, MacRefusal refusal);

// Whether `text` is `word` in any case of ASCII letters only: a keyword typed on the
// command line or a plan's column name. Unicode case folding would take "cſv"
// (long s) for "csv".
bool EqualsIgnoringAsciiCase(QStringView text, QLatin1StringView word);

} // namespace Ranvo::Cli
