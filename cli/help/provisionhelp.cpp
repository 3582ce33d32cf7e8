// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/help/commandhelp.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

CommandHelp ProvisionHelp()
{
    QList<HelpBlock> text{
        Paragraph(u"Sets up a bench or a rack as it powers up, a thousand devices as well as one. PLAN is the "
                  u"plan file of apply, checked as apply checks it. Discovery requests go out three times a "
                  u"second, as in discover --watch 1. Each device of the plan, by its MAC, as it is heard:"_s),
        Item(u"verified"_s, u"it announces its planned address and no device with another MAC announces that "
                            u"address; nothing is sent to it"_s),
        Item(u"sent"_s, u"it announces another address: its set-address went out at once, without waiting for "
                        u"other devices, and goes out twice more in the next rounds while it is heard unchanged "
                        u"(the command does no harm twice, and a copy may be lost)"_s),
        Item(u"other address"_s, u"back at an address neither its first nor its planned one (a DHCP "
                                 u"server's?); sent its address again"_s),
        Item(u"address in use"_s, u"another device, one with another MAC, announces the planned address (it is "
                                  u"named, with its MAC): not verified, and nothing is sent while it holds the "
                                  u"address, unless it is a device of the plan on its way to its own address"_s),
        Item(u"shared MAC"_s, u"its MAC answers from two addresses within one round: two devices answer with "
                              u"it, and a command, which names a device by its MAC, would reach both. Reported "
                              u"once; nothing is sent to it, and the bench's power-cycle prompt does not wait "
                              u"for it"_s),
        Item(u"gone"_s, u"not heard in N rounds in a row (--gone-after, default 3)"_s),
        Item(u"power-cycle"_s, u"names no device: once every device heard has had its copies, how many were "
                               u"sent their address and are not verified yet, e.g. \"212 devices were sent "
                               u"their address: power-cycle them\". Power-cycle the bench; a device that took "
                               u"its address announces it when it starts"_s),
        Paragraph(u"An acknowledgement names no device, so acknowledgements are only counted: a device is "
                  u"verified by what it announces after its power cycle, never by an acknowledgement. A device "
                  u"heard again after two silent rounds (a power cycle) at its old address was outside its two "
                  u"minutes: it is sent its address again at once, inside its new window, and the bench is asked "
                  u"for one more power cycle. A round without an answer is loss, not a device going away: what "
                  u"was sent and heard stays. Devices not in the plan are reported once each as "
                  u"\"unplanned\". Like a watch, it goes on while the network is unusable (a switch "
                  u"restarting, a cable pulled): standard error says once that the network went and once that "
                  u"it is back, and nothing is sent meanwhile."_s),
        Paragraph(
            u"Ends with exit code 0 once every device is verified (after the first second when the plan "
            u"is already in place); at the time-out (default 900 seconds, 1 to 604800) with exit code 1, "
            u"or on Ctrl+C (130), SIGTERM (143) or SIGHUP (129, the terminal closed), after a final line "
            u"for each device not verified: \"not found\", \"heard\" (nothing sent yet), \"address "
            u"waiting\" (power-cycle it), \"other address\", \"address in use\", \"shared MAC\" or \"gone\" (with "
            u"when it was last heard). A box on a planned address keeps the exit code 1."_s),
        Paragraph(u"--dry-run checks the plan, discovers for one round (the first second, as a run does) and "
                  u"sends no set-address: each device of the plan is judged as a run judges it, \"verified\", "
                  u"\"address in use\" (by the device named) or \"other address\" as above, or in a final line "
                  u"\"would send\" (its address would go out) or \"not found\"; devices not in the plan are "
                  u"\"unplanned\". Exit code 0 when every device is verified, 1 if not, 2 for a plan with "
                  u"errors."_s),
        Paragraph(u"Table: one line per event (Time, Event, Name, IP Address, Mac Address, Planned, Notes); on a "
                  u"terminal instead a status that fits the terminal and follows its size: the count per state, "
                  u"the prompt, what needs you (addresses in use, boxes not in the plan) and the last events. "
                  u"CSV, after one header line: event,time,mac,name,address,planned,final,note,devices. JSON: "
                  u"one object per line with these keys (final true or false; devices only for power-cycle), "
                  u"for address in use holder with the name and MAC of the device announcing the address, and "
                  u"for gone last_heard. time is the local time, as with discover --watch."_s),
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
        {u"provision PLAN [--timeout SECONDS] [--gone-after N] [--format FORMAT]"_s,
         u"provision PLAN --dry-run [--format FORMAT]"_s},
        {
            {u"timeout"_s, {}, u"SECONDS"_s, u"give up after SECONDS (1 to 604800, default 900)"_s},
            {u"gone-after"_s,
             {},
             u"N"_s,
             u"a device is gone after N rounds in a row without an answer (1 to 1000, default 3)"_s},
            FormatOption(),
            DryRunOption(),
        },
        text,
        {u"ranvo-setup provision rack1.csv"_s, u"ranvo-setup provision --format json rack1.csv > rack1.log"_s,
         u"ranvo-setup provision --dry-run rack1.csv"_s},
    };
}

} // namespace Ranvo::Cli
