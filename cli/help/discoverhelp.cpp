// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/help/commandhelp.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

CommandHelp DiscoverHelp()
{
    return {
        u"discover"_s,
        u"list the devices that answer, or watch them come and go"_s,
        {u"discover [--wait MS] [--format FORMAT]"_s, u"discover --watch SECONDS [--gone-after N] [--format FORMAT]"_s},
        {
            {u"wait"_s, {}, u"MS"_s, u"how long to collect answers, in milliseconds (default 2000)"_s},
            {u"watch"_s, {}, u"SECONDS"_s, u"repeat every SECONDS (1 to 3600) and report changes"_s},
            {u"gone-after"_s,
             {},
             u"N"_s,
             u"with --watch: a device is gone after N rounds in a row without an answer (1 to 1000, "
             u"default 3)"_s},
            FormatOption(),
        },
        {
            Paragraph(u"Lists every device that answers within MS milliseconds (default 2000), in the order the "
                      u"answers came. The request is sent 5 times over the first two thirds of the wait (once with "
                      u"--wait 0), as a busy wireless segment loses broadcasts; a device is listed once however "
                      u"often it answers."_s),
            Paragraph(u"Each device is marked: conflict when another device (another MAC) answered with the "
                      u"same address or the address is one of this computer's, reachable when the address lies "
                      u"in one of this computer's networks. The table adds a Notes column. CSV, after one header "
                      u"line: name,address,port,mac,conflict,reachable. JSON: an array of objects with these "
                      u"keys, conflict and reachable true or false."_s),
            Paragraph(u"With --watch, sends 3 discovery requests in every round of SECONDS (1 to 3600) and "
                      u"reports, as they happen, devices that appear and devices that are gone (not heard in "
                      u"N rounds in a row, default 3), with the local time (2026-12-14T10:15:02+01:00). A device whose "
                      u"name, address or "
                      u"port changes is reported as gone and appeared. Table: one line per event. CSV, after one "
                      u"header line: event,time,name,address,port,mac,conflict,reachable. JSON: one object per "
                      u"line with these keys, event being \"appeared\", \"changed\" (its marks changed, e.g. a "
                      u"second device took its address) or \"gone\". conflict is judged among the devices heard in "
                      u"the latest round. Ctrl+C (or SIGTERM, SIGHUP) ends it with exit code 0."_s),
            Paragraph(u"A watch outlives the network: while no request can go out (cable pulled, address lost) "
                      u"rounds hear nothing, so devices go and come back with it; standard error says once that "
                      u"the network is unusable and once that it is back. Only a socket that cannot be opened at "
                      u"the start ends it with exit code 3, and output that can no longer be written."_s),
            DeviceTextNote(),
        },
        {
            u"ranvo-setup discover"_s,
            u"ranvo-setup discover --format csv > devices.csv"_s,
            u"ranvo-setup discover --watch 10"_s,
        },
    };
}

} // namespace Ranvo::Cli
