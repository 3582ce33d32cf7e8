// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "helptext.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

QString HelpDescription()
{
    return uR"(Finds Ranvo appliances on the local network segment and gives them their
first settings (UDP port 9100, broadcast to the whole segment).

Commands:
  discover [--wait MS] [--format table|csv|json]
      Lists every device that answers within MS milliseconds (default 2000), in
      the order the answers came; a device that answers twice is listed twice.
      Each device is marked: conflict when another device (another MAC) answered
      with the same address or the address is one of this computer's, reachable
      when the address lies in one of this computer's networks. CSV: name,
      address,port,mac,conflict,reachable. JSON: an array of objects with these
      keys, conflict and reachable true or false. The table adds a Notes column.
  discover --watch SECONDS [--format table|csv|json]
      Sends a discovery request every SECONDS (1 to 3600) and reports, as they
      happen, devices that appear and devices that are gone (not heard in two
      rounds in a row), with the local time (2026-12-14T10:15:02+01:00). A device
      whose name, address or port changes is reported as gone and appeared.
      Table: one line per event. CSV: event,time,name,address,port,mac,conflict,
      reachable after one header line. JSON: one object per line with these
      keys, event being "appeared", "changed" (its marks changed, e.g. a second
      device took its address) or "gone". conflict is judged among the devices
      heard in the latest round. Ctrl+C (or SIGTERM) ends it with exit code 0.
  set-address MAC ADDRESS
      Gives the device with this MAC the IPv4 address ADDRESS (dotted, e.g.
      192.168.1.20). Refused, as by apply and assign: 0.0.0.0/8, 127.0.0.0/8,
      224.0.0.0/4, 240.0.0.0/4, and the network and broadcast address of each
      of this computer's networks.
  factory-defaults MAC
      Restores the factory settings of the device with this MAC.
  apply PLAN [--format table|csv|json] [--dry-run]
      Gives each device of the plan file its address, one after the other, each
      with its one second for the acknowledgement. PLAN, a UTF-8 CSV file, holds
      one "mac,address" line per device; an optional first line "mac,address",
      blank lines, comments from '#' to the end of a line, blanks around and
      double quotes around fields, and LF, CRLF or CR line ends are allowed. The whole plan is
      checked before anything is sent: a malformed line, a MAC or an address
      given twice, an address of this computer or one no device can use (see
      set-address) are each reported as FILE:LINE: and nothing is sent (exit
      code 2); so is a UTF-16 file.
      One line per device: table, CSV mac,address,result, or JSON one object per
      line with mac, address and result; result is "acknowledged" or
      "no acknowledgement"; when stopped by a signal, "interrupted" (sent, no
      acknowledgement yet) and "not sent". Exit code 1 when any device did not
      acknowledge (every device is still sent its address).
  assign --first ADDRESS MAC... [--format table|csv|json] [--dry-run]
      As apply, for the MACs in the order given: the first gets ADDRESS, the next
      ADDRESS+1, and so on in the last octet. A run that would pass .254 is
      refused whole. Faults are reported as --first: or MAC N: (the Nth MAC).

--dry-run (apply, assign) prints each set-address datagram, in hex, that would be
sent, and sends nothing.

MAC is six hex pairs separated by ':' or '-', e.g. 00:0A:FF:10:02:9C. Devices take
the two setup commands only within two minutes of powering up. An acknowledgement
does not say which device sent it: the first one of the right kind counts, so with
apply and assign a device that acknowledges late can be taken for the next one.

Device names are printed as the devices send them, except that control
characters never reach the terminal raw: in the table and CSV each one (U+0000 to
U+001F, U+007F, U+0080 to U+009F) is shown as \xHH, e.g. ESC as \x1b; JSON
escapes them as \u001b and so on. Characters that cannot be seen (format
characters such as U+200B and U+FEFF, U+2028, U+2029, every blank but the space,
e.g. U+00A0) are shown as \uHHHH in the table, CSV and every message.

--verbose traces every datagram sent and received on standard error: direction,
interface, peer, length and the bytes in hex (the logging category ranvo.datagram,
also switched on by QT_LOGGING_RULES="ranvo.datagram.debug=true"). For a support
case:
  ranvo-setup --verbose discover 2> trace.txt

Exit codes:
  0  success (discover: also when no device answered)
  1  no acknowledgement within one second (apply, assign: from some device)
  2  invalid input or usage; nothing was sent
  3  socket error, e.g. port 9100 already in use
  130, 143  apply, assign: stopped by SIGINT (Ctrl+C) or SIGTERM; every device
     not acknowledged yet is listed as "interrupted" or "not sent")"_s;
}

} // namespace Ranvo::Cli
