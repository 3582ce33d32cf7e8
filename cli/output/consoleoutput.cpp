// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/output/consoleoutput.h"

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

void Write(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void PrintLine(std::FILE *stream, const QString &line)
{
    Write(stream, line.toUtf8() + '\n');
}

void PrintError(const QString &message)
{
    PrintLine(stderr, u"ranvo-setup: "_s + message);
}

} // namespace Ranvo::Cli
