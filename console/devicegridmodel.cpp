// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "devicegridmodel.h"

#include "dialogs/plaintext.h"
#include "protocol/addressmarks.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <utility>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

constexpr int PublishIntervalMs = 33;
// Beyond this many, the devices that share an address are counted, not named.
constexpr int MaxNamedSharers = 3;

// A spreadsheet takes a pasted cell that begins with one of these for a formula,
// and a device names itself: =HYPERLINK(...) would paste as a live link. An
// apostrophe in front makes it text, as typing one does.
bool looksLikeFormula(QStringView text)
{
    return text.startsWith(u'=') || text.startsWith(u'+') || text.startsWith(u'-') || text.startsWith(u'@');
}

QString tabSeparatedLine(const std::array<QStringView, DeviceGridModel::ColumnCount> &texts)
{
    QStringList fields;
    for (const QStringView text : texts) {
        QString field = looksLikeFormula(text) ? u'\'' + text.toString() : text.toString();
        if (text.contains(u'\t') || text.contains(u'\n') || text.contains(u'\r') || text.contains(u'"'))
            fields << u'"' + field.replace(u"\""_s, u"\"\""_s) + u'"';
        else
            fields << field;
    }
    return fields.join(u'\t') + u'\n';
}

// Texts left unused are copied away only once there are at least this many bytes of
// them, so that a few replaced names do not cost a copy of the whole list each.
constexpr qsizetype MinUnusedTextsToCompact = 64 * 1024;

const QList<int> &markRoles()
{
    static const QList<int> roles{Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole};
    return roles;
}

} // namespace

DeviceGridModel::DeviceGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    m_publishTimer.setSingleShot(true);
    m_publishTimer.setInterval(PublishIntervalMs);
    connect(&m_publishTimer, &QTimer::timeout, this, &DeviceGridModel::publishRows);
}

int DeviceGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_publishedRows;
}

int DeviceGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DeviceGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = index.row();
    const auto column = Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return text(row, column);
    case Qt::AccessibleTextRole:
        return accessibleText(row, column);
    case Qt::ToolTipRole: {
        const QString toolTip = this->toolTip(row, column);
        return toolTip.isEmpty() ? QVariant() : QVariant(toolTip);
    }
    case Qt::AccessibleDescriptionRole:
        return accessibleDescription(row, column);
    case Qt::DecorationRole: {
        if (column != LocationColumn)
            return {};
        const AddressMarks marks = addressMarks(row);
        QIcon icon;
        if (marks & (AddressMark::SharedWithDevice | AddressMark::OwnAddress))
            icon = m_conflictIcon;
        else if (marks & AddressMark::Unreachable)
            icon = m_unreachableIcon;
        // A null icon would still take room beside the text.
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    default:
        return {};
    }
}

QVariant DeviceGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return m_headers[std::size_t(section)];
    // The row header is not shown; assistive tools read it as the row's description,
    // so a device is announced with all three of its texts and what its marks mean.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 && section < rows()) {
        const auto &lengths = m_rows[section].lengths;
        if (std::all_of(lengths.begin(), lengths.end(), [](int length) { return length == 0; }))
            return tr("Empty row");
        const QString texts =
            QStringList{accessibleText(section, NameColumn), text(section, LocationColumn), text(section, MacColumn)}
                .join(u", "_s);
        const QStringList notes = addressNotes(section);
        return notes.isEmpty() ? texts : texts + u". "_s + notes.join(u". "_s);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DeviceGridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 || section >= ColumnCount)
        return false;
    m_headers[std::size_t(section)] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags DeviceGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void DeviceGridModel::setRowCount(int rows)
{
    rows = std::max(rows, 0);
    for (int row = rows; row < this->rows(); ++row) {
        unlistAddress(row);
        dropTexts(row);
    }
    // Rows the views know of go at once; new rows wait for the next batch.
    if (rows < m_publishedRows) {
        beginRemoveRows({}, rows, m_publishedRows - 1);
        m_rows.resize(rows);
        // After Clear the list keeps a handful of rows: the room a crowd of devices
        // needed is given back.
        if (m_rows.capacity() > 4 * m_rows.size())
            m_rows.squeeze();
        m_publishedRows = rows;
        endRemoveRows();
        compactTexts();
        return;
    }
    m_rows.resize(rows);
    compactTexts();
    if (rows > m_publishedRows && !m_publishTimer.isActive())
        m_publishTimer.start();
}

void DeviceGridModel::publishRows()
{
    m_publishTimer.stop();
    // Marks first, while the row numbers still mean the rows they were noted for.
    const int lastMarked = std::min(m_marksChangedLast, m_publishedRows - 1);
    if (m_marksChangedFirst >= 0 && m_marksChangedFirst <= lastMarked)
        noteMarksPublished(m_marksChangedFirst, lastMarked);
    m_marksChangedFirst = m_marksChangedLast = -1;

    if (rows() <= m_publishedRows)
        return;
    beginInsertRows({}, m_publishedRows, rows() - 1);
    m_publishedRows = rows();
    endInsertRows();
}

namespace {

qsizetype bytesPerCharacter(bool wide)
{
    return wide ? qsizetype(sizeof(char16_t)) : 1;
}

} // namespace

QString DeviceGridModel::text(int row, Column column) const
{
    if (row < 0 || row >= rows())
        return {};
    TextBuffer buffer;
    return readText(row, column, buffer).toString();
}

QStringView DeviceGridModel::readText(int row, Column column, TextBuffer &buffer) const
{
    const RowTexts &texts = m_rows[row];
    const int length = texts.lengths[std::size_t(column)];
    // An empty text's start means nothing: the block may have gone since.
    if (length == 0)
        return {};
    qsizetype start = texts.start;
    for (int before = 0; before < column; ++before)
        start += texts.lengths[std::size_t(before)] * bytesPerCharacter(texts.wide);
    const char *bytes = m_texts.constData() + start;
    buffer.resize(length);
    if (texts.wide)
        std::memcpy(buffer.data(), bytes, std::size_t(length) * sizeof(char16_t));
    else
        std::copy_n(reinterpret_cast<const uchar *>(bytes), length, buffer.data());
    return QStringView(buffer.constData(), length);
}

void DeviceGridModel::writeRow(int row, const std::array<QStringView, ColumnCount> &texts)
{
    dropTexts(row);
    RowTexts &written = m_rows[row];
    written.wide = std::any_of(texts.begin(), texts.end(), [](QStringView text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
    });
    const qsizetype characters = std::transform_reduce(texts.begin(), texts.end(), qsizetype(0), std::plus<>(),
                                                       [](QStringView text) { return text.size(); });
    written.start = m_texts.size();
    m_texts.resize(written.start + characters * bytesPerCharacter(written.wide));
    char *out = m_texts.data() + written.start;
    for (std::size_t column = 0; column < texts.size(); ++column) {
        const QStringView text = texts[column];
        if (written.wide) {
            std::memcpy(out, text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
            out += text.size() * qsizetype(sizeof(char16_t));
        } else {
            out = std::transform(text.begin(), text.end(), out, [](QChar c) { return char(c.unicode()); });
        }
        written.lengths[column] = int(text.size());
    }
    compactTexts();
}

void DeviceGridModel::dropTexts(int row)
{
    RowTexts &texts = m_rows[row];
    for (int &length : texts.lengths)
        m_unusedTexts += std::exchange(length, 0) * bytesPerCharacter(texts.wide);
    texts.start = 0;
    texts.wide = false;
}

void DeviceGridModel::compactTexts()
{
    if (m_unusedTexts == m_texts.size()) {
        // Nothing left in use, as after Clear: the whole block goes.
        m_texts = QByteArray();
        m_unusedTexts = 0;
        return;
    }
    if (m_unusedTexts < MinUnusedTextsToCompact || 2 * m_unusedTexts < m_texts.size())
        return;
    QByteArray kept;
    kept.reserve(m_texts.size() - m_unusedTexts);
    for (RowTexts &texts : m_rows) {
        const qsizetype length =
            std::reduce(texts.lengths.begin(), texts.lengths.end(), qsizetype(0)) * bytesPerCharacter(texts.wide);
        const qsizetype start = std::exchange(texts.start, kept.size());
        if (length > 0)
            kept.append(QByteArrayView(m_texts).sliced(start, length));
    }
    m_texts = std::move(kept);
    m_unusedTexts = 0;
}

void DeviceGridModel::setText(int row, Column column, const QString &text)
{
    if (row < 0 || row >= rows())
        return;
    // A row's MAC decides whom it shares its address with.
    const bool listed = column == LocationColumn || column == MacColumn;
    if (listed)
        unlistAddress(row);
    // The row's texts are copied out first: writing them back may move m_texts.
    std::array<QString, ColumnCount> texts{this->text(row, NameColumn), this->text(row, LocationColumn),
                                           this->text(row, MacColumn)};
    texts[std::size_t(column)] = text;
    writeRow(row, {texts[NameColumn], texts[LocationColumn], texts[MacColumn]});
    if (listed)
        listAddress(row);
    if (row < m_publishedRows) {
        const QModelIndex changed = index(row, column);
        Q_EMIT dataChanged(changed, changed);
    }
}

void DeviceGridModel::setRow(int row, const DeviceRow &device)
{
    if (row < 0 || row >= rows())
        return;
    unlistAddress(row);
    writeRow(row, {device.name, device.location, device.mac});
    listAddress(row);
    if (row < m_publishedRows)
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void DeviceGridModel::clearRow(int row)
{
    setRow(row, {});
}

QString DeviceGridModel::tabSeparated(int first, int last, bool withHeader) const
{
    QString text;
    if (withHeader)
        text += tabSeparatedLine({m_headers[NameColumn], m_headers[LocationColumn], m_headers[MacColumn]});
    for (int row = std::max(first, 0); row <= std::min(last, rows() - 1); ++row)
        text += tabSeparatedLine(
            {this->text(row, NameColumn), this->text(row, LocationColumn), this->text(row, MacColumn)});
    return text;
}

void DeviceGridModel::setLocalNetworks(LocalNetworks networks)
{
    m_localNetworks = std::move(networks);
    if (m_publishedRows > 0)
        noteMarksPublished(0, m_publishedRows - 1);
}

void DeviceGridModel::noteMarksPublished(int first, int last)
{
    // Marks are read in every cell's description and in the row's, not only drawn.
    Q_EMIT dataChanged(index(first, NameColumn), index(last, MacColumn), markRoles());
    Q_EMIT headerDataChanged(Qt::Vertical, first, last);
}

void DeviceGridModel::setMarkIcons(const QIcon &conflict, const QIcon &unreachable)
{
    m_conflictIcon = conflict;
    m_unreachableIcon = unreachable;
    if (m_publishedRows > 0)
        Q_EMIT dataChanged(index(0, LocationColumn), index(m_publishedRows - 1, LocationColumn), {Qt::DecorationRole});
}

DeviceGridModel::AddressMarks DeviceGridModel::addressMarks(int row) const
{
    const std::optional<Ipv4Octets> address = rowAddress(row);
    if (!address)
        return {};
    // The rule is the companion's too (MarkAddress); until this computer's networks
    // are known, only the devices' own addresses can be judged.
    const bool shared = sharesAddress(PackedAddress(*address));
    AddressMarks marks;
    if (shared)
        marks |= AddressMark::SharedWithDevice;
    if (m_localNetworks) {
        const Ranvo::AddressMarks judged = MarkAddress(*address, shared, *m_localNetworks);
        if (judged.ownAddress)
            marks |= AddressMark::OwnAddress;
        if (!judged.reachable)
            marks |= AddressMark::Unreachable;
    }
    return marks;
}

QStringList DeviceGridModel::addressNotes(int row) const
{
    const AddressMarks marks = addressMarks(row);
    QStringList notes;
    if (marks & AddressMark::OwnAddress)
        notes << OwnAddressNote();
    if (marks & AddressMark::SharedWithDevice) {
        const std::optional<Ipv4Octets> address = rowAddress(row);
        const quint64 ownMac = rowMac(row);
        const int others = m_macsAt.value(PackedAddress(*address)) - 1;
        if (others > MaxNamedSharers) {
            notes << SharedAddressNote(others);
        } else {
            // Only read when asked for, so the list is searched here rather than
            // every row being tracked by name. Each other device is named once,
            // however often it answered; the row's own device is none of them.
            QSet<quint64> named;
            for (int other = 0; other < rows() && named.size() < others; ++other) {
                if (other == row || rowAddress(other) != address)
                    continue;
                const quint64 mac = rowMac(other);
                if (mac == ownMac || named.contains(mac))
                    continue;
                named.insert(mac);
                const QString name = text(other, NameColumn);
                const QString macText = text(other, MacColumn);
                notes << SharedAddressNote(name.isEmpty() ? macText : u"%1 (%2)"_s.arg(name, macText));
            }
        }
    }
    if (marks & AddressMark::Unreachable) {
        if (m_localNetworks && m_localNetworks->isNetworkOrBroadcast(*rowAddress(row)))
            notes << NetworkOrBroadcastNote();
        else
            notes << UnreachableNote()
                         + tr(
                             ": its web page cannot be opened from here until it has an address in one of them; Set IP "
                             "Address reaches it anyway");
    }
    return notes;
}

std::optional<Ipv4Octets> DeviceGridModel::rowAddress(int row) const
{
    if (row < 0 || row >= rows())
        return std::nullopt;
    TextBuffer buffer;
    return AddressFromLocation(readText(row, LocationColumn, buffer));
}

quint64 DeviceGridModel::rowMac(int row) const
{
    quint64 key = 0;
    TextBuffer buffer;
    for (const quint8 byte : MacFromText(readText(row, MacColumn, buffer)))
        key = (key << 8) | byte;
    return key;
}

bool DeviceGridModel::sharesAddress(quint32 address) const
{
    // Most addresses are one row's: the table of counts answers those at once.
    return m_addressUses.value(address).rows > 1 && m_macsAt.value(address) > 1;
}

void DeviceGridModel::listAddress(int row)
{
    const std::optional<Ipv4Octets> address = rowAddress(row);
    if (!address)
        return;
    const quint32 packed = PackedAddress(*address);
    const AddressUseTable::Use use = m_addressUses.add(packed, row);
    if (use.rows < 2)
        return;
    // The MACs are counted only at addresses of more than one row, the few a list
    // has; the row that had the address to itself is counted now.
    int &macs = m_macsAt[packed];
    const bool sharedBefore = macs > 1;
    if (use.rows == 2)
        countDevice(packed, rowMac(use.rowXor ^ row), macs);
    countDevice(packed, rowMac(row), macs);
    if (!sharedBefore && macs > 1)
        noteAddressMarksChanged(use, row);
}

void DeviceGridModel::unlistAddress(int row)
{
    const std::optional<Ipv4Octets> address = rowAddress(row);
    if (!address)
        return;
    const quint32 packed = PackedAddress(*address);
    const bool sharedBefore = sharesAddress(packed);
    const AddressUseTable::Use use = m_addressUses.remove(packed, row);
    if (use.rows == 0)
        return;
    const auto macs = m_macsAt.find(packed);
    if (macs != m_macsAt.end()) {
        uncountDevice(packed, rowMac(row), *macs);
        // Back to one row: the address is no longer counted by MAC at all.
        if (use.rows == 1) {
            uncountDevice(packed, rowMac(use.rowXor), *macs);
            m_macsAt.erase(macs);
        }
        // The last shared address gone, as after Clear: so is the room they took.
        if (m_macsAt.isEmpty()) {
            m_macsAt = {};
            m_deviceRowsAt = {};
        }
    }
    if (sharedBefore && !sharesAddress(packed))
        noteAddressMarksChanged(use, -1);
}

void DeviceGridModel::countDevice(quint32 address, quint64 mac, int &macs)
{
    if (m_deviceRowsAt[{address, mac}]++ == 0)
        ++macs;
}

void DeviceGridModel::uncountDevice(quint32 address, quint64 mac, int &macs)
{
    const auto counted = m_deviceRowsAt.find({address, mac});
    Q_ASSERT(counted != m_deviceRowsAt.end());
    if (counted == m_deviceRowsAt.end() || --*counted > 0)
        return;
    m_deviceRowsAt.erase(counted);
    --macs;
}

void DeviceGridModel::noteAddressMarksChanged(const AddressUseTable::Use &use, int changedRow)
{
    // The rows of an address all change together. With two of them left the other
    // one is known; with more, every published row is read again, which happens
    // at most once for each address as a device joins or leaves it.
    if (use.rows == 1) {
        noteMarksChanged(use.rowXor);
    } else if (use.rows == 2 && changedRow >= 0) {
        noteMarksChanged(use.rowXor ^ changedRow);
    } else if (m_publishedRows > 0) {
        noteMarksChanged(0);
        noteMarksChanged(m_publishedRows - 1);
    }
}

void DeviceGridModel::noteMarksChanged(int row)
{
    // A row the views have not seen yet is read whole when it is published.
    if (row >= m_publishedRows)
        return;
    m_marksChangedFirst = m_marksChangedFirst < 0 ? row : std::min(m_marksChangedFirst, row);
    m_marksChangedLast = std::max(m_marksChangedLast, row);
    if (!m_publishTimer.isActive())
        m_publishTimer.start();
}

QString DeviceGridModel::toolTip(int row, Column column) const
{
    // Every tooltip is made here, of rich text that cannot hold markup: the cell's
    // text, then what its marks mean, each line in one piece but the long
    // explanation of an address out of reach, which may wrap.
    QString toolTip = RichTextFromPlain(text(row, column));
    if (column != LocationColumn)
        return toolTip;
    QStringList notes = addressNotes(row);
    const QString explanation = addressMarks(row) & AddressMark::Unreachable ? notes.takeLast() : QString();
    for (const QString &note : std::as_const(notes))
        toolTip += RichTextFromPlain(note);
    return toolTip + RichTextFromPlain(explanation, LineWrap::AtSpaces);
}

QString DeviceGridModel::accessibleText(int row, Column column) const
{
    const QString cell = text(row, column);
    // A device that sent no name would be read as nothing at all, or as a comma.
    if (column == NameColumn && cell.isEmpty() && !text(row, MacColumn).isEmpty())
        return tr("no name");
    return cell;
}

QString DeviceGridModel::accessibleDescription(int row, Column column) const
{
    // Every cell of a marked row tells what the marks mean: the list is walked with
    // Up and Down in whichever column the keyboard is, not only in the address's.
    const QString &header = m_headers[std::size_t(column)];
    const QStringList notes = addressNotes(row);
    return notes.isEmpty() ? header : header + u'\n' + notes.join(u'\n');
}
