// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/help/commandhelp.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

CommandHelp SetAddressHelp()
{
    return {
        u"set-address"_s,
        u"give the device with a MAC a new IPv4 address"_s,
        {u"set-address MAC ADDRESS"_s},
        {},
        {
            Paragraph(u"Gives the device with this MAC the IPv4 address ADDRESS (dotted, e.g. 192.168.1.20) "
                      u"and waits one second for its acknowledgement; one up to two seconds late still counts. On "
                      u"success it says so and that the device needs a power cycle for the change."_s),
            UsableAddressNote(),
            MacNote(),
            PowerUpNote(),
            AcknowledgementNote(),
        },
        {
            u"ranvo-setup set-address 00:0A:FF:10:02:9C 192.168.1.20"_s,
        },
    };
}

} // namespace Ranvo::Cli
