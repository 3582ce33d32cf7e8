#include "tipform.h"
#include "ui_tipform.h"

#include "messageboxes.h"

#include <QKeyEvent>
#include <QShowEvent>

TipForm::TipForm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ipForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);

    connect(ui->Button1, &QPushButton::clicked, this, &TipForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TipForm::Button2Click);
}

TipForm::~TipForm() = default;

void TipForm::setDevice(const QString &name, const QString &mac)
{
    ui->locLab->setText(name);
    ui->macLab->setText(mac);
}

TkvIPAddress *TipForm::ipAddress() const
{
    return ui->ipAddress;
}

Ranvo::Ipv4Octets TipForm::address() const
{
    const quint32 value = ui->ipAddress->Value();
    return {quint8(value >> 24), quint8(value >> 16), quint8(value >> 8), quint8(value)};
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
    const quint32 value = ui->ipAddress->Value();
    if (value == 0 || (value >> 24) == 255) {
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
    if (!event->spontaneous())
        FormShow();
}

void TipForm::keyPressEvent(QKeyEvent *event)
{
    // Esc leaves the dialog open: only Cancel and the close box give up on the address.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
