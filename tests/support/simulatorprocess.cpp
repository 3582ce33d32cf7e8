// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "simulatorprocess.h"

#include "testnetwork.h"

#include <QTest>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int StartTimeoutMs = 10000;
constexpr int StopTimeoutMs = 5000;

// "rx 192.0.2.1:9100 7 1b48454c4c4f1b"; the hex is absent for an empty datagram.
std::optional<SimulatorProcess::Received> parseReceivedLine(QByteArrayView line)
{
    const QList<QByteArray> words = line.toByteArray().split(' ');
    if (words.size() < 3 || words.size() > 4 || words[0] != "rx")
        return std::nullopt;
    const qsizetype colon = words[1].lastIndexOf(':');
    bool portOk = false;
    bool lengthOk = false;
    SimulatorProcess::Received received;
    received.sender = QString::fromLatin1(words[1].first(std::max<qsizetype>(colon, 0)));
    received.senderPort = words[1].sliced(colon + 1).toUShort(&portOk);
    received.bytes = QByteArray::fromHex(words.value(3));
    const qsizetype length = words[2].toLongLong(&lengthOk);
    if (colon <= 0 || !portOk || !lengthOk || length != received.bytes.size())
        return std::nullopt;
    return received;
}

// "sent 100000", after a burst.
std::optional<qint64> parseSentLine(QByteArrayView line)
{
    bool ok = false;
    const qint64 count = line.startsWith("sent ") ? line.sliced(5).toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(count) : std::nullopt;
}

} // namespace

SimulatorProcess::SimulatorProcess()
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readOutput(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process, [this] { readErrors(); });
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

bool SimulatorProcess::start(const QStringList &arguments, int segment)
{
    stop();
    m_partialLine.clear();
    m_errorOutput.clear();
    m_received.clear();
    m_lines.clear();
    m_sentCounts.clear();
    m_ready = false;
    m_error.clear();

    const QString namespaceName = namespaceVariable(segment);
    const QString deviceNamespace = qEnvironmentVariable(qPrintable(namespaceName));
    const QString simulator = qEnvironmentVariable("RANVO_SIMULATOR");
    if (deviceNamespace.isEmpty()) {
        m_error = namespaceName
                  + u" is not set: run the test through "
                    "scripts/netns/run-in-netns.sh (ctest does)"_s;
        if (segment > 1)
            m_error += u" with --links "_s + QString::number(segment) + u" (LINKS in ranvo_add_test)"_s;
        return false;
    }
    if (simulator.isEmpty()) {
        m_error = u"RANVO_SIMULATOR is not set, and run-in-netns.sh found no ranvo-device-simulator in the "
                  "test's build tree, build-test/, build-dev/ or build/: build it there, or set "
                  "RANVO_SIMULATOR to its path"_s;
        return false;
    }
    // The simulated devices answer and flood; a name that leads back to the
    // machine's own namespace (an `ip netns attach NAME 1`) must not run them there.
    const QString namespaceFile = u"/var/run/netns/"_s + deviceNamespace;
    if (!Ranvo::TestNetwork::isPrivateNetworkNamespace(namespaceFile.toStdString())) {
        m_error = namespaceName + u" names no private network namespace under /var/run/netns: "_s + deviceNamespace;
        return false;
    }

    // A later --power-window among the arguments wins.
    m_process.start(u"ip"_s,
                    QStringList{u"netns"_s, u"exec"_s, deviceNamespace, simulator, u"--power-window"_s, u"always"_s}
                        + arguments);
    if (!m_process.waitForStarted(StartTimeoutMs)) {
        m_error = u"cannot run ip netns exec: "_s + m_process.errorString();
        return false;
    }
    const bool settled =
        QTest::qWaitFor([this] { return m_ready || m_process.state() == QProcess::NotRunning; }, StartTimeoutMs);
    readOutput();
    readErrors();
    if (m_ready)
        return true;

    if (settled) {
        m_error =
            u"the simulator exited with code "_s + QString::number(m_process.exitCode()) + u" before it was ready"_s;
    } else {
        m_error = u"the simulator did not report ready within "_s + QString::number(StartTimeoutMs / 1000) + u" s"_s;
        stop();
    }
    if (!m_errorOutput.isEmpty())
        m_error += u": "_s + QString::fromLocal8Bit(m_errorOutput).trimmed();
    return false;
}

void SimulatorProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(StopTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(StopTimeoutMs);
    }
    readOutput();
    readErrors();
}

QString SimulatorProcess::errorString() const
{
    return m_error;
}

QList<SimulatorProcess::Received> SimulatorProcess::received()
{
    // Take in what the pipe holds now, even if no event was processed since.
    while (m_process.state() == QProcess::Running && m_process.waitForReadyRead(0)) { }
    readOutput();
    return m_received;
}

bool SimulatorProcess::waitForReceived(qsizetype count, int timeoutMs)
{
    return QTest::qWaitFor([this, count] { return received().size() >= count; }, timeoutMs);
}

QByteArrayList SimulatorProcess::lines()
{
    while (m_process.state() == QProcess::Running && m_process.waitForReadyRead(0)) { }
    readOutput();
    return m_lines;
}

bool SimulatorProcess::waitForLine(const QByteArray &line, int timeoutMs)
{
    return QTest::qWaitFor([this, &line] { return lines().contains(line); }, timeoutMs);
}

QList<qint64> SimulatorProcess::sentCounts()
{
    received();
    return m_sentCounts;
}

bool SimulatorProcess::command(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    if (m_process.state() != QProcess::Running || m_process.write(bytes) != bytes.size()
        || !m_process.waitForBytesWritten(StopTimeoutMs)) {
        m_error = u"cannot pass \""_s + line + u"\" to the simulator: "_s + m_process.errorString();
        return false;
    }
    return true;
}

bool SimulatorProcess::inTestNamespace()
{
    return Ranvo::TestNetwork::inTestNetwork();
}

bool SimulatorProcess::hasSegment(int segment)
{
    return segment >= 1 && !qEnvironmentVariableIsEmpty(qPrintable(namespaceVariable(segment)));
}

QString SimulatorProcess::namespaceVariable(int segment)
{
    // The first segment's name has no number, as it had before there was a second.
    return segment == 1 ? u"RANVO_DEVICE_NETNS"_s : u"RANVO_DEVICE_NETNS_"_s + QString::number(segment);
}

void SimulatorProcess::readOutput()
{
    m_partialLine += m_process.readAllStandardOutput();
    qsizetype newline;
    while ((newline = m_partialLine.indexOf('\n')) >= 0) {
        const QByteArray line = m_partialLine.first(newline);
        m_partialLine.remove(0, newline + 1);
        if (line == "ready") {
            m_ready = true;
        } else if (const std::optional<Received> datagram = parseReceivedLine(line)) {
            m_received.append(*datagram);
        } else if (const std::optional<qint64> sent = parseSentLine(line)) {
            m_sentCounts.append(*sent);
        } else {
            m_lines.append(line);
        }
    }
}

void SimulatorProcess::readErrors()
{
    // Kept for errorString() and shown as it comes, so a failing test's log holds
    // the simulator's complaints next to the test's own messages.
    const QByteArray errors = m_process.readAllStandardError();
    if (errors.isEmpty())
        return;
    m_errorOutput += errors;
    qInfo().noquote() << "simulator:" << QString::fromLocal8Bit(errors).trimmed();
}
