// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QStringView>

namespace Ranvo {

// "ranvo.datagram": one debug line for every datagram the endpoint sends (per
// interface) or receives, and for every received datagram it drops and why, with
// the bytes in hex. Off unless switched on, e.g. by
// QT_LOGGING_RULES="ranvo.datagram.debug=true"; the lines go wherever Qt's messages
// go (standard error by default).
Q_DECLARE_LOGGING_CATEGORY(lcDatagram)

// A text for the trace, such as an interface's name, as its UTF-8 bytes with every
// byte that is not printable ASCII, and the backslash, written as \xHH: a name may
// hold ESC and other controls, which would drive the terminal the trace goes to.
QByteArray TraceText(QStringView text);

} // namespace Ranvo
