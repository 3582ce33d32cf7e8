// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace Ranvo::Cli {

// The name a mistyped one was most likely meant to be, for "did you mean": the only
// name it begins (a shortened "--dry"), or else the closest by edits (a letter
// added, dropped, changed, or two neighbours swapped), when there are at most two
// such edits and they change less than half the name. Nothing when no name is that
// close, or two are equally close.
std::optional<QString> NearestName(QStringView typed, const QStringList &names);

} // namespace Ranvo::Cli
