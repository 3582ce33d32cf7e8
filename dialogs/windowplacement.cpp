// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "windowplacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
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

bool isWayland()
{
    return QGuiApplication::platformName().startsWith(u"wayland");
}

// Asks for a window's normal state again whenever a compositor enlarges it.
class NormalStateKeeper : public QObject
{
public:
    explicit NormalStateKeeper(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(QStringLiteral("normalStateKeeper"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowStateChange)
            QTimer::singleShot(0, this, &NormalStateKeeper::restore);
        return QObject::eventFilter(watched, event);
    }

private:
    void restore()
    {
        // The designed size comes back with the compositor's answer: resizing
        // before it would break the protocol just the same.
        constexpr Qt::WindowStates enlarged = Qt::WindowMaximized | Qt::WindowFullScreen;
        if (m_window && m_window->isVisible() && (m_window->windowState() & enlarged))
            m_window->setWindowState(m_window->windowState() & ~enlarged);
    }

public:
    // The least size stays; the largest is given up, so that the window can take a
    // compositor's size for as long as it takes to ask for its own again.
    void allowLarger()
    {
        if (!m_window)
            return;
        m_window->setMinimumSize(
            m_window->minimumSize().expandedTo(m_window->maximumSize().boundedTo(m_window->size())));
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

bool ProgramArrangesWindows()
{
    return !isWayland();
}

void KeepDesignedSize(QWidget *window)
{
    if (!window || !isWayland())
        return;
    // Found by name: a QObject without Q_OBJECT is no type findChild() may look for.
    auto *keeper = static_cast<NormalStateKeeper *>(
        window->findChild<QObject *>(QStringLiteral("normalStateKeeper"), Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new NormalStateKeeper(window);
    window->setMinimumSize(window->size());
    keeper->allowLarger();
}

bool HeldAtCompositorSize(const QWidget *window)
{
    // Its designed size is its least size, and the compositor's the only larger one.
    return window && isWayland() && window->isVisible() && window->size() != window->minimumSize();
}

void CentreOnScreen(QWidget *window, const QWidget *reference)
{
    if (!ProgramArrangesWindows())
        return;
    const QScreen *screen = screenOf(reference ? reference : window);
    if (screen)
        centreOn(window, screen->availableGeometry().center(), screen);
}

void CentreOver(QWidget *window, const QWidget *over)
{
    if (!ProgramArrangesWindows())
        return;
    if (!over) {
        CentreOnScreen(window);
        return;
    }
    centreOn(window, over->frameGeometry().center(), screenOf(over));
}

} // namespace Ranvo
