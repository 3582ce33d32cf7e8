// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A plan file for the companion, in a directory of its own, removed with the object.
class PlanFile
{
public:
    explicit PlanFile(const QByteArray &contents, const QString &fileName = QStringLiteral("plan.csv"));

    bool isWritten() const { return m_written; }
    QString path() const { return m_dir.filePath(m_fileName); }

private:
    QTemporaryDir m_dir;
    QString m_fileName;
    bool m_written = false;
};
