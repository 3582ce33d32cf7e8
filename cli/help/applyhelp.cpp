// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/help/commandhelp.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

CommandHelp ApplyHelp()
{
    QList<HelpBlock> text{
        Paragraph(u"Gives each device of the plan file PLAN its address, one after the other, each with its one "
                  u"second for the acknowledgement, then a wait for late answers to two seconds after the send."_s),
        Paragraph(u"One device every 2.25 seconds is about 50 devices in the two minutes after power-up in which a "
                  u"device "
                  u"takes its address. For a bench or a rack of more, use provision PLAN: it sends every device "
                  u"its address as soon as it is heard and checks what each announces after its power cycle."_s),
    };
    text += PlanFileHelp();
    text += {
        Paragraph(u"One line per device: table, CSV mac,address,result after one header line, or JSON one "
                  u"object per line with mac, address and result; result is \"acknowledged\" or \"no "
                  u"acknowledgement\"; when stopped by a signal, \"interrupted\" (sent, no acknowledgement yet) "
                  u"and \"not sent\". Exit code 1 when any device did not acknowledge (every device is still "
                  u"sent its address)."_s),
        OutageNote(),
        Paragraph(u"--dry-run prints each set-address datagram, in hex, that would be sent, and sends "
                  u"nothing."_s),
        MacNote(),
        PowerUpNote(),
        AcknowledgementNote(),
    };
    return {
        u"apply"_s,
        u"give each device of a plan file its address"_s,
        {u"apply PLAN [--format FORMAT] [--dry-run]"_s},
        {FormatOption(), DryRunOption()},
        text,
        {u"ranvo-setup apply --dry-run rack1.csv"_s, u"ranvo-setup apply --format csv rack1.csv > results.csv"_s},
    };
}

} // namespace Ranvo::Cli
