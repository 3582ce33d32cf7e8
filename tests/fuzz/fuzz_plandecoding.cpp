// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Any file at all, as `apply` reads a plan's bytes: decoded, or refused with one
// message, then parsed. And the same text saved as a spreadsheet saves "Unicode
// text" (UTF-16, either byte order, with or without a byte order mark): refused, or
// read as the text it is, never taken for UTF-8, whose reading would turn it into a
// plan of other characters.
//
// Input: the file's bytes.

#include "cli/input/setupplan.h"

#include "fuzzcheck.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace Ranvo;
using namespace Ranvo::Cli;
using namespace Qt::StringLiterals;

namespace {

const QString FileName = u"rack\u001b[2J.csv"_s;

LocalNetworks ownNetworks()
{
    return LocalNetworks({{PackedAddress({10, 1, 2, 3}), 0xFF000000, false}});
}

// Exactly one of a text and a message, and a message that names the file printably.
std::optional<QString> decoded(const QByteArray &bytes)
{
    QString error;
    const std::optional<QString> text = DecodePlan(bytes, FileName, &error);
    check(text.has_value() == error.isEmpty());
    if (!text)
        check(printable(error) && error.contains(u"rack"_s) && !error.contains(u'\u001b'));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<QString> text = decoded(bytes)) {
        const SetupPlan plan = ParsePlan(*text, FileName, ownNetworks());
        for (const QString &message : plan.errors)
            check(printable(message));
    }

    // Saved as UTF-16: a plan begins with a letter or digit of ASCII, and so with a
    // zero byte beside it, whether or not a byte order mark comes first.
    const QString text = QString::fromUtf8(bytes);
    if (!text.isEmpty() && text.front().unicode() > 0x20 && text.front().unicode() < 0x7F) {
        for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
            for (const bool mark : {false, true}) {
                QStringEncoder encoder(encoding,
                                       mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
                const std::optional<QString> back = decoded(encoder.encode(text));
                check(!back || *back == text);
            }
        }
    }
    return 0;
}
