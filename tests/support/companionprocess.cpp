// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "companionprocess.h"

#include <QTest>

#include <algorithm>

#include <signal.h>

CompanionProcess::~CompanionProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

CompanionProcess::Result CompanionProcess::run(const QStringList &arguments, const QProcessEnvironment &environment,
                                               int timeoutMs)
{
    CompanionProcess process;
    process.setEnvironment(environment);
    process.start(arguments);
    return process.finish(timeoutMs);
}

void CompanionProcess::setEnvironment(const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
}

void CompanionProcess::setChildProcessModifier(const std::function<void()> &modifier)
{
    m_process.setChildProcessModifier(modifier);
}

void CompanionProcess::start(const QStringList &arguments)
{
    m_process.start(qEnvironmentVariable("RANVO_CLI"), arguments);
}

void CompanionProcess::readAvailable()
{
    m_out += m_process.readAllStandardOutput();
    m_err += m_process.readAllStandardError();
}

QByteArray CompanionProcess::output()
{
    readAvailable();
    return m_out;
}

QString CompanionProcess::errors()
{
    readAvailable();
    return QString::fromUtf8(m_err);
}

QStringList CompanionProcess::lines()
{
    QStringList lines = QString::fromUtf8(output()).split(u'\n');
    lines.removeLast(); // an unfinished line, or the empty text after the last line feed
    return lines;
}

bool CompanionProcess::waitForLines(qsizetype count, int timeoutMs)
{
    return QTest::qWaitFor([this, count] { return lines().size() >= count; }, timeoutMs);
}

qsizetype CompanionProcess::countLines(QStringView prefix)
{
    const QStringList lines = QString::fromUtf8(output()).split(u'\n');
    return std::count_if(lines.begin(), lines.end(), [prefix](const QString &line) { return line.startsWith(prefix); });
}

bool CompanionProcess::waitForLines(QStringView prefix, qsizetype count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return countLines(prefix) >= count; }, timeoutMs);
}

bool CompanionProcess::waitForError(const QString &line, int timeoutMs)
{
    return QTest::qWaitFor([&] { return errors().split(u'\n').contains(line); }, timeoutMs);
}

void CompanionProcess::writeInput(const QByteArray &bytes)
{
    m_process.write(bytes);
    m_process.closeWriteChannel();
}

bool CompanionProcess::signal(int number)
{
    return ::kill(pid_t(m_process.processId()), number) == 0;
}

bool CompanionProcess::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

CompanionProcess::Result CompanionProcess::finish(int timeoutMs)
{
    Result result;
    // A wait that processed events may have seen it end already (waitForFinished then
    // says false); one that never started has not finished.
    const bool ended = m_process.error() != QProcess::FailedToStart
                       && (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs));
    result.finished = ended && m_process.exitStatus() == QProcess::NormalExit;
    result.exitCode = m_process.exitCode();
    readAvailable();
    result.out = QString::fromUtf8(m_out);
    result.err = QString::fromUtf8(m_err);
    return result;
}
