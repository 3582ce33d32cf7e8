// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "taboutbox.h"
#include "ui_taboutbox.h"

#include "windowplacement.h"

#include <QShowEvent>

using namespace Qt::StringLiterals;

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TAboutBox>())
{
    m_ui->setupUi(this);
    m_ui->Version->setText(QStringLiteral("Version: " RANVO_ABOUT_VERSION));
    m_ui->ProgramIcon->setPixmap(programIcon().pixmap(QSize(32, 32)));
    // A picture has no text of its own for a screen reader to read.
    m_ui->ProgramIcon->setAccessibleName(tr("Ranvo Setup Utility icon"));
    connect(m_ui->OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

TAboutBox::~TAboutBox() = default;

QIcon TAboutBox::programIcon()
{
    return QIcon(u":/ranvo/programicon.xpm"_s);
}

void TAboutBox::OKButtonClick()
{
    close();
}

void TAboutBox::showEvent(QShowEvent *event)
{
    fitLabelsToFont();
    QDialog::showEvent(event);
    // QDialog would centre the box on the main window; it belongs in the middle of
    // the screen the main window is on, at every showing. A window manager restoring
    // it is not a new showing.
    if (!event->spontaneous()) {
        Ranvo::CentreOnScreen(this, parentWidget() ? parentWidget()->window() : nullptr);
        Ranvo::KeepDesignedSize(this);
    }
}

// The one-line labels are laid out for a small 8-point face; a larger desktop font
// would cut their text off, so they grow right and down from their place, as far as
// the panel allows.
void TAboutBox::fitLabelsToFont()
{
    const QFrame *panel = m_ui->Panel1;
    const int margin = m_ui->ProgramIcon->x();
    for (QLabel *label : {m_ui->ProductName, m_ui->Version, m_ui->Copyright}) {
        const QSize wanted = label->sizeHint();
        const int roomRight = panel->width() - margin - label->x();
        label->resize(qMin(qMax(label->width(), wanted.width()), roomRight), qMax(label->height(), wanted.height()));
    }
}
