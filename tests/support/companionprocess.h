// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// Runs ranvo-setup ($RANVO_CLI, set by CTest for a NETWORK test) as a child, as a user
// or a script runs it: started, then awaited, so that a test can act on the segment
// while it runs, read its output as it comes, write its input and signal it. Like
// SimulatorProcess, it is for tests inside the namespace harness only: an argument
// that parses makes the program send.
class CompanionProcess
{
public:
    static constexpr int DefaultTimeoutMs = 30000;

    // What one run left: whether it ended by itself in time, with its exit code and
    // everything it printed.
    struct Result
    {
        bool finished = false;
        int exitCode = -1;
        QString out;
        QString err;
    };

    CompanionProcess() = default;
    ~CompanionProcess(); // kills a run still going
    Q_DISABLE_COPY_MOVE(CompanionProcess)

    // Starts one run and waits for its end.
    static Result run(const QStringList &arguments,
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                      int timeoutMs = DefaultTimeoutMs);

    // Before start(): the environment of the run, the test's own without it.
    void setEnvironment(const QProcessEnvironment &environment);
    // Before start(): what the child does before it runs the program, such as giving
    // it a terminal for its standard output.
    void setChildProcessModifier(const std::function<void()> &modifier);
    void start(const QStringList &arguments);
    bool waitForStarted() { return m_process.waitForStarted(); }

    // Standard output and standard error so far.
    QByteArray output();
    QString errors();
    // Standard output so far, as whole lines.
    QStringList lines();
    // Processes events until standard output has `count` whole lines, or time runs out.
    bool waitForLines(qsizetype count, int timeoutMs = 10000);
    // Output lines so far (the unfinished last one too) that start with `prefix`, and
    // a wait until there are `count` of them.
    qsizetype countLines(QStringView prefix);
    bool waitForLines(QStringView prefix, qsizetype count, int timeoutMs);
    // Processes events until standard error has printed this exact line.
    bool waitForError(const QString &line, int timeoutMs);

    // Writes to standard input and closes it, as a pipe into the program does.
    void writeInput(const QByteArray &bytes);
    bool signal(int number);
    bool isRunning() const;
    bool waitForFinished(int timeoutMs) { return m_process.waitForFinished(timeoutMs); }

    // Waits for the end (at once when it has ended already) and collects what is left.
    Result finish(int timeoutMs = DefaultTimeoutMs);

private:
    void readAvailable();

    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};
