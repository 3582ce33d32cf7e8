// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "modalboxcatcher.h"

#include <QAbstractButton>
#include <QApplication>

ModalBoxCatcher::ModalBoxCatcher(Handler handler)
    : m_handler(std::move(handler))
{
    if (!m_handler)
        m_handler = [this](QWidget *modal) { acceptMessageBox(modal); };
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalBoxCatcher::poll);
    m_timer.start();
    qApp->installEventFilter(this);
}

bool ModalBoxCatcher::eventFilter(QObject *watched, QEvent *event)
{
    // A dialog hidden and shown again between two polls (clicked twice in a row) is a
    // new showing too.
    if (event->type() == QEvent::Show)
        m_handled.removeIf([watched](const QPointer<QWidget> &handled) { return handled.data() == watched; });
    return QObject::eventFilter(watched, event);
}

QStringList ModalBoxCatcher::texts() const
{
    QStringList texts;
    for (const Box &box : m_boxes)
        texts << box.text;
    return texts;
}

void ModalBoxCatcher::recordMessageBox(QWidget *modal)
{
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        m_boxes.append({box->windowTitle(), box->text(), box->icon()});
}

void ModalBoxCatcher::acceptMessageBox(QWidget *modal)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box)
        return;
    recordMessageBox(box);
    if (QAbstractButton *ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->reject();
}

void ModalBoxCatcher::poll()
{
    // A window that was hidden again is forgotten: a dialog shown once more (the
    // program reuses the New IP Address dialog) is a new showing to handle.
    m_handled.removeIf([](const QPointer<QWidget> &handled) { return !handled || !handled->isVisible(); });
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || m_handled.contains(modal))
        return;
    m_handled.append(modal);
    m_handler(modal);
}
