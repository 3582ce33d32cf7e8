// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/help/commandhelp.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

CommandHelp AssignHelp()
{
    return {
        u"assign"_s,
        u"give MACs addresses in a row, from --first up"_s,
        {u"assign --first ADDRESS MAC... [--format FORMAT] [--dry-run]"_s},
        {
            {u"first"_s, {}, u"ADDRESS"_s, u"the address of the first device"_s},
            FormatOption(),
            DryRunOption(),
        },
        {
            Paragraph(u"As apply, for the MACs in the order given: the first gets ADDRESS, the next ADDRESS+1, "
                      u"and so on in the last octet. A run that would pass .254 is refused whole. Faults are "
                      u"reported as --first: or MAC N: (the Nth MAC). Output, --dry-run and exit codes as for "
                      u"apply."_s),
            Paragraph(
                u"One device every 2.25 seconds, about 50 in the two minutes after power-up: for a bench or a rack "
                u"of more, write a plan and use provision PLAN."_s),
            MacNote(),
            PowerUpNote(),
            AcknowledgementNote(),
            OutageNote(),
        },
        {
            u"ranvo-setup assign --first 192.168.1.20 00:0A:FF:10:02:9C 00:0A:FF:10:02:9D"_s,
        },
    };
}

} // namespace Ranvo::Cli
