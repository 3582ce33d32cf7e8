// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QChar>
#include <QStringView>

#include <algorithm>

// What every fuzz target checks with: a rule that does not hold stops the run where
// it broke, so the fuzzer keeps the input.
inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// No character of the text drives a terminal: no C0 or C1 control, no DEL.
inline bool printable(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() > 0x9F); });
}
