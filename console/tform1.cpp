// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "tform1.h"
#include "ui_tform1.h"

#include "devicetableview.h"
#include "dialogs/messageboxes.h"
#include "dialogs/plaintext.h"
#include "dialogs/windowplacement.h"
#include "protocol/datagramtrace.h"
#include "protocol/devicerow.h"
#include "protocol/ipv4.h"
#include "protocol/printabletext.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShowEvent>
#include <QUrl>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

constexpr int RowHeight = 18;
constexpr std::array DesignedColumnWidths{179, 113, 123};
constexpr QSize PowerCycleNoticeSize{179, 13};
// An address shared with another device or this computer, and one merely out of
// reach: told apart by shape and colour here, in words in the tooltip, the notice
// under the list and what assistive tools read.
constexpr QColor ConflictMarkColour{0xc0, 0x1c, 0x28};
constexpr QColor UnreachableMarkColour{0x1c, 0x71, 0xd8};
constexpr auto ConflictMarkShape = DeviceTableView::MarkShape::Triangle;
constexpr auto UnreachableMarkShape = DeviceTableView::MarkShape::Dot;
// The notice of the selected row's marks: beside the power-cycle notice, up to the
// buttons' right edge.
constexpr int MarkNoticeGap = 12;
constexpr int MarkNoticeRight = 589;

// Assistive tools take a plain top-level widget for a mere area of the screen: the
// main window is told to them as a window, so that they present it as one.
QAccessibleInterface *mainWindowAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1StringView(TForm1::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
}

// The widest text of each kind at the given font, measured as the list draws it: a
// whole string's fractional advance. Single characters' advances are rounded and
// would tie letters that are not equally wide.
QString widestOf(const QFontMetricsF &metrics, const QStringList &texts)
{
    return *std::max_element(texts.begin(), texts.end(), [&](const QString &a, const QString &b) {
        return metrics.horizontalAdvance(a) < metrics.horizontalAdvance(b);
    });
}

QString widestAddressText(const QFontMetricsF &metrics)
{
    QStringList octets;
    for (int octet = 0; octet <= 255; ++octet)
        octets << QString::number(octet);
    QStringList digits;
    for (int digit = 0; digit <= 9; ++digit)
        digits << QString::number(digit);
    const QString anyDigit = widestOf(metrics, digits);
    // Ports up to 65535: every way a five-digit port can begin, the rest of its
    // digits the widest there is.
    QStringList ports;
    for (int first = 1; first <= 5; ++first)
        ports << QString::number(first) + anyDigit.repeated(4);
    const QString limit = u"65535"_s;
    for (int fixed = 1; fixed < limit.size(); ++fixed) {
        for (QChar next = u'0'; next < limit.at(fixed); next = QChar(next.unicode() + 1))
            ports << limit.left(fixed) + next + anyDigit.repeated(int(limit.size()) - fixed - 1);
    }
    ports << limit;
    const QString octet = widestOf(metrics, octets);
    return QStringList(4, octet).join(u'.') + u':' + widestOf(metrics, ports);
}

QString widestMacText(const QFontMetricsF &metrics)
{
    QStringList pairs;
    for (int byte = 0; byte <= 0xFF; ++byte)
        pairs << u"%1"_s.arg(byte, 2, 16, QChar(u'0')).toUpper();
    return QStringList(6, widestOf(metrics, pairs)).join(u':');
}

// The columns were laid out for a narrow 8-point face. An address or a MAC cut short
// would send the user to the tooltip for the one thing the list is there to show, so
// those two columns keep their designed widths where their widest texts fit and grow
// to just what those texts need where they do not; the MAC column never goes below
// its designed width. The name, which can be of any length and cut anyway, gets the
// rest of the designed total. The address mark is drawn in the cell's corner
// (DeviceTableView) and takes no room from the text.
std::array<int, DeviceGridModel::ColumnCount> columnWidthsFor(const QTableView &grid)
{
    const QFontMetricsF metrics(grid.font());
    const int address = DeviceTableView::cellWidthFor(grid, widestAddressText(metrics));
    const int mac = DeviceTableView::cellWidthFor(grid, widestMacText(metrics));
    std::array widths = DesignedColumnWidths;
    widths[DeviceGridModel::LocationColumn] = std::max(widths[DeviceGridModel::LocationColumn], address);
    widths[DeviceGridModel::MacColumn] = std::max(widths[DeviceGridModel::MacColumn], mac);
    widths[DeviceGridModel::NameColumn] = std::reduce(DesignedColumnWidths.begin(), DesignedColumnWidths.end())
                                          - widths[DeviceGridModel::LocationColumn]
                                          - widths[DeviceGridModel::MacColumn];
    return widths;
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : TForm1(EndpointSettings{}, parent)
{
}

TForm1::TForm1(const EndpointSettings &settings, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm1>())
    , UDP(settings, this)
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
    factTimer.setInterval(AcknowledgementWait);
    ipTimer.setInterval(AcknowledgementWait);
    // The device has its full second, and the user hears of a silent one after a
    // second, not some time around it.
    factTimer.setTimerType(Qt::PreciseTimer);
    ipTimer.setTimerType(Qt::PreciseTimer);
    m_factoryDefaults.timeout = &factTimer;
    m_setAddress.timeout = &ipTimer;
    for (CommandQueue *queue : {&m_factoryDefaults, &m_setAddress}) {
        queue->hold.setSingleShot(true);
        queue->hold.setTimerType(Qt::PreciseTimer);
    }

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
    m_grid.setRowCount(modelRow(InitialRowCount));
    m_grid.setMarkIcons(DeviceTableView::cornerMark(ConflictMarkColour, ConflictMarkShape),
                        DeviceTableView::cornerMark(UnreachableMarkColour, UnreachableMarkShape));
    const auto columnWidths = columnWidthsFor(*grid);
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
    connect(&m_factoryDefaults.hold, &QTimer::timeout, this,
            [this] { sendHeldCommands(Acknowledgement::FactoryDefaults); });
    connect(&m_setAddress.hold, &QTimer::timeout, this, [this] { sendHeldCommands(Acknowledgement::SetAddress); });

    // What the selected row's marks mean, on screen for a user without a mouse.
    m_markNotice.setObjectName(u"markNotice"_s);
    m_markNotice.setTextFormat(Qt::PlainText);
    const int noticeLeft = ui->Label1->geometry().right() + 1 + MarkNoticeGap;
    m_markNotice.setGeometry(noticeLeft, ui->Label1->y(), MarkNoticeRight + 1 - noticeLeft, ui->Label1->height());
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, &TForm1::showMarkNotice);
    connect(&m_grid, &QAbstractItemModel::dataChanged, this, &TForm1::showMarkNotice);
    connect(&m_grid, &QAbstractItemModel::rowsInserted, this, &TForm1::showMarkNotice);
    connect(&m_grid, &QAbstractItemModel::rowsRemoved, this, &TForm1::showMarkNotice);
    connect(&m_grid, &QAbstractItemModel::modelReset, this, &TForm1::showMarkNotice);

    static const bool accessibleAsWindow = [] {
        QAccessible::installFactory(mainWindowAccessible);
        return true;
    }();
    Q_UNUSED(accessibleAsWindow);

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
    return gridRow(m_grid.rows());
}

QString TForm1::cellText(int row, DeviceGridModel::Column column) const
{
    return m_grid.text(modelRow(row), column);
}

int TForm1::selectedRow() const
{
    return gridRow(ui->RanvoGrid->currentIndex().row());
}

void TForm1::selectRow(int row)
{
    m_grid.publishRows();
    ui->RanvoGrid->selectRow(modelRow(row));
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
    m_grid.setRow(modelRow(NextRow), announcement);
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
    // Every device row goes, and a new list's empty rows take their place.
    m_grid.setRowCount(0);
    m_grid.setRowCount(modelRow(InitialRowCount));
    ui->RanvoGrid->resize(GridWidth, ui->RanvoGrid->height());
    NextRow = 1;
    // Addresses are checked against this computer's networks as they are now.
    m_grid.setLocalNetworks(LocalNetworks::current());

    // The selection stays where it was; on a row that went away it moves to the last.
    selectRow(std::clamp(selected, 1, InitialRowCount - 1));
}

void TForm1::MarkSelectedRow()
{
    markRow(selectedRow());
}

void TForm1::markRow(int row)
{
    m_grid.setText(modelRow(row), DeviceGridModel::NameColumn, u"* "_s + cellText(row, DeviceGridModel::NameColumn));
    ui->Label1->show();
}

void TForm1::Button1Click()
{
    ClearDevices();
    send(QByteArray(DiscoveryRequest.data(), qsizetype(DiscoveryRequest.size())));
}

// A command names its device by MAC alone, and the row's MAC is whatever a host on
// the segment announced. One that names no single device (an empty row's all-zero
// MAC, the broadcast MAC, a group MAC) is not sent: every device that listens for it
// would take the command, or none would and the time-out box would blame the
// power-up window. The rule is the companion's (DeviceMacRefusal).
bool TForm1::namesOneDevice(const QString &macText)
{
    const MacRefusal refusal = DeviceMacRefusal(MacFromText(macText));
    if (refusal == MacRefusal::None)
        return true;
    if (macText.isEmpty())
        ShowError(this, tr("No device is listed in the selected row."));
    else
        ShowError(this, tr("Nothing was sent: the MAC address %1 names no single device; %2.")
                            .arg(PrintableText(macText), MacRefusalReason(refusal)));
    return false;
}

void TForm1::Button2Click()
{
    const int row = selectedRow();
    const QString mac = cellText(row, DeviceGridModel::MacColumn);
    if (!namesOneDevice(mac))
        return;
    sendCommand({Acknowledgement::FactoryDefaults, BuildFactoryDefaultsCommand(MacFromText(mac)), row, mac});
}

void TForm1::Button3Click()
{
    if (!namesOneDevice(cellText(selectedRow(), DeviceGridModel::MacColumn)))
        return;
    ipForm.setDevice(cellText(selectedRow(), DeviceGridModel::NameColumn),
                     cellText(selectedRow(), DeviceGridModel::MacColumn));
    if (ipForm.exec() != QDialog::Accepted)
        return;

    const int row = selectedRow();
    const QString mac = cellText(row, DeviceGridModel::MacColumn);
    sendCommand({Acknowledgement::SetAddress, BuildSetAddressCommand(MacFromText(mac), ipForm.address()), row, mac});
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
    if (!event->spontaneous())
        KeepDesignedSize(this);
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
        if (ProgramArrangesWindows()) {
            AboutBox.raise();
            AboutBox.activateWindow();
        }
    }
}

void TForm1::showMarkNotice()
{
    const int row = modelRow(selectedRow());
    QStringList notes;
    if (row >= 0 && row < m_grid.rows())
        notes = m_grid.addressNotes(row);
    if (notes.isEmpty()) {
        m_markNotice.clear();
        m_markNotice.setToolTip({});
        m_markNotice.setAccessibleName({});
        m_markNotice.hide();
        return;
    }
    // The mark's shape leads, as it is drawn in the address cell.
    const auto marks = m_grid.addressMarks(row);
    const bool conflict =
        marks & (DeviceGridModel::AddressMark::SharedWithDevice | DeviceGridModel::AddressMark::OwnAddress);
    const QString full = (conflict ? u"\u25E5 "_s : u"\u25CF "_s) + notes.join(u"; "_s);
    m_markNotice.setText(m_markNotice.fontMetrics().elidedText(full, Qt::ElideRight, m_markNotice.width()));
    m_markNotice.setToolTip(RichTextFromPlain(full, LineWrap::AtSpaces));
    m_markNotice.setAccessibleName(notes.join(u". "_s));
    m_markNotice.show();
}

void TForm1::factTimerTimer()
{
    factTimer.stop();
    m_ledger.noteTimedOut(Acknowledgement::FactoryDefaults);
    ShowError(this,
              u"Failed to set Factory Defaults\n"
              u"Factory Defaults must be set within 2 minutes of Ranvo powering up"_s,
              &m_factoryDefaults.timeoutBox);
}

void TForm1::ipTimerTimer()
{
    ipTimer.stop();
    m_ledger.noteTimedOut(Acknowledgement::SetAddress);
    ShowError(this,
              u"Could not set IP Address.\n"
              u"Click Launch Browser to set IP Address\n"
              u"\n"
              u"Possible cause:\n"
              u"1. IP Address must be set within 2 minutes of Ranvo powering up.\n"
              u"2. IP Address has been set by a DHCP server."_s,
              &m_setAddress.timeoutBox);
}

void TForm1::factoryDefaultsAcknowledged()
{
    acknowledged(Acknowledgement::FactoryDefaults, u"Factory Defaults Set Successfully"_s);
}

void TForm1::setAddressAcknowledged()
{
    acknowledged(Acknowledgement::SetAddress, u"IP Address has been changed successfully"_s);
}

// An acknowledgement names no device: it counts only as the answer to the command of
// its kind that is on the wire (CommandLedger), once, and marks the device that
// command went to, wherever the selection is now.
void TForm1::acknowledged(Acknowledgement kind, const QString &text)
{
    CommandQueue &queue = queueOf(kind);
    switch (m_ledger.take(kind, CommandLedger::Clock::now())) {
    case CommandLedger::Verdict::Unasked:
        qCDebug(lcDatagram, "an acknowledgement with no command of its kind waiting for it: ignored");
        return;
    case CommandLedger::Verdict::Repeat:
        qCDebug(lcDatagram, "a further acknowledgement of a command already answered: ignored");
        return;
    case CommandLedger::Verdict::InTime:
        queue.timeout->stop();
        break;
    case CommandLedger::Verdict::Late:
        // The time-out has been told, but the device did take the command: that is
        // true, and it now needs its power cycle. A time-out box still open says the
        // opposite and is no longer true: it goes before the success box shows, so it
        // is not what is left on screen once that is closed.
        qCDebug(lcDatagram, "an acknowledgement after its command's second: taken as that command's late answer");
        if (queue.timeoutBox)
            queue.timeoutBox->reject();
        break;
    }
    // A device no longer listed (the list was cleared) has no row to mark; the
    // success is still true.
    if (queue.sent) {
        if (const int row = rowOf(*queue.sent); row > 0)
            markRow(row);
    }
    ShowInformation(this, text);
}

TForm1::CommandQueue &TForm1::queueOf(Acknowledgement kind)
{
    return kind == Acknowledgement::SetAddress ? m_setAddress : m_factoryDefaults;
}

void TForm1::sendCommand(const Command &command)
{
    CommandQueue &queue = queueOf(command.kind);
    if (queue.held.isEmpty()) {
        const auto hold = m_ledger.holdBeforeSending(command.kind, command.datagram, CommandLedger::Clock::now());
        if (hold <= std::chrono::milliseconds{}) {
            sendNow(command);
            return;
        }
        queue.hold.start(hold);
    }
    // Answers to the previous command of this kind may still come, and would be taken
    // for this one's: it goes out once they are over. The cursor says it is on its way.
    queue.held.append(command);
    setCursor(Qt::BusyCursor);
}

void TForm1::sendHeldCommands(Acknowledgement kind)
{
    CommandQueue &queue = queueOf(kind);
    while (!queue.held.isEmpty()) {
        const auto hold =
            m_ledger.holdBeforeSending(kind, queue.held.constFirst().datagram, CommandLedger::Clock::now());
        if (hold > std::chrono::milliseconds{}) {
            queue.hold.start(hold);
            return;
        }
        sendNow(queue.held.takeFirst());
    }
    if (m_factoryDefaults.held.isEmpty() && m_setAddress.held.isEmpty())
        unsetCursor();
}

void TForm1::sendNow(const Command &command)
{
    if (!send(command.datagram))
        return;
    CommandQueue &queue = queueOf(command.kind);
    // A second click on the same device while waiting sends the command again but
    // does not give the device another second.
    if (m_ledger.noteSent(command.kind, command.datagram, CommandLedger::Clock::now()))
        queue.sent = command;
    if (!queue.timeout->isActive())
        queue.timeout->start();
}

int TForm1::rowOf(const Command &command) const
{
    if (cellText(command.row, DeviceGridModel::MacColumn) == command.mac)
        return command.row;
    // A new discovery may list the device in another row.
    if (!command.mac.isEmpty()) {
        for (int row = 1; row < NextRow; ++row) {
            if (cellText(row, DeviceGridModel::MacColumn) == command.mac)
                return row;
        }
    }
    return 0;
}

void TForm1::copySelectedRow()
{
    const int row = selectedRow();
    // An empty row has nothing to copy; what the user had on the clipboard stays.
    const auto columns = {DeviceGridModel::NameColumn, DeviceGridModel::LocationColumn, DeviceGridModel::MacColumn};
    if (std::all_of(columns.begin(), columns.end(), [&](auto column) { return cellText(row, column).isEmpty(); }))
        return;
    QGuiApplication::clipboard()->setText(m_grid.tabSeparated(modelRow(row), modelRow(row), false));
}

void TForm1::copyAllRows()
{
    // The rows filled so far: NextRow is the one the next device fills.
    QGuiApplication::clipboard()->setText(m_grid.tabSeparated(modelRow(1), modelRow(NextRow - 1), true));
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
