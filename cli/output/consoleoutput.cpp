// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/output/consoleoutput.h"

#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace Ranvo::Cli {

namespace {

bool outputFailed = false;

void outputFailure(int error)
{
    outputFailed = true;
    // A reader that has gone (`| head -1`) left by the caller's own choice: the exit
    // code says the output was cut, with no message about it on the terminal.
    if (error != EPIPE)
        PrintError(u"cannot write to standard output: "_s + QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

void GuardStandardStreams()
{
#if defined(Q_OS_UNIX)
    // A standard descriptor the caller closed (`>&-`) would be taken by the next
    // file, pipe or socket the program opens, and the listing would go there. Each
    // is held by /dev/null opened the other way round, so that using it still fails
    // as on a closed descriptor, and is said.
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int held = open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held != -1 && held != descriptor) {
            dup2(held, descriptor);
            close(held);
        }
    }
#endif
#if defined(SIGPIPE)
    // A reader that has gone (`| head -1`) is a failed write like any other, in the
    // exit code, not a death by signal in the middle of a command.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Every write is flushed at once anyway; unbuffered, a failed one leaves no
    // bytes behind that a later flush would still put out.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void Write(std::FILE *stream, const QByteArray &bytes)
{
    if (stream == stdout && outputFailed)
        return;
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size())
                         && std::fflush(stream) == 0;
    if (!written && stream == stdout)
        outputFailure(errno);
}

void PrintLine(std::FILE *stream, const QString &line)
{
    Write(stream, line.toUtf8() + '\n');
}

void PrintError(const QString &message)
{
    PrintLine(stderr, u"ranvo-setup: "_s + message);
}

bool OutputFailed()
{
    return outputFailed;
}

void CloseOutput()
{
    if (outputFailed)
        return;
    if (std::fclose(stdout) != 0)
        outputFailure(errno);
}

} // namespace Ranvo::Cli
