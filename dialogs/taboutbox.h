// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QDialog>
#include <QIcon>

#include <memory>

namespace Ui {
class TAboutBox;
}

// Names the program, its version and the firmware it is meant for. The main window
// keeps one instance and shows it without blocking, so the box is only ever hidden,
// never destroyed, when the user is done with it.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;

    // The program's picture, shared with the main window and the application.
    static QIcon programIcon();

public Q_SLOTS:
    void OKButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitLabelsToFont();

    std::unique_ptr<Ui::TAboutBox> m_ui;
};
