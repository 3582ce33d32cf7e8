// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "devicegridmodel.h"

#include "dialogs/plaintext.h"
#include "protocol/addressmarks.h"
#include "protocol/printabletext.h"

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

// A cell is copied as the list shows it, so that what is pasted is what was seen,
// and a device's ESC sequence reaches no terminal it is pasted into. Shown that
// way, no cell holds a tab or a line break; a quote still gets the cell quoted, as
// a spreadsheet takes a leading one for the start of a quoted field and drops it.
QString tabSeparatedLine(const std::array<QStringView, DeviceGridModel::ColumnCount> &texts)
{
    QStringList fields;
    for (const QStringView text : texts) {
        QString field = PrintableText(text);
        if (looksLikeFormula(field))
            field.prepend(u'\'');
        if (field.contains(u'"'))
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
        return PrintableText(text(row, column));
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
        if (marks & (AddressMark::SharedWithDevice | AddressMark::OwnAddress | AddressMark::SharedMac))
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
    if (rows == 0) {
        // Every row goes, as on Clear: nothing is left to count.
        m_sightings.clear();
        m_recountDue = false;
    }
    for (int row = rows; row < this->rows(); ++row) {
        if (m_rows[row].listed && rows > 0)
            unlistRow(row);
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
    // The row's texts are copied out first: writing them back may move m_texts.
    std::array<QString, ColumnCount> texts{this->text(row, NameColumn), this->text(row, LocationColumn),
                                           this->text(row, MacColumn)};
    texts[std::size_t(column)] = text;
    writeRow(row, {texts[NameColumn], texts[LocationColumn], texts[MacColumn]});
    // The address and the MAC decide whom the row shares them with.
    if (column == LocationColumn || column == MacColumn)
        listRow(row, AddressFromLocation(texts[LocationColumn]), MacFromText(texts[MacColumn]));
    if (row < m_publishedRows) {
        const QModelIndex changed = index(row, column);
        Q_EMIT dataChanged(changed, changed);
    }
}

void DeviceGridModel::setRow(int row, const DeviceRow &device)
{
    if (row < 0 || row >= rows())
        return;
    writeRow(row, {device.name, device.location, device.mac});
    listRow(row, AddressFromLocation(device.location), MacFromText(device.mac));
    if (row < m_publishedRows)
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void DeviceGridModel::setRow(int row, const DeviceAnnouncement &device)
{
    if (row < 0 || row >= rows())
        return;
    const DeviceRow texts = DeviceRowFromAnnouncement(device);
    writeRow(row, {texts.name, texts.location, texts.mac});
    // Counted as announced: the texts say the same, and need not be read back.
    listRow(row, device.address, device.mac);
    if (row < m_publishedRows)
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void DeviceGridModel::clearRow(int row)
{
    setRow(row, DeviceRow{});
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
    if (row < 0 || row >= rows() || !m_rows[row].listed)
        return {};
    recount();
    const RowTexts &listed = m_rows[row];
    // The rules are the companion's (DeviceSightings, MarkAddress); until this
    // computer's networks are known, only what the devices announce can be judged.
    const bool shared = m_sightings.sharedAddress(listed.address);
    AddressMarks marks;
    if (shared)
        marks |= AddressMark::SharedWithDevice;
    if (m_sightings.sharedMac(listed.mac))
        marks |= AddressMark::SharedMac;
    if (m_localNetworks) {
        const Ranvo::AddressMarks judged = MarkAddress(listed.address, shared, *m_localNetworks);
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
        // Only read when asked for, so the list is searched here rather than every
        // row being tracked by name. Each other device is named once, by its first
        // row, however often it answered; the row's own device is none of them.
        const RowTexts &own = m_rows[row];
        QSet<quint64> seen;
        QList<int> named;
        for (int other = 0; other < rows(); ++other) {
            const RowTexts &listed = m_rows[other];
            if (!listed.listed || listed.address != own.address || listed.mac == own.mac)
                continue;
            const qsizetype before = seen.size();
            seen.insert(PackedMac(listed.mac));
            if (seen.size() > before)
                named.append(other);
        }
        if (named.size() > MaxNamedSharers) {
            notes << SharedAddressNote(int(named.size()));
        } else {
            for (const int other : std::as_const(named)) {
                const QString name = PrintableText(text(other, NameColumn));
                const QString macText = text(other, MacColumn);
                notes << SharedAddressNote(name.isEmpty() ? macText : u"%1 (%2)"_s.arg(name, macText));
            }
        }
    }
    if (marks & AddressMark::SharedMac)
        notes << SharedMacNote();
    if (marks & AddressMark::Unreachable) {
        if (m_localNetworks && m_localNetworks->isNetworkOrBroadcast(m_rows[row].address))
            notes << NetworkOrBroadcastNote();
        else
            notes << UnreachableNote()
                         + tr(
                             ": its web page cannot be opened from here until it has an address in one of them; Set IP "
                             "Address reaches it anyway");
    }
    return notes;
}

void DeviceGridModel::listRow(int row, const std::optional<Ipv4Octets> &address, const MacAddress &mac)
{
    if (m_rows[row].listed)
        unlistRow(row);
    RowTexts &listed = m_rows[row];
    listed.listed = address.has_value();
    listed.address = address.value_or(Ipv4Octets{});
    listed.mac = mac;
    // Rows left to be counted again are counted with the rest.
    if (!listed.listed || m_recountDue)
        return;
    const DeviceSightings::Change change = m_sightings.add(listed.address, listed.mac, row);
    noteSharingChanged(change.addressShared, change.addressTag);
    noteSharingChanged(change.macShared, change.macTag);
}

void DeviceGridModel::unlistRow(int row)
{
    // Which rows shared the address or the MAC with this one is not kept: every
    // row is counted again when next asked, and every shown mark read again.
    m_rows[row].listed = false;
    m_recountDue = true;
    noteAllMarksChanged();
}

void DeviceGridModel::recount() const
{
    if (!std::exchange(m_recountDue, false))
        return;
    m_sightings.clear();
    for (int row = 0; row < rows(); ++row) {
        if (m_rows[row].listed)
            m_sightings.add(m_rows[row].address, m_rows[row].mac, row);
    }
}

void DeviceGridModel::noteSharingChanged(bool becameShared, int rowBefore)
{
    // The rows of an address, or of a MAC, change together. With one row before the
    // new one, that row is known; with more, every published row is read again,
    // which happens at most once for each address and each MAC.
    if (!becameShared)
        return;
    if (rowBefore >= 0)
        noteMarksChanged(rowBefore);
    else
        noteAllMarksChanged();
}

void DeviceGridModel::noteAllMarksChanged()
{
    if (m_publishedRows == 0)
        return;
    noteMarksChanged(0);
    noteMarksChanged(m_publishedRows - 1);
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
    QString toolTip = RichTextFromPlain(PrintableText(text(row, column)));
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
    return PrintableText(cell);
}

QString DeviceGridModel::accessibleDescription(int row, Column column) const
{
    // Every cell of a marked row tells what the marks mean: the list is walked with
    // Up and Down in whichever column the keyboard is, not only in the address's.
    const QString &header = m_headers[std::size_t(column)];
    const QStringList notes = addressNotes(row);
    return notes.isEmpty() ? header : header + u'\n' + notes.join(u'\n');
}
