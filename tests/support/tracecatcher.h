// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Every message of the datagram trace ("ranvo.datagram"), from whichever thread it
// came, while the catcher lives; other messages go on as before. Whether the trace
// is on is the test's to say (QLoggingCategory::setFilterRules).
class TraceCatcher
{
public:
    TraceCatcher();
    ~TraceCatcher();
    Q_DISABLE_COPY_MOVE(TraceCatcher)

    QStringList lines() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    static inline TraceCatcher *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
