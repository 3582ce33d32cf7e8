// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs ranvo-device-simulator in a device namespace that scripts/netns/run-in-netns.sh
// prepared, and reads back what the simulator logged. Tests that use it run only
// under that harness: check inTestNamespace() first and skip without it. Segment 1
// is always there; segment 2 only in a run with --links 2 (hasSegment()).
class SimulatorProcess
{
public:
    // One datagram the simulator heard, with the sender as it saw it.
    struct Received
    {
        QString sender;
        quint16 senderPort = 0;
        QByteArray bytes;

        friend bool operator==(const Received &, const Received &) = default;
    };

    SimulatorProcess();
    ~SimulatorProcess(); // always stops the process
    Q_DISABLE_COPY_MOVE(SimulatorProcess)

    // Starts `ip netns exec $RANVO_DEVICE_NETNS $RANVO_SIMULATOR arguments...` (for
    // segment 2, in $RANVO_DEVICE_NETNS_2) and waits up to 10 s for the simulator to
    // listen. On failure errorString() says why, including what the simulator printed
    // on stderr. The devices take commands for as long as they run unless the
    // arguments give a --power-window of their own: a test that is not about the
    // power-up window must not fail because a slow machine took two minutes.
    bool start(const QStringList &arguments, int segment = 1);
    void stop();
    QString errorString() const;

    // Datagrams logged so far, oldest first.
    QList<Received> received();
    // Processes events until at least `count` datagrams are logged or time runs out.
    bool waitForReceived(qsizetype count, int timeoutMs = 5000);
    // With --burst: how many announcements each answer really sent ("sent N").
    QList<qint64> sentCounts();

    // The simulator's other output lines so far, oldest first, such as
    // "power-cycled 02:00:00:00:00:01 10.0.0.7" after a control.
    QByteArrayList lines();
    // Processes events until the simulator has printed this exact line, or time runs out.
    bool waitForLine(const QByteArray &line, int timeoutMs = 5000);

    // Writes one line to the simulator's standard input, e.g.
    // "send 192.0.2.1:9100 1b48454c4c4f1b" or "announce 192.0.2.1:9100".
    bool command(const QString &line);

    // RANVO_TEST_NETNS, set by the harness, and a network namespace that really is
    // not the machine's own (see testnetwork.h).
    static bool inTestNamespace();
    static bool hasSegment(int segment);

private:
    static QString namespaceVariable(int segment);
    void readOutput();
    void readErrors();

    QProcess m_process;
    QByteArray m_partialLine;
    QByteArray m_errorOutput;
    QList<Received> m_received;
    QByteArrayList m_lines;
    QList<qint64> m_sentCounts;
    bool m_ready = false;
    QString m_error;
};
