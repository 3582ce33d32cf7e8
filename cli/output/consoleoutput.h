// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// ranvo-setup's two streams: results on standard output, messages on standard
// error as "ranvo-setup: ...". Every write is flushed at once, as scripts read the
// output while the program still runs.
namespace Ranvo::Cli {

void Write(std::FILE *stream, const QByteArray &bytes);
void PrintLine(std::FILE *stream, const QString &line);
void PrintError(const QString &message);

} // namespace Ranvo::Cli
