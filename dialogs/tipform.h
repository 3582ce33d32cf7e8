// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "protocol/devicedatagrams.h"

#include <QDialog>

#include <memory>

class TkvIPAddress;

namespace Ui {
class ipForm;
}

// The modal "New IP Address" dialog: shows the selected device's name and MAC and
// asks for the address to give it.
class TipForm : public QDialog
{
    Q_OBJECT

public:
    explicit TipForm(QWidget *parent = nullptr);
    ~TipForm() override;

    // Both texts come from the device, so the labels show them as plain text.
    void setDevice(const QString &name, const QString &mac);

    TkvIPAddress *ipAddress() const;

    // The four octets the fields show, first octet first.
    Ranvo::Ipv4Octets address() const;

public Q_SLOTS:
    void FormShow();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitLabelsToText();

    std::unique_ptr<Ui::ipForm> ui;
};
