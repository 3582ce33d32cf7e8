// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "planfile.h"

#include <QFile>

PlanFile::PlanFile(const QByteArray &contents, const QString &fileName)
    : m_fileName(fileName)
{
    QFile file(path());
    m_written = m_dir.isValid() && file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}
