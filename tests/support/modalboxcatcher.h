// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

// A modal box runs its own event loop, so a test cannot wait for it and then look at
// it: the wait would never return. The catcher looks from inside that loop instead.
// It polls for the active modal window and hands each new showing of one to a
// handler; the default handler records a message box and presses its OK button.
class ModalBoxCatcher : public QObject
{
public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    using Handler = std::function<void(QWidget *modal)>;

    explicit ModalBoxCatcher(Handler handler = {});

    // Every message box seen so far, oldest first.
    const QList<Box> &boxes() const { return m_boxes; }
    qsizetype count() const { return m_boxes.size(); }
    QStringList texts() const;

    // Records the box (if it is a message box) and presses OK.
    void acceptMessageBox(QWidget *modal);
    // Records the box (if it is a message box) and leaves it open, for a test that
    // looks at what happens while it is shown.
    void recordMessageBox(QWidget *modal);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();

    Handler m_handler;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_handled;
    QList<Box> m_boxes;
};
