// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "commandhelp.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

CommandHelp ProvisionHelp()
{
    QList<HelpBlock> text{
        Paragraph(u"Sets up a rack as it powers up. PLAN is the plan file of apply, checked as apply checks it. "
                  u"A discovery request goes out every second; each device of the plan, by its MAC, as it is "
                  u"heard:"_s),
        Item(u"verified"_s, u"it announces its planned address; nothing is sent to it"_s),
        Item(u"acknowledged"_s, u"it took its set-address, sent the first time it was heard: power-cycle it; it "
                                u"is verified when it announces the planned address"_s),
        Item(u"no acknowledgement"_s, u"outside its two minutes after power-up: sent again when it is heard "
                                      u"after its next power cycle"_s),
        Item(u"other address"_s, u"back after a power cycle at an address neither its old nor its planned one "
                                 u"(a DHCP server's?)"_s),
        Item(u"address in use"_s, u"another device, one with another MAC, announces the planned address (it "
                                  u"is named, with its MAC); nothing is sent until the address is free"_s),
        Paragraph(u"A device is gone when it was not heard in two rounds in a row; it is sent its address again "
                  u"when it comes back. Devices not in the plan are reported once each as \"unplanned\". One "
                  u"command is on the wire at a time, for its whole second. Like a watch, it goes on while the "
                  u"network is unusable (a switch restarting, a cable pulled): standard error says once that "
                  u"the network went and once that it is back, and nothing is sent meanwhile."_s),
        Paragraph(u"Ends with exit code 0 once every device is verified (at once when the plan is already in "
                  u"place); at the time-out (default 900 seconds, 1 to 604800) with exit code 1, or on Ctrl+C "
                  u"(130) or SIGTERM (143), after a final line for each device not verified: \"not found\", or "
                  u"its last state."_s),
        Paragraph(u"Table: one line per event (Time, Event, Name, IP Address, Mac Address, Planned, Notes); on a "
                  u"terminal instead a status of every device, redrawn in place, with a count such as \"7/12 "
                  u"verified\". CSV, after one header line: event,time,mac,name,address,planned,final,note. JSON: "
                  u"one object per line with these keys (final true or false) and, for address in use, holder "
                  u"with the name and MAC of the device announcing the address. time is the local time, as with "
                  u"discover --watch."_s),
    };
    text += PlanFileHelp();
    text += {
        MacNote(),
        PowerUpNote(),
        DeviceTextNote(),
    };
    return {
        u"provision"_s,
        u"set a plan's addresses as a rack powers up, and verify them"_s,
        {u"provision PLAN [--timeout SECONDS] [--format FORMAT]"_s},
        {
            {u"timeout"_s, {}, u"SECONDS"_s, u"give up after SECONDS (1 to 604800, default 900)"_s},
            FormatOption(),
        },
        text,
        {u"ranvo-setup provision rack1.csv"_s, u"ranvo-setup provision --format json rack1.csv > rack1.log"_s},
    };
}

} // namespace Ranvo::Cli
