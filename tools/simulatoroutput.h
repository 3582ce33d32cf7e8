// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdio>

// What the simulator writes for tests and people to read: plain ASCII lines.
namespace Ranvo::Simulator {

// The text with every character outside printable ASCII written as \xNN (or \uNNNN),
// and a backslash as \\: a name or an input line may carry control characters, which
// must not reach a terminal as they are.
QByteArray PlainText(QStringView text);

// One line, flushed at once: the tests read this output while the simulator runs.
void PrintLine(std::FILE *stream, QByteArrayView line);

// "ranvo-device-simulator: MESSAGE" on standard error, the message as plain text.
void PrintError(const QString &message);

} // namespace Ranvo::Simulator
