// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "socketsending.h"

#include "simulatoroutput.h"

#include <QUdpSocket>

#include <cerrno>

#if defined(Q_OS_UNIX)
#include <poll.h>
#else
#include <QThread>
#endif

using namespace Qt::StringLiterals;

namespace Ranvo::Simulator {

namespace {

// Whether a refused datagram may be offered again: the kernel had no buffer room
// for it just then, which a sender at full speed runs into.
bool isTransientSendFailure(const QUdpSocket &socket, int error)
{
#if defined(Q_OS_UNIX)
    if (error == ENOBUFS || error == EAGAIN)
        return true;
#else
    Q_UNUSED(error);
#endif
    return socket.error() == QAbstractSocket::TemporaryError;
}

} // namespace

SendResult TrySend(QUdpSocket &socket, const QByteArray &bytes, const QHostAddress &address, quint16 port)
{
    const qint64 sent = socket.writeDatagram(bytes, address, port);
    // Taken straight after the call, before anything can change it.
    const int error = errno;
    if (sent == bytes.size())
        return SendResult::Sent;
    return sent < 0 && isTransientSendFailure(socket, error) ? SendResult::Busy : SendResult::Failed;
}

void WaitUntilWritable(const QUdpSocket &socket, std::chrono::milliseconds timeout)
{
#if defined(Q_OS_UNIX)
    pollfd descriptor{int(socket.socketDescriptor()), POLLOUT, 0};
    ::poll(&descriptor, 1, int(timeout.count()));
#else
    Q_UNUSED(socket);
    QThread::msleep(ulong(timeout.count()));
#endif
}

void PrintSendError(const QUdpSocket &socket, qsizetype size, const QHostAddress &address, quint16 port)
{
    PrintError(u"cannot send "_s + QString::number(size) + u" bytes to "_s + address.toString() + u':'
               + QString::number(port) + u": "_s + socket.errorString());
}

} // namespace Ranvo::Simulator
