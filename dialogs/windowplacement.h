// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

class QWidget;

// Where the program's windows open. Called before a window is shown, or from its
// showEvent() before the native window is mapped, the position reaches the window
// system as one the program asked for, so a window manager that honours such
// positions opens the window there rather than where it would place it itself.
namespace Ranvo {

// Centres the window's frame on the free area of a screen (without task bars): the
// screen `reference` is on, or the primary screen without one.
void CentreOnScreen(QWidget *window, const QWidget *reference = nullptr);

// Centres the window's frame over `over`'s frame.
void CentreOver(QWidget *window, const QWidget *over);

} // namespace Ranvo
