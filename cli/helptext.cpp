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
      keys, event being "appeared" or "gone". conflict is judged among the
      devices present at the time of the event. Ctrl+C (or SIGTERM) ends it with
      exit code 0.
  set-address MAC ADDRESS
      Gives the device with this MAC the IPv4 address ADDRESS (dotted, e.g.
      192.168.1.20; not 0.0.0.0, not starting with 255).
  factory-defaults MAC
      Restores the factory settings of the device with this MAC.
  apply PLAN [--format table|csv|json] [--dry-run]
      Gives each device of the plan file its address, one after the other, each
      with its one second for the acknowledgement. PLAN, a UTF-8 CSV file, holds
      one "mac,address" line per device; an optional first line "mac,address",
      blank lines, comments from '#' to the end of a line, blanks around and
      double quotes around fields, and CRLF line ends are allowed. The whole plan is
      checked before anything is sent: a malformed line, a MAC or an address
      given twice, an address of this computer, 0.0.0.0 or one starting with 255
      are each reported as FILE:LINE: and nothing is sent (exit code 2).
      One line per device: table, CSV mac,address,result, or JSON one object per
      line with mac, address and result; result is "acknowledged" or
      "no acknowledgement". Exit code 1 when any device did not acknowledge
      (every device is still sent its address).
  assign --first ADDRESS MAC... [--format table|csv|json] [--dry-run]
      As apply, for the MACs in the order given: the first gets ADDRESS, the next
      ADDRESS+1, and so on in the last octet. A run that would pass .254 is
      refused whole. Faults are reported as --first: or MAC N: (the Nth MAC).
  provision PLAN [--timeout SECONDS] [--format table|csv|json]
      Sets up a rack as it powers up. PLAN is checked as apply checks it. A
      discovery request goes out every second; each device of the plan, by its
      MAC, as it is heard:
        verified            it announces its planned address; nothing is sent
        acknowledged        it took its set-address, sent the first time it was
                            heard: power-cycle it, it is verified when it
                            announces the planned address
        no acknowledgement  outside its two minutes after power-up: sent again
                            when it is heard after its next power cycle
        other address       back after a power cycle at an address neither its
                            old nor its planned one (a DHCP server's?)
        address in use      another device announces the planned address (named
                            with its MAC); sent once the address is free
      A device is gone when it was not heard in two rounds in a row; it is sent
      its address again when it comes back. Devices not in the plan are reported
      once each as unplanned. One command is on the wire at a time, for its
      whole second. Ends with exit code 0 once every device is verified (at once
      when the plan is in place); at the time-out (default 900 seconds; 1 to
      604800) with exit code 1, or on Ctrl+C (130) or SIGTERM (143), after a
      final line for each device not verified: not found, or its last state.
      Table: one line per event (Time, Event, Name, IP Address, Mac Address,
      Planned, Notes); on a terminal instead a status of every device, redrawn in
      place, with a count such as "7/12 verified". CSV: event,time,mac,name,
      address,planned,final,note after one header line. JSON: one object per
      line with these keys (final true or false) and, for address in use, holder
      with the name and MAC of the device announcing the address.

--dry-run (apply, assign) prints each set-address datagram, in hex, that would be
sent, and sends nothing.

MAC is six hex pairs separated by ':' or '-', e.g. 00:0A:FF:10:02:9C. Devices take
the two setup commands only within two minutes of powering up. An acknowledgement
does not say which device sent it: the first one of the right kind counts, so with
apply and assign a device that acknowledges late can be taken for the next one.

Device names are printed as the devices send them, except that control
characters never reach the terminal raw: in the table and CSV each one (U+0000 to
U+001F, U+007F, U+0080 to U+009F) is shown as \xHH, e.g. ESC as \x1b; JSON
escapes them as \u001b and so on.

--verbose traces every datagram sent and received on standard error: direction,
interface, peer, length and the bytes in hex (the logging category ranvo.datagram,
also switched on by QT_LOGGING_RULES="ranvo.datagram.debug=true"). For a support
case:
  ranvo-setup --verbose discover 2> trace.txt

Exit codes:
  0  success (discover: also when no device answered)
  1  no acknowledgement within one second (apply, assign: from some device);
     provision: not every device verified by the time-out
  2  invalid input or usage; nothing was sent
  3  socket error, e.g. port 9100 already in use)"_s;
}

} // namespace Ranvo::Cli
