// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Writes the manual page of ranvo-setup from the same help texts the program
// prints, so that page and --help cannot tell different stories.
//
// Usage: ranvo_setupmanpage OUTPUT VERSION SOURCE_DATE_EPOCH

#include "cli/help/helptext.h"

#include <QDateTime>
#include <QLocale>
#include <QSaveFile>
#include <QTimeZone>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUTPUT VERSION SOURCE_DATE_EPOCH\n", argv[0]);
        return 2;
    }
    bool epochOk = false;
    const qint64 epoch = QByteArray(argv[3]).toLongLong(&epochOk);
    if (!epochOk) {
        std::fprintf(stderr, "%s: SOURCE_DATE_EPOCH \"%s\" is not a number\n", argv[0], argv[3]);
        return 2;
    }
    // The release's month, in English whatever the builder's language: the page's
    // date must not change with who builds it or when.
    const QString date =
        QLocale::c().toString(QDateTime::fromSecsSinceEpoch(epoch, QTimeZone::utc()).date(), u"MMMM yyyy"_s);
    const QByteArray page = Ranvo::Cli::ManualPage(QString::fromUtf8(argv[2]), date).toUtf8();

    QSaveFile output(QString::fromLocal8Bit(argv[1]));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) || output.write(page) != page.size()
        || !output.commit()) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[1], qPrintable(output.errorString()));
        return 1;
    }
    return 0;
}
