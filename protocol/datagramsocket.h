// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "datagramendpointsettings.h"
#include "echofilter.h"
#include "receivedbatch.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QUdpSocket;

namespace Ranvo {

class DispatchQueue;

// The endpoint's socket, in the receive thread: every member runs there. It opens
// and binds the socket, sends through each interface that can broadcast, reads
// everything that arrives, drops copies and what finds the queue full, traces, and
// posts the rest to the dispatch queue.
class DatagramSocket : public QObject
{
public:
    struct Outcome
    {
        SendError error = SendError::None;
        QString errorString;
        bool ok() const { return error == SendError::None; }
    };

    DatagramSocket(const EndpointSettings &settings, qsizetype maxDatagramSize, DispatchQueue *queue);
    ~DatagramSocket() override;

    // Binds, unless bound already; a socket left over from a failed opening is
    // replaced by a new one.
    Outcome open();
    quint16 localPort() const;

    Outcome send(const QByteArray &datagram);

    // Readable from any thread.
    quint64 droppedEchoes() const { return m_droppedEchoes.load(std::memory_order_relaxed); }
    quint64 readInBatches() const { return m_readInBatches.load(std::memory_order_relaxed); }

private:
    // One received datagram's size and where it came from. The addresses are known
    // only when they were asked for.
    struct Arrival
    {
        qsizetype size = 0;
        quint32 sender = 0;
        quint16 senderPort = 0;
        quint32 destination = 0;
        uint interfaceIndex = 0;
    };
    struct Interface
    {
        int index = 0;
        QString name;
    };
    class BatchedReader;

    bool isOpen() const;
    Outcome socketFailure() const;
    Outcome sendThrough(const QByteArray &bytes, const Interface &interface);
    void traceSend(const QByteArray &bytes, const Interface &interface, const Outcome &outcome);

    void drain();
    bool readPlain(Arrival &arrival, bool withSender);
    bool readWithPath(Arrival &arrival);
    void take(const char *bytes, const Arrival &arrival, bool tracing);
    void postBatch();
    const QByteArray &tracedInterface(uint index);

    const EndpointSettings m_settings;
    const qsizetype m_maxDatagramSize;
    DispatchQueue *m_queue;
    QUdpSocket *m_socket = nullptr;
    std::unique_ptr<BatchedReader> m_batchedReader; // where the system reads many datagrams at once
    QHash<uint, QByteArray> m_interfaceTexts;
    QByteArray m_buffer;
    Arrival m_arrival;
    ReceivedBatch m_batch;
    EchoFilter m_echoes;
    AnswerRule m_answers;
    EchoFilter::Clock::time_point m_now;
    std::atomic<quint64> m_droppedEchoes{0};
    std::atomic<quint64> m_readInBatches{0};
};

} // namespace Ranvo
