// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "cli/input/nearestname.h"

#include <QList>

#include <algorithm>

namespace Ranvo::Cli {

namespace {

constexpr qsizetype MaxEdits = 2;

// Edits from one to the other, a swap of neighbours counting as one: "wiat" is
// one edit from "wait", as the slip of a finger is one.
qsizetype editDistance(QStringView a, QStringView b)
{
    const qsizetype columns = b.size() + 1;
    QList<qsizetype> d((a.size() + 1) * columns);
    const auto at = [&d, columns](qsizetype i, qsizetype j) -> qsizetype & { return d[i * columns + j]; };
    for (qsizetype i = 0; i <= a.size(); ++i)
        at(i, 0) = i;
    for (qsizetype j = 0; j <= b.size(); ++j)
        at(0, j) = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype cost = a[i - 1] == b[j - 1] ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    }
    return at(a.size(), b.size());
}

} // namespace

std::optional<QString> NearestName(QStringView typed, const QStringList &names)
{
    if (typed.isEmpty())
        return std::nullopt;
    const QString lower = typed.toString().toLower();

    QStringList begun;
    for (const QString &name : names) {
        if (name.startsWith(lower))
            begun.append(name);
    }
    if (begun.size() == 1)
        return begun.constFirst();

    std::optional<QString> nearest;
    qsizetype nearestEdits = MaxEdits + 1;
    bool tied = false;
    for (const QString &name : names) {
        const qsizetype edits = editDistance(lower, name);
        if (edits * 2 >= std::max(lower.size(), name.size()) && edits > 0)
            continue;
        if (edits < nearestEdits) {
            nearest = name;
            nearestEdits = edits;
            tied = false;
        } else if (edits == nearestEdits) {
            tied = true;
        }
    }
    if (!nearest || tied)
        return std::nullopt;
    return nearest;
}

} // namespace Ranvo::Cli
