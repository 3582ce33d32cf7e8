// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "receivedbatch.h"

#include <cstring>
#include <limits>

namespace Ranvo {

static_assert(ReceivedBatch::MaxDatagramSize <= std::numeric_limits<quint16>::max(),
              "a batch keeps each datagram's length in 16 bits");

void ReceivedBatch::append(QByteArrayView datagram)
{
    Q_ASSERT(datagram.size() <= MaxDatagramSize);
    const Length length = Length(datagram.size());
    m_bytes.append(reinterpret_cast<const char *>(&length), qsizetype(sizeof length));
    m_bytes.append(datagram);
    ++m_count;
}

QByteArrayView ReceivedBatch::take(qsizetype *offset) const
{
    Length length = 0;
    std::memcpy(&length, m_bytes.constData() + *offset, sizeof length);
    const QByteArrayView datagram(m_bytes.constData() + *offset + qsizetype(sizeof length), qsizetype(length));
    *offset += qsizetype(sizeof length) + qsizetype(length);
    return datagram;
}

} // namespace Ranvo
