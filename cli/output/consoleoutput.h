// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// ranvo-setup's two streams: results on standard output, messages on standard
// error as "ranvo-setup: ...". Every write is flushed at once, as scripts read the
// output while the program still runs.
//
// Standard output that cannot be written (a full disk, a descriptor the caller
// closed) is said once on standard error, and nothing more is written to it: a
// listing with a hole in it would read as whole. A pipe whose reader has gone is
// such a failure too, but not said: the caller closed it.
// The command then fails (OutputFailed). Standard error that cannot be written is
// not said anywhere: there is nowhere left to say it.
namespace Ranvo::Cli {

// First thing in main, before anything opens a file or a socket.
void GuardStandardStreams();

void Write(std::FILE *stream, const QByteArray &bytes);
void PrintLine(std::FILE *stream, const QString &line);
void PrintError(const QString &message);

// Whether some of standard output could not be written, so far.
bool OutputFailed();
// Last thing in main: closes standard output, which is where some file systems
// (NFS, a quota) first report a write that found no room.
void CloseOutput();

} // namespace Ranvo::Cli
