// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace Ranvo {

namespace {

QScreen *screenOf(const QWidget *widget)
{
    QScreen *screen = widget ? widget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

void centreOn(QWidget *window, QPoint centre, const QScreen *screen)
{
    QRect frame = window->frameGeometry();
    frame.moveCenter(centre);
    // Over a main window near the edge of the screen the box would hang off it: it
    // stays whole on the screen, and where it is larger, its title bar stays in reach.
    if (screen) {
        const QRect free = screen->availableGeometry();
        frame.moveRight(std::min(frame.right(), free.right()));
        frame.moveBottom(std::min(frame.bottom(), free.bottom()));
        frame.moveLeft(std::max(frame.left(), free.left()));
        frame.moveTop(std::max(frame.top(), free.top()));
    }
    window->move(frame.topLeft());
}

} // namespace

void CentreOnScreen(QWidget *window, const QWidget *reference)
{
    const QScreen *screen = screenOf(reference ? reference : window);
    if (screen)
        centreOn(window, screen->availableGeometry().center(), screen);
}

void CentreOver(QWidget *window, const QWidget *over)
{
    if (!over) {
        CentreOnScreen(window);
        return;
    }
    centreOn(window, over->frameGeometry().center(), screenOf(over));
}

} // namespace Ranvo
