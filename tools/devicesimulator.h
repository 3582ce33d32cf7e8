// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "floodsender.h"
#include "inputcommand.h"
#include "simulateddevice.h"
#include "simulatoroptions.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QUdpSocket>

#include <chrono>
#include <vector>

class QNetworkDatagram;
class QSocketNotifier;

namespace Ranvo::Simulator {

// The devices on the wire: one socket on port 9100 for all of them, a line on
// standard output for every datagram heard, and the commands of standard input.
// What a device answers is up to the device (SimulatedDevice); this class only
// carries datagrams and keeps the clock.
class DeviceSimulator : public QObject
{
public:
    explicit DeviceSimulator(const SimulatorOptions &options);
    ~DeviceSimulator() override;

    // Binds the port, starts reading standard input and prints "ready". False, with
    // the reason printed, when the port cannot be bound.
    bool listen();

private:
    void readDatagrams();
    bool isOwn(const QNetworkDatagram &datagram) const;
    void answer(const QByteArray &bytes, const QHostAddress &sender, quint16 senderPort);
    void answerWithBurst(const QByteArray &request, const QHostAddress &sender, quint16 senderPort);
    bool send(const QByteArray &bytes, const QHostAddress &address, quint16 port);
    // With --loss: whether this datagram of this device is lost, printed when it is.
    bool lose(const SimulatedDevice &device, const char *way);
    qsizetype sendBackToBack(const QByteArrayList &datagrams, const QHostAddress &address, quint16 port);

    void watchStandardInput();
    void readStandardInput();
    void runCommand(const QString &line);
    void control(const ControlCommand &command, const QString &line);

    // Since the simulator started, when every device first powered up.
    std::chrono::milliseconds now() const;

    std::vector<SimulatedDevice> m_devices;
    quint8 m_firstByte = 0;
    int m_burst = -1;
    QByteArrayList m_burstDatagrams;
    std::optional<AnswerLag> m_lag;
    QElapsedTimer m_clock;
    QUdpSocket m_socket;
    FloodSender m_flood;
    QSocketNotifier *m_stdin = nullptr;
    QByteArray m_stdinBuffer;
    int m_lossPercent = 0;
    QRandomGenerator m_loss;
};

} // namespace Ranvo::Simulator
