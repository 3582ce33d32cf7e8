// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "tipform.h"
#include "ui_tipform.h"

#include "messageboxes.h"
#include "protocol/ipv4.h"
#include "protocol/printabletext.h"
#include "windowplacement.h"

#include <QKeyEvent>
#include <QShowEvent>

TipForm::TipForm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ipForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    fitLabelsToText();

    connect(ui->Button1, &QPushButton::clicked, this, &TipForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TipForm::Button2Click);
}

TipForm::~TipForm() = default;

void TipForm::setDevice(const QString &name, const QString &mac)
{
    // Both come from the device's row; a line break or an ESC in its name must not
    // cut the label or hide what was sent.
    ui->locLab->setText(Ranvo::PrintableText(name));
    ui->macLab->setText(Ranvo::PrintableText(mac));
    fitLabelsToText();
}

// The layout was drawn for a narrow 8-point face. Where the texts need more room
// the labels grow and the name follows its caption. The name then keeps to the
// designed right edge while it fits there; only a longer name widens the dialog,
// just enough, with the address box kept in the middle and the buttons at the right.
void TipForm::fitLabelsToText()
{
    constexpr int DesignedWidth = 309;
    constexpr int DesignedNameRight = 182 + 120;
    constexpr int Gap = 3;
    constexpr int Margin = DesignedWidth - DesignedNameRight;

    const auto fit = [](QLabel *label, int designedWidth) {
        label->resize(std::max(designedWidth, label->sizeHint().width()), label->height());
    };
    fit(ui->Label1, 165);
    ui->locLab->move(std::max(182, ui->Label1->geometry().right() + 1 + Gap), ui->locLab->y());
    fit(ui->locLab, std::max(0, DesignedNameRight - ui->locLab->x()));
    fit(ui->label, 67);
    ui->label->move(ui->macLab->x() - Gap - ui->label->width(), ui->label->y());
    fit(ui->macLab, 87);

    const int needed = std::max(ui->locLab->geometry().right(), ui->macLab->geometry().right()) + 1 + Margin;
    const int width = std::max(DesignedWidth, needed);
    const int shift = width - DesignedWidth;
    setFixedSize(width, height());
    ui->ipAddress->move((width - ui->ipAddress->width()) / 2, ui->ipAddress->y());
    ui->Button1->move(144 + shift, ui->Button1->y());
    ui->Button2->move(227 + shift, ui->Button2->y());
}

TkvIPAddress *TipForm::ipAddress() const
{
    return ui->ipAddress;
}

Ranvo::Ipv4Octets TipForm::address() const
{
    return Ranvo::UnpackedAddress(ui->ipAddress->Value());
}

void TipForm::FormShow()
{
    ui->ipAddress->setFocus(Qt::OtherFocusReason);
    ui->ipAddress->ClearAddress();
}

void TipForm::Button1Click()
{
    // What the fields show, not the cached FieldN: the cache still holds an earlier
    // showing's octets for any field the user has not touched this time.
    if (!Ranvo::IsAssignableAddress(address())) {
        Ranvo::ShowError(this, tr("Invalid IP Address"));
        return;
    }
    accept();
}

void TipForm::Button2Click()
{
    reject();
}

void TipForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window manager restoring the dialog is not a new showing.
    if (event->spontaneous())
        return;
    // Over the main window at every showing, wherever the user left it last time,
    // and at the size the labels have just been fitted to.
    Ranvo::CentreOver(this, parentWidget() ? parentWidget()->window() : nullptr);
    Ranvo::KeepDesignedSize(this);
    FormShow();
}

void TipForm::keyPressEvent(QKeyEvent *event)
{
    // Esc leaves the dialog open: only Cancel and the close box give up on the address.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    // Neither button is the dialog's default, so Enter in the address presses nothing.
    // On a button Enter presses that button, as Space does. (An auto-default button
    // would not do: QDialog makes the first one the standing default when it shows.)
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        for (QPushButton *button : {ui->Button1, ui->Button2}) {
            if (focusWidget() == button && button->isEnabled())
                button->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
