// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "tracecatcher.h"

#include <QByteArrayView>

TraceCatcher::TraceCatcher()
{
    s_current = this;
    m_previous = qInstallMessageHandler(&TraceCatcher::handle);
}

TraceCatcher::~TraceCatcher()
{
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
}

QStringList TraceCatcher::lines() const
{
    const QMutexLocker lock(&m_mutex);
    return m_lines;
}

void TraceCatcher::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    TraceCatcher *catcher = s_current;
    if (catcher && context.category && QByteArrayView(context.category) == "ranvo.datagram") {
        const QMutexLocker lock(&catcher->m_mutex);
        catcher->m_lines.append(message);
        return;
    }
    if (catcher && catcher->m_previous)
        catcher->m_previous(type, context, message);
}
