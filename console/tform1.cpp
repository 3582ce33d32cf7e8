// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "tform1.h"
#include "ui_tform1.h"

#include "devicerow.h"
#include "messageboxes.h"
#include "windowplacement.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStyleOptionViewItem>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

constexpr int RowHeight = 18;
constexpr int AcknowledgementTimeoutMs = 1000;
constexpr std::array DesignedColumnWidths{179, 113, 123};
constexpr QSize PowerCycleNoticeSize{179, 13};
// Small, so that the address beside an address mark keeps as much room as it can.
constexpr int MarkIconSize = 10;

// The columns were laid out for a narrow 8-point face. Where the widest address with
// its mark, or the widest MAC, does not fit its column at the font in use, those two
// columns get just what their widest texts need and the name the rest, so the list
// keeps its width. An address cut short would send the user to the tooltip for the
// one thing the list is there to show, and a name of any length can be cut anyway.
std::array<int, DeviceGridModel::ColumnCount> columnWidthsFor(const QTableView *grid, const QIcon &mark)
{
    // The room a cell needs to show a text whole, beside an icon or alone: where the
    // style starts the text, the text, the margin the style keeps on either side of
    // it, and the grid line the view draws at the cell's right edge.
    const auto needed = [grid](const QString &text, const QIcon &icon) {
        QStyleOptionViewItem option;
        option.initFrom(grid);
        option.rect = QRect(0, 0, 1000, RowHeight);
        option.features = QStyleOptionViewItem::HasDisplay;
        option.text = text;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        if (!icon.isNull()) {
            option.features |= QStyleOptionViewItem::HasDecoration;
            option.icon = icon;
            option.decorationSize = grid->iconSize();
            option.decorationPosition = QStyleOptionViewItem::Left;
        }
        const QStyle *style = grid->style();
        const int textStart = style->subElementRect(QStyle::SE_ItemViewItemText, &option, grid).left();
        const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, grid) + 1;
        return textStart + option.fontMetrics.horizontalAdvance(text) + 2 * textMargin + 1;
    };
    const QFontMetrics metrics(grid->font());
    QChar widestHexDigit = u'0';
    for (const QChar digit : u"0123456789ABCDEF"_s) {
        if (metrics.horizontalAdvance(digit) > metrics.horizontalAdvance(widestHexDigit))
            widestHexDigit = digit;
    }
    const QString widestPair(2, widestHexDigit);

    const int address = needed(u"255.255.255.255:65535"_s, mark);
    const int mac = needed(QStringList(6, widestPair).join(u':'), {});
    std::array widths = DesignedColumnWidths;
    if (address <= widths[DeviceGridModel::LocationColumn] && mac <= widths[DeviceGridModel::MacColumn])
        return widths;
    widths[DeviceGridModel::LocationColumn] = address;
    widths[DeviceGridModel::MacColumn] = mac;
    widths[DeviceGridModel::NameColumn] =
        std::reduce(DesignedColumnWidths.begin(), DesignedColumnWidths.end()) - address - mac;
    return widths;
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    setObjectName(u"Form1"_s);
    setFixedSize(size());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(TAboutBox::programIcon());

    UDP.setObjectName(u"UDP"_s);
    factTimer.setObjectName(u"factTimer"_s);
    ipTimer.setObjectName(u"ipTimer"_s);
    factTimer.setInterval(AcknowledgementTimeoutMs);
    ipTimer.setInterval(AcknowledgementTimeoutMs);
    // The device has its full second, and the user hears of a silent one after a
    // second, not some time around it.
    factTimer.setTimerType(Qt::PreciseTimer);
    ipTimer.setTimerType(Qt::PreciseTimer);

    // The notice was laid out for a narrower face than any we can count on: it keeps
    // its place and grows to its text.
    const QSize noticeHint = ui->Label1->sizeHint();
    ui->Label1->resize(std::max(PowerCycleNoticeSize.width(), noticeHint.width()),
                       std::max(PowerCycleNoticeSize.height(), noticeHint.height()));

    QTableView *grid = ui->RanvoGrid;
    grid->setModel(&m_grid);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(RowHeight);
    QHeaderView *header = grid->horizontalHeader();
    header->setFixedHeight(RowHeight);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    m_grid.setRowCount(InitialRowCount - 1);
    grid->setIconSize(QSize(MarkIconSize, MarkIconSize));
    const QIcon conflictMark = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    m_grid.setMarkIcons(conflictMark, style()->standardIcon(QStyle::SP_MessageBoxInformation));
    const auto columnWidths = columnWidthsFor(grid, conflictMark);
    for (int column = 0; column < DeviceGridModel::ColumnCount; ++column)
        header->resizeSection(column, columnWidths[std::size_t(column)]);
    m_grid.setLocalNetworks(LocalNetworks::current());

    m_copyRowAction.setShortcut(QKeySequence::Copy);
    m_copyRowAction.setShortcutContext(Qt::WidgetShortcut);
    grid->addActions({&m_copyRowAction, &m_copyAllAction});
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(&m_copyRowAction, &QAction::triggered, this, &TForm1::copySelectedRow);
    connect(&m_copyAllAction, &QAction::triggered, this, &TForm1::copyAllRows);

    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(ui->Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    UDP.connectReceiver(this, &TForm1::UDPUDPRead);
    connect(&factTimer, &QTimer::timeout, this, &TForm1::factTimerTimer);
    connect(&ipTimer, &QTimer::timeout, this, &TForm1::ipTimerTimer);

    // The window sees every key before the control that has the focus.
    qApp->installEventFilter(this);

    FormCreate();
    ui->Button1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    m_grid.setHeaderData(DeviceGridModel::NameColumn, Qt::Horizontal, u"Name"_s);
    m_grid.setHeaderData(DeviceGridModel::LocationColumn, Qt::Horizontal, u"IP Address"_s);
    m_grid.setHeaderData(DeviceGridModel::MacColumn, Qt::Horizontal, u"Mac Address"_s);
    selectRow(1);
    NextRow = 1;
}

int TForm1::gridRowCount() const
{
    return m_grid.rows() + 1;
}

QString TForm1::cellText(int row, DeviceGridModel::Column column) const
{
    return m_grid.text(row - 1, column);
}

int TForm1::selectedRow() const
{
    return ui->RanvoGrid->currentIndex().row() + 1;
}

void TForm1::selectRow(int row)
{
    m_grid.publishRows();
    ui->RanvoGrid->selectRow(row - 1);
}

void TForm1::UDPUDPRead(const QByteArray &datagram)
{
    // A datagram's kind is told by its length alone. Anything else, the program's
    // own broadcasts heard back among them, is not for us.
    if (const auto announcement = ParseAnnouncement(datagram)) {
        AddDevice(*announcement);
        return;
    }
    const Acknowledgement acknowledgement = RecognizeAcknowledgement(datagram);
    if (acknowledgement == Acknowledgement::FactoryDefaults)
        factoryDefaultsAcknowledged();
    if (acknowledgement == Acknowledgement::SetAddress)
        setAddressAcknowledged();
}

void TForm1::AddDevice(const DeviceAnnouncement &announcement)
{
    setDeviceButtonsEnabled(true);
    if (NextRow >= InitialRowCount)
        m_grid.setRowCount(m_grid.rows() + 1);
    m_grid.setRow(NextRow - 1, DeviceRowFromAnnouncement(announcement));
    ++NextRow;
    // From the tenth device on the rows no longer fit and the scroll bar appears.
    if (NextRow == InitialRowCount + 1)
        ui->RanvoGrid->resize(WidenedGridWidth, ui->RanvoGrid->height());
}

void TForm1::ClearDevices()
{
    setDeviceButtonsEnabled(false);
    ui->Label1->hide();

    const int selected = selectedRow();
    for (; NextRow >= 1; --NextRow)
        m_grid.clearRow(NextRow - 1);
    m_grid.setRowCount(InitialRowCount - 1);
    ui->RanvoGrid->resize(GridWidth, ui->RanvoGrid->height());
    NextRow = 1;
    // Addresses are checked against this computer's networks as they are now.
    m_grid.setLocalNetworks(LocalNetworks::current());

    // The selection stays where it was; on a row that went away it moves to the last.
    selectRow(std::clamp(selected, 1, InitialRowCount - 1));
}

void TForm1::MarkSelectedRow()
{
    const int row = selectedRow();
    m_grid.setText(row - 1, DeviceGridModel::NameColumn, u"* "_s + cellText(row, DeviceGridModel::NameColumn));
    ui->Label1->show();
}

void TForm1::Button1Click()
{
    ClearDevices();
    send(QByteArray(DiscoveryRequest.data(), qsizetype(DiscoveryRequest.size())));
}

void TForm1::Button2Click()
{
    const MacAddress mac = MacFromText(cellText(selectedRow(), DeviceGridModel::MacColumn));
    if (!send(BuildFactoryDefaultsCommand(mac)))
        return;
    // A second click while waiting does not give the device another second.
    if (!factTimer.isActive())
        factTimer.start();
}

void TForm1::Button3Click()
{
    ipForm.setDevice(cellText(selectedRow(), DeviceGridModel::NameColumn),
                     cellText(selectedRow(), DeviceGridModel::MacColumn));
    if (ipForm.exec() != QDialog::Accepted)
        return;

    const MacAddress mac = MacFromText(cellText(selectedRow(), DeviceGridModel::MacColumn));
    if (!send(BuildSetAddressCommand(mac, ipForm.address())))
        return;
    if (!ipTimer.isActive())
        ipTimer.start();
}

void TForm1::Button4Click()
{
    close();
}

void TForm1::Button5Click()
{
    ClearDevices();
}

void TForm1::Button6Click()
{
    const QString location = cellText(selectedRow(), DeviceGridModel::LocationColumn);
    if (location.isEmpty())
        return;
    // Whether a browser actually opened is not ours to know.
    QDesktopServices::openUrl(QUrl(u"http://"_s + location, QUrl::StrictMode));
}

void TForm1::showEvent(QShowEvent *event)
{
    // The window opens in the middle of the screen; after that it stays where the
    // user puts it.
    if (!m_placed && !event->spontaneous()) {
        CentreOnScreen(this);
        m_placed = true;
    }
    QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program, even with the About box still open.
    AboutBox.close();
    QWidget::closeEvent(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        FormKeyDown(keyEvent->key(), keyEvent->modifiers());
    }
    // The key still goes on to the control that has the focus.
    return QWidget::eventFilter(watched, event);
}

void TForm1::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    constexpr Qt::KeyboardModifiers shiftState = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (key == Qt::Key_I && (modifiers & shiftState) == Qt::ControlModifier) {
        AboutBox.show();
        AboutBox.raise();
        AboutBox.activateWindow();
    }
}

void TForm1::factTimerTimer()
{
    factTimer.stop();
    ShowError(this, u"Failed to set Factory Defaults\n"
                    u"Factory Defaults must be set within 2 minutes of Ranvo powering up"_s);
}

void TForm1::ipTimerTimer()
{
    ipTimer.stop();
    ShowError(this, u"Could not set IP Address.\n"
                    u"Click Launch Browser to set IP Address\n"
                    u"\n"
                    u"Possible cause:\n"
                    u"1. IP Address must be set within 2 minutes of Ranvo powering up.\n"
                    u"2. IP Address has been set by a DHCP server."_s);
}

// An acknowledgement names no device: it is taken for the row selected when it
// arrives, whether or not a command is waiting.
void TForm1::factoryDefaultsAcknowledged()
{
    factTimer.stop();
    MarkSelectedRow();
    ShowInformation(this, u"Factory Defaults Set Successfully"_s);
}

void TForm1::setAddressAcknowledged()
{
    ipTimer.stop();
    MarkSelectedRow();
    ShowInformation(this, u"IP Address has been changed successfully"_s);
}

void TForm1::copySelectedRow()
{
    const int row = selectedRow();
    // An empty row has nothing to copy; what the user had on the clipboard stays.
    const auto columns = {DeviceGridModel::NameColumn, DeviceGridModel::LocationColumn, DeviceGridModel::MacColumn};
    if (std::all_of(columns.begin(), columns.end(), [&](auto column) { return cellText(row, column).isEmpty(); }))
        return;
    QGuiApplication::clipboard()->setText(m_grid.tabSeparated(row - 1, row - 1, false));
}

void TForm1::copyAllRows()
{
    QGuiApplication::clipboard()->setText(m_grid.tabSeparated(0, NextRow - 2, true));
}

bool TForm1::send(const QByteArray &datagram)
{
    if (UDP.broadcast(datagram))
        return true;
    ShowApplicationError(this, UDP.errorString());
    return false;
}

void TForm1::setDeviceButtonsEnabled(bool enabled)
{
    // Runs for every device of a burst. setEnabled() changes nothing unless the
    // button was disabled by us and is to be enabled, or the other way round, yet
    // costs as much as a datagram's other work: it is left out where it would not
    // change anything.
    for (QPushButton *button : {ui->Button2, ui->Button3, ui->Button6}) {
        if (button->testAttribute(Qt::WA_ForceDisabled) == enabled)
            button->setEnabled(enabled);
    }
}
