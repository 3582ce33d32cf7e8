// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "datagramtrace.h"

namespace Ranvo {

// Debug is off by default: a trace is for a support case, not for every run.
Q_LOGGING_CATEGORY(lcDatagram, "ranvo.datagram", QtInfoMsg)

} // namespace Ranvo
