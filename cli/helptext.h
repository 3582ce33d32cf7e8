// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QString>

namespace Ranvo::Cli {

// What `ranvo-setup --help` says above the list of options: the commands, their
// output, the plan file, the escaping of device texts and the exit codes.
QString HelpDescription();

} // namespace Ranvo::Cli
