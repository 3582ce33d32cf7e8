// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/output/deviceprogress.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

QString ProgressReportName(ProgressReport report)
{
    switch (report) {
    case ProgressReport::Verified:
        return u"verified"_s;
    case ProgressReport::Sent:
        return u"sent"_s;
    case ProgressReport::OtherAddress:
        return u"other address"_s;
    case ProgressReport::AddressInUse:
        return u"address in use"_s;
    case ProgressReport::SharedMac:
        return u"shared MAC"_s;
    case ProgressReport::Unplanned:
        return u"unplanned"_s;
    case ProgressReport::Gone:
        return u"gone"_s;
    case ProgressReport::PowerCycle:
        return u"power-cycle"_s;
    case ProgressReport::NotFound:
        return u"not found"_s;
    case ProgressReport::Heard:
        return u"heard"_s;
    case ProgressReport::AddressWaiting:
        return u"address waiting"_s;
    case ProgressReport::WouldSend:
        return u"would send"_s;
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace Ranvo::Cli
