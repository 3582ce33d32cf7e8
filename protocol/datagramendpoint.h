#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QThread>

#include <QAbstractSocket>

namespace Ranvo {

// The program's one UDP socket: bound to port 9100 on every IPv4 interface at the
// first send, it sends every request to the limited broadcast address and hands
// each datagram it receives, whole, to datagramReceived().
//
// The socket lives in a receive thread of its own, so answers keep being read off
// the socket while the user interface is busy or a message box is open. Received
// datagrams are delivered on the endpoint's own thread, one at a time and in order:
// while a slot connected to datagramReceived() is still running (for example because
// it shows a modal box), later datagrams wait in a queue and follow when it returns.
class DatagramEndpoint : public QObject
{
    Q_OBJECT

public:
    // A datagram longer than this is dropped unread.
    static constexpr qsizetype MaxDatagramSize = 8192;

    explicit DatagramEndpoint(QObject *parent = nullptr);
    ~DatagramEndpoint() override;

    // Sends to 255.255.255.255:9100 from local port 9100, opening the socket first
    // when it is not open yet (or an earlier opening failed). On failure returns false
    // and errorString() holds the text to show.
    bool broadcast(QByteArrayView datagram);

    bool isOpen() const;
    QString errorString() const { return m_errorString; }

Q_SIGNALS:
    // Connect directly: the hold while a slot runs depends on it.
    void datagramReceived(const QByteArray &datagram);

private:
    class Receiver;

    void deliver(QList<QByteArray> datagrams);
    void dispatchPending();

    QThread m_thread;
    Receiver *m_receiver; // lives in m_thread, deleted when it finishes
    QQueue<QByteArray> m_pending;
    bool m_dispatching = false;
    QString m_errorString;
};

// The text shown for a socket failure, by kind.
QString SocketErrorText(QAbstractSocket::SocketError error, const QString &description);
QString NotAllBytesSentText();

} // namespace Ranvo
