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

// Whether the platform lets the program place, raise and activate its windows. A
// Wayland compositor does all three itself (a dialog with a parent opens over that
// parent): there the program leaves them alone, rather than ask for what is
// neither honoured nor, as Qt logs it, anything but a warning about the platform.
bool ProgramArrangesWindows();

// Keeps a window of fixed size at that size on a compositor that maximises it or
// makes it full screen anyway (some do, whatever the window says it can be). Call
// from the window's showEvent(), once its size is fixed. Where the platform is
// Wayland, a window must take the size such a request gives it, or the compositor
// ends the connection and the program with it; so the window there takes that size
// for a moment and asks to be back in its normal state and its designed size at
// once. Elsewhere it does nothing.
void KeepDesignedSize(QWidget *window);

// Whether a compositor holds a window that KeepDesignedSize() keeps at a size of its
// own: maximised or full screen, or not yet back at its designed size from that. A
// window that fixes its size again by itself must not while this holds: the protocol
// would be broken just the same. False wherever the platform is not Wayland.
bool HeldAtCompositorSize(const QWidget *window);

} // namespace Ranvo
