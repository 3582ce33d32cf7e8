// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/help/commandhelp.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

OptionHelp FormatOption()
{
    return {u"format"_s, {}, u"FORMAT"_s, u"table (the default), csv or json, in any case"_s};
}

OptionHelp DryRunOption()
{
    return {u"dry-run"_s, {}, {}, u"send nothing; print what would be sent"_s};
}

HelpBlock MacNote()
{
    return Paragraph(u"MAC is six hex pairs separated by ':' or '-' (00:0A:FF:10:02:9C), three groups of four "
                     u"separated by dots (000A.FF10.029C) or 12 hex digits (000AFF10029C), in any case. A MAC that "
                     u"names no single device (the all-zero MAC, the broadcast MAC FF:FF:FF:FF:FF:FF, or any with "
                     u"the group bit, the lowest bit of the first byte, set) is refused before anything is sent "
                     u"(exit code 2)."_s);
}

HelpBlock PowerUpNote()
{
    return Paragraph(u"Devices take the two setup commands only within two minutes of powering up, and take a "
                     u"new address or their factory settings once they are power cycled."_s);
}

HelpBlock AcknowledgementNote()
{
    return Paragraph(
        u"An acknowledgement does not say which device sent it, so each command waits out its whole second, and an "
        u"acknowledgement of the right kind within it counts, however many come. Then it listens on until two "
        u"seconds after its send before the next command goes out or the run ends, answered or not, so each "
        u"command takes 2.25 seconds: an answer up to two seconds late is its own late one, counts as the window "
        u"counts it (set-address and factory-defaults say on standard error that it came late), and is never "
        u"taken for the next command's or the next run's. Only datagrams "
        u"from port 9100, the devices' port, and none that arrive before the run's first command count. Where two "
        u"of this computer's cards are on one network, every answer comes back through both, the second copy up "
        u"to two seconds late: a copy within a run is recognised, and a run waits two seconds before its first "
        u"command, so that the copy of an answer to the command before it (the previous line of a script) is not "
        u"taken for its own. What is not guaranteed: an answer or a copy more than two seconds late can still be "
        u"taken for the next command's."_s);
}

HelpBlock DeviceTextNote()
{
    return Paragraph(
        u"Device names are printed as the devices send them, except that control characters never "
        u"reach the terminal raw: in the table and CSV each one (U+0000 to U+001F, U+007F, U+0080 "
        u"to U+009F) is shown as \\xHH, e.g. ESC as \\x1b; JSON escapes them as \\u001b and so on. Characters "
        u"that cannot be seen (format characters such as U+200B and U+FEFF, U+2028, U+2029, every "
        u"blank but the space, e.g. U+00A0) are shown as \\uHHHH in the table, CSV and every "
        u"message. Otherwise CSV and JSON keep a name exactly, for scripts to read, also one that "
        u"begins with =, +, - or @: a spreadsheet that opens such a CSV may take it for a "
        u"formula."_s);
}

HelpBlock UsableAddressNote()
{
    return Paragraph(u"Addresses no device can use are refused before anything is sent (exit code 2): "
                     u"0.0.0.0/8, 127.0.0.0/8, 224.0.0.0/4, 240.0.0.0/4, the network and broadcast address "
                     u"of each of this computer's networks, and this computer's own addresses."_s);
}

HelpBlock OutageNote()
{
    return Paragraph(u"A command that finds no network to send through (cable pulled, address lost) waits up to "
                     u"30 seconds for it, and says once on standard error that the network is unusable and once "
                     u"that it is usable again; then the run goes on. Should it not come back, the run ends with "
                     u"exit code 3 and a \"not sent\" line for each device left."_s);
}

HelpBlock TraceNote()
{
    return Paragraph(u"--verbose traces every datagram sent and received on standard error: direction, "
                     u"interface, peer, length and the bytes in hex (the logging category ranvo.datagram, also "
                     u"switched on by QT_LOGGING_RULES=\"ranvo.datagram.debug=true\"; --verbose traces whatever "
                     u"QT_LOGGING_RULES says). Interface names are shown with every byte that is not printable "
                     u"ASCII, and the backslash, as \\xHH. For a support case: ranvo-setup --verbose discover "
                     u"2> trace.txt"_s);
}

QList<HelpBlock> PlanFileHelp()
{
    return {
        Paragraph(u"A plan is a UTF-8 CSV file with one \"mac,address\" line per device; PLAN - reads it from "
                  u"standard input. Fields are separated by commas, semicolons or tabs, whichever the first line "
                  u"holds most. That line may be a header naming the columns in any case and order, among "
                  u"others: mac or MAC Address, and address, IP Address, IP or IPv4; without one the MAC is the "
                  u"first field and the address the second. Further columns, such as notes or empty fields at "
                  u"the end of a line, are not read (--dry-run says so once). Blank lines, comments from '#' to "
                  u"the end of a line, blanks around and double quotes around fields, and LF, CRLF or CR line "
                  u"ends are allowed. For example:"_s),
        Example(u"mac,address\n"
                u"# rack 1, top to bottom\n"
                u"00:0A:FF:10:02:9C,192.168.1.20\n"
                u"00:0A:FF:10:02:9D,192.168.1.21"_s),
        Paragraph(u"The whole plan is checked before anything is sent: a malformed line, a MAC or an address "
                  u"given twice, an address of this computer or one no device can use (see set-address) are "
                  u"each reported as FILE:LINE: and nothing is sent (exit code 2); so is a UTF-16 file. After the "
                  u"first 20 faults the rest are counted: \"… and N more lines are wrong\"."_s),
    };
}

} // namespace Ranvo::Cli
