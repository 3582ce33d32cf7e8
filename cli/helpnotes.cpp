// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "commandhelp.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

OptionHelp FormatOption()
{
    return {u"format"_s, {}, u"FORMAT"_s, u"table (the default), csv or json, in any case"_s};
}

OptionHelp DryRunOption()
{
    return {u"dry-run"_s, {}, {}, u"print each set-address datagram, in hex, that would be sent; send nothing"_s};
}

HelpBlock MacNote()
{
    return Paragraph(u"MAC is six hex pairs separated by ':' or '-', e.g. 00:0A:FF:10:02:9C."_s);
}

HelpBlock PowerUpNote()
{
    return Paragraph(u"Devices take the two setup commands only within two minutes of powering up, and take a "
                     u"new address or their factory settings once they are power cycled."_s);
}

HelpBlock AcknowledgementNote()
{
    return Paragraph(u"An acknowledgement does not say which device sent it, so each command waits out its "
                     u"whole second, and an acknowledgement of the right kind within it counts, however many come. "
                     u"A device that acknowledges later than that can still be taken for the next command's."_s);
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
                     u"0.0.0.0/8, 127.0.0.0/8, 224.0.0.0/4, 240.0.0.0/4, and the network and broadcast address "
                     u"of each of this computer's networks."_s);
}

HelpBlock TraceNote()
{
    return Paragraph(u"--verbose traces every datagram sent and received on standard error: direction, "
                     u"interface, peer, length and the bytes in hex (the logging category ranvo.datagram, also "
                     u"switched on by QT_LOGGING_RULES=\"ranvo.datagram.debug=true\"; --verbose traces whatever "
                     u"QT_LOGGING_RULES says). For a support case: ranvo-setup --verbose discover 2> trace.txt"_s);
}

QList<HelpBlock> PlanFileHelp()
{
    return {
        Paragraph(u"A plan is a UTF-8 CSV file with one \"mac,address\" line per device. An optional first "
                  u"line \"mac,address\", blank lines, comments from '#' to the end of a line, blanks around "
                  u"and double quotes around fields, and LF, CRLF or CR line ends are allowed. For example:"_s),
        Example(u"mac,address\n"
                u"# rack 1, top to bottom\n"
                u"00:0A:FF:10:02:9C,192.168.1.20\n"
                u"00:0A:FF:10:02:9D,192.168.1.21"_s),
        Paragraph(u"The whole plan is checked before anything is sent: a malformed line, a MAC or an address "
                  u"given twice, an address of this computer or one no device can use (see set-address) are "
                  u"each reported as FILE:LINE: and nothing is sent (exit code 2); so is a UTF-16 file."_s),
    };
}

} // namespace Ranvo::Cli
