// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "protocol/devicedatagrams.h"
#include "protocol/localnetworks.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Which device gets which address, for a rack of appliances set up in one run
// (`apply PLAN`, `assign --first ADDRESS MAC...`). A plan is checked whole before
// anything is sent: every device of a rack answers to the same factory address, so
// a plan that stopped half-way through would leave the rack harder to sort out than
// before.
namespace Ranvo::Cli {

struct PlanEntry
{
    MacAddress mac{};
    Ipv4Octets address{};

    friend bool operator==(const PlanEntry &, const PlanEntry &) = default;
};

struct SetupPlan
{
    QList<PlanEntry> entries; // in the order given
    QStringList errors;       // one message per fault; the plan may be sent only when empty
    QString note;             // said once in a dry run: columns that are not read
};

// A plan file: one `mac,address` line per device, e.g.
//     mac,address
//     # rack 3, top to bottom
//     02:00:00:00:00:01,192.0.2.21
//     02:00:00:00:00:02,192.0.2.22   # spare
// as administrators write them by hand or save them from a spreadsheet or a switch
// console. The fields are separated by commas, semicolons or tabs, whichever the
// first line with fields holds most often. That line may be a header naming the
// columns in any case and wording (mac, MAC Address; address, IP Address, IP), in
// any order among other columns; without one the MAC is the first field and the
// address the second. Further columns (notes, empty fields after the last) are not
// read, and `note` says so once. A `#` starts a comment, on a line of its own or
// after the fields; neither a MAC nor an address holds one. Blank lines, blanks
// around fields, fields in double quotes, LF, CRLF and CR line ends and a UTF-8 byte
// order mark are allowed. MAC and address are as strict as on the command line
// (ParseMac, ParseIpv4), and refused are: a MAC that names no single device
// (DeviceMacRefusal), an address no device can use (DeviceAddressRefusal), one of
// this computer's own addresses, a MAC or an address given twice, and a plan with no
// device. Messages read `FILE:LINE: what is wrong`; after the first 20 the rest are
// counted, "FILE: … and N more lines are wrong".
SetupPlan ParsePlan(QStringView text, const QString &fileName, const LocalNetworks &local);

// A plan file's bytes as text: UTF-8, a byte order mark allowed. A UTF-16 file (a
// spreadsheet's "Unicode text", either byte order) is not guessed at: nothing, and
// `error` says "FILE is UTF-16; save it as UTF-8 CSV".
std::optional<QString> DecodePlan(const QByteArray &bytes, const QString &fileName, QString *error);

// `assign --first FIRST MAC...`: the MACs get FIRST, FIRST+1, ... in order, counting
// in the last octet only. A run whose last address would pass .254 is refused
// whole. Checked as a plan file is; messages name `--first` or `MAC N` (the Nth MAC
// given) in place of a line, "… and N more MACs are wrong" after the first 20.
SetupPlan SequentialPlan(QStringView firstAddress, const QStringList &macs, const LocalNetworks &local);

} // namespace Ranvo::Cli
