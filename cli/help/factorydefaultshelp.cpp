// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/help/commandhelp.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

CommandHelp FactoryDefaultsHelp()
{
    return {
        u"factory-defaults"_s,
        u"restore the factory settings of the device with a MAC"_s,
        {u"factory-defaults MAC"_s},
        {},
        {
            Paragraph(u"Restores the factory settings of the device with this MAC and waits one second for its "
                      u"acknowledgement; one up to two seconds late still counts. On success it says so and that "
                      u"the device needs a power cycle for the change."_s),
            MacNote(),
            PowerUpNote(),
            AcknowledgementNote(),
        },
        {
            u"ranvo-setup factory-defaults 00:0A:FF:10:02:9C"_s,
        },
    };
}

} // namespace Ranvo::Cli
