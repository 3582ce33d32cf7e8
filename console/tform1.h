// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "devicegridmodel.h"
#include "dialogs/taboutbox.h"
#include "dialogs/tipform.h"
#include "protocol/commandledger.h"
#include "protocol/datagramendpoint.h"
#include "protocol/devicedatagrams.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class TForm1;
}

// The main window: the list of discovered devices and the commands that act on the
// selected one. Every command reads the device it addresses back from the list.
//
// Some names here come from the window's design and stay exactly as they are, in
// their own style: the class TForm1, the endpoint UDP, the timers factTimer and
// ipTimer, NextRow, the dialogs ipForm and AboutBox, the controls Button1 to
// Button6 and RanvoGrid (in tform1.ui), and the handlers named after a control and
// its event (Button1Click, UDPUDPRead, factTimerTimer, FormCreate, FormKeyDown, ...)
// with AddDevice, ClearDevices and MarkSelectedRow. Don't rename them, and don't
// copy their style: everything else follows the house style (m_ members, verbs).
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    // Row 0 is the header; device rows count from 1. The list starts with room for
    // nine devices and grows one row at a time after that.
    static constexpr int InitialRowCount = 10;
    static constexpr int GridWidth = 421;
    static constexpr int WidenedGridWidth = 439; // room for the vertical scroll bar

    explicit TForm1(QWidget *parent = nullptr);
    // Talks to the devices where `settings` says (the tests: over loopback).
    explicit TForm1(const Ranvo::EndpointSettings &settings, QWidget *parent = nullptr);
    ~TForm1() override;

    // Rows as the window counts them: the header is row 0, the first device row 1
    // (NextRow, the selected row, every row number below). The list's model counts
    // device rows from 0; these two are the only place the two meet.
    static constexpr int gridRow(int modelRow) { return modelRow + 1; }
    static constexpr int modelRow(int gridRow) { return gridRow - 1; }

    // The list as the user sees it, rows counted with the header as row 0.
    int gridRowCount() const;
    QString cellText(int row, DeviceGridModel::Column column) const;
    int selectedRow() const;
    void selectRow(int row);

    // Handlers of the datagram endpoint.
    void UDPUDPRead(const QByteArray &datagram);
    void AddDevice(const Ranvo::DeviceAnnouncement &announcement);
    void ClearDevices();
    void MarkSelectedRow();

    // Button handlers.
    void Button1Click(); // Discover
    void Button2Click(); // Factory Defaults
    void Button3Click(); // Set IP Address
    void Button4Click(); // Exit
    void Button5Click(); // Clear
    void Button6Click(); // Launch Browser

    // The list's context menu and Ctrl+C.
    void copySelectedRow();
    void copyAllRows();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void factTimerTimer();
    void ipTimerTimer();
    void factoryDefaultsAcknowledged();
    void setAddressAcknowledged();

    // A command as the user gave it: its bytes, and the row it was sent for with the
    // MAC that row showed.
    struct Command
    {
        Ranvo::Acknowledgement kind = Ranvo::Acknowledgement::None;
        Ranvo::DeviceCommand datagram;
        int row = 0;
        QString mac;
    };
    // The commands of one kind: the one on the wire, and those held until the answers
    // to it are over (CommandLedger).
    struct CommandQueue
    {
        QTimer *timeout = nullptr;    // factTimer or ipTimer
        QPointer<QDialog> timeoutBox; // the time-out box, while it is shown
        QTimer hold;
        QList<Command> held;
        std::optional<Command> sent;
    };
    CommandQueue &queueOf(Ranvo::Acknowledgement kind);
    // Whether a command may go to the device with this MAC text; if not, says why in
    // an error box.
    bool namesOneDevice(const QString &macText);
    void sendCommand(const Command &command);
    void sendHeldCommands(Ranvo::Acknowledgement kind);
    void sendNow(const Command &command);
    void acknowledged(Ranvo::Acknowledgement kind, const QString &text);
    // Marks `row` as needing a power cycle.
    void markRow(int row);
    // The row listing the device a command went to, or 0 when none does any more.
    int rowOf(const Command &command) const;

    // Sends one request; a failure is shown as the program's error and ends the
    // handler that sent it.
    bool send(const QByteArray &datagram);
    void setDeviceButtonsEnabled(bool enabled);
    // Shows under the list what the selected row's marks mean, or nothing.
    void showMarkNotice();

    std::unique_ptr<Ui::TForm1> ui;
    DeviceGridModel m_grid;
    Ranvo::DatagramEndpoint UDP;
    QTimer factTimer{this};
    QTimer ipTimer{this};
    Ranvo::CommandLedger m_ledger;
    CommandQueue m_factoryDefaults;
    CommandQueue m_setAddress;
    int NextRow = 1;
    bool m_placed = false; // centred on the screen at the first showing
    QAction m_copyRowAction{tr("Copy Row")};
    QAction m_copyAllAction{tr("Copy All")};
    QLabel m_markNotice{this};

    // Created after the main window, hidden until asked for, reused.
    TipForm ipForm{this};
    TAboutBox AboutBox{this};
};
