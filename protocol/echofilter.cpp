// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "echofilter.h"

#include <QHashFunctions>
#include <QNetworkInterface>

#include <algorithm>
#include <utility>

namespace Ranvo {

EchoFilter::EchoFilter(std::chrono::milliseconds span, qsizetype capacity)
    : m_span(span)
    , m_capacity(std::max<qsizetype>(capacity, 2))
    // Seeded per run, so that no sender can craft datagrams whose digests collide
    // and have a real answer taken for a copy.
    , m_seed(QHashSeed::globalSeed())
{
}

void EchoFilter::noteSend(qsizetype interfaces, Clock::time_point now)
{
    if (!isActive(now))
        forget();
    if (interfaces >= 2)
        m_activeUntil = now + m_span;
}

void EchoFilter::forget()
{
    m_newer.clear();
    m_older.clear();
}

quint64 EchoFilter::digest(QByteArrayView payload) const
{
    if constexpr (sizeof(size_t) >= sizeof(quint64)) {
        return qHash(payload, m_seed);
    } else {
        // Two halves with different seeds where size_t is 32 bits wide.
        return (quint64(qHash(payload, m_seed)) << 32) | qHash(payload, ~m_seed);
    }
}

bool EchoFilter::admit(Sender sender, QByteArrayView payload, Path path, Clock::time_point now)
{
    if (!isActive(now)) {
        if (size() > 0)
            forget();
        return true;
    }

    const MessageKey key{sender.address, sender.port, payload.size(), digest(payload)};
    auto message = m_newer.find(key);
    if (message == m_newer.end()) {
        // One still remembered in the older generation moves to the newer.
        Message remembered = m_older.take(key);
        if (m_newer.size() >= m_capacity / 2) {
            m_older = std::exchange(m_newer, {});
            m_newer.reserve(m_capacity / 2);
        }
        message = m_newer.insert(key, std::move(remembered));
    }

    // Arrivals are kept in order: those beyond the span are at the front.
    const auto current =
        std::find_if(message->begin(), message->end(), [&](const Passed &passed) { return now - passed.at <= m_span; });
    message->erase(message->begin(), current);

    for (Passed &passed : *message) {
        if (passed.path != path && !passed.copies.contains(path)) {
            passed.copies.append(path);
            return false;
        }
    }
    if (message->size() >= MaxPassedPerMessage)
        message->erase(message->begin());
    message->append({now, path, {}});
    return true;
}

bool InterfacesShareNetwork(const QList<QNetworkInterface> &interfaces)
{
    struct Network
    {
        int interfaceIndex = 0;
        quint32 address = 0;
        quint32 netmask = 0;
    };
    QList<Network> networks;
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlags(QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanBroadcast)
            || flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                networks.append({interface.index(), entry.ip().toIPv4Address(), entry.netmask().toIPv4Address()});
        }
    }
    // One network holds the other's address: the wider of the two decides.
    for (qsizetype i = 0; i < networks.size(); ++i) {
        for (qsizetype j = i + 1; j < networks.size(); ++j) {
            const Network &a = networks[i];
            const Network &b = networks[j];
            const quint32 mask = a.netmask & b.netmask;
            if (a.interfaceIndex != b.interfaceIndex && (a.address & mask) == (b.address & mask))
                return true;
        }
    }
    return false;
}

} // namespace Ranvo
