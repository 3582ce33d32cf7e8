// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace Ranvo {

// Datagrams received one after the other, their bytes back to back in one block,
// each after its length: one allocation for a whole batch rather than one for every
// datagram.
class ReceivedBatch
{
public:
    // The longest datagram a batch can hold.
    static constexpr qsizetype MaxDatagramSize = 0xffff;

    void append(QByteArrayView datagram);
    bool isEmpty() const { return m_count == 0; }
    qsizetype count() const { return m_count; }
    // The datagram that starts at *offset; moves *offset on to the next one.
    QByteArrayView take(qsizetype *offset) const;
    bool atEnd(qsizetype offset) const { return offset >= m_bytes.size(); }

private:
    using Length = quint16;
    QByteArray m_bytes;
    qsizetype m_count = 0;
};

} // namespace Ranvo
