// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringView>

// The program's message boxes: modal, an icon, a caption taken from the kind of box,
// a fixed text shown as plain text, and an OK button that Enter and Esc both press.
namespace Ranvo {

void ShowInformation(QWidget *parent, const QString &text);
// Where `shown` is given, `*shown` points to the box for as long as it is shown, so
// that the box can be closed once what it says is no longer true.
void ShowError(QWidget *parent, const QString &text, QPointer<QDialog> *shown = nullptr);

// Failures a handler did not expect (socket errors) are shown under the program's
// title rather than "Error", ending in a full stop.
void ShowApplicationError(QWidget *parent, const QString &text);

// The title is made from the program file's name: the part after the last path
// separator, cut at its first full stop, every letter after the first in lower
// case ("RanvoDiscover" gives "Ranvodiscover").
QString ApplicationTitle(QStringView programPath);
QString ApplicationTitle();

// Appends "." unless the text already ends in a character that sorts at or before
// "." (a full stop, comma, hyphen, bracket, blank or line break).
QString WithClosingFullStop(const QString &text);

// The box that ends the program when its windows cannot be created.
QString StartupFailureText(const QString &exceptionClass, const QString &module, quintptr address,
                           const QString &message);
void ShowStartupFailure(const QString &text);

} // namespace Ranvo
