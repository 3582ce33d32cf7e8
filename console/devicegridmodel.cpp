// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "devicegridmodel.h"

#include "plaintext.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

constexpr int PublishIntervalMs = 33;

QString tabSeparatedLine(const std::array<QString, DeviceGridModel::ColumnCount> &texts)
{
    QStringList fields;
    for (const QString &text : texts) {
        if (text.contains(u'\t') || text.contains(u'\n') || text.contains(u'\r') || text.contains(u'"'))
            fields << u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
        else
            fields << text;
    }
    return fields.join(u'\t') + u'\n';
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
    const QString &text = m_rows[index.row()][std::size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text;
    case Qt::ToolTipRole: {
        // Every tooltip leaves through here, as rich text that cannot hold markup.
        const QString toolTip = Ranvo::RichTextFromPlain(text);
        return toolTip.isEmpty() ? QVariant() : QVariant(toolTip);
    }
    case Qt::AccessibleDescriptionRole:
        return m_headers[std::size_t(index.column())];
    default:
        return {};
    }
}

QVariant DeviceGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return m_headers[std::size_t(section)];
    // The row header is not shown; assistive tools read it as the row's description,
    // so a device is announced with all three of its texts.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 && section < rows()) {
        const Texts &texts = m_rows[section];
        if (std::all_of(texts.begin(), texts.end(), [](const QString &text) { return text.isEmpty(); }))
            return tr("Empty row");
        return QStringList(texts.begin(), texts.end()).join(u", "_s);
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
    // Rows the views know of go at once; new rows wait for the next batch.
    if (rows < m_publishedRows) {
        beginRemoveRows({}, rows, m_publishedRows - 1);
        m_rows.resize(rows);
        m_publishedRows = rows;
        endRemoveRows();
        return;
    }
    m_rows.resize(rows);
    if (rows > m_publishedRows && !m_publishTimer.isActive())
        m_publishTimer.start();
}

void DeviceGridModel::publishRows()
{
    m_publishTimer.stop();
    if (rows() <= m_publishedRows)
        return;
    beginInsertRows({}, m_publishedRows, rows() - 1);
    m_publishedRows = rows();
    endInsertRows();
}

QString DeviceGridModel::text(int row, Column column) const
{
    if (row < 0 || row >= rows())
        return {};
    return m_rows[row][column];
}

void DeviceGridModel::setText(int row, Column column, const QString &text)
{
    if (row < 0 || row >= rows())
        return;
    m_rows[row][column] = text;
    if (row < m_publishedRows) {
        const QModelIndex changed = index(row, column);
        Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

void DeviceGridModel::setRow(int row, const Ranvo::DeviceRow &device)
{
    if (row < 0 || row >= rows())
        return;
    m_rows[row] = {device.name, device.location, device.mac};
    if (row < m_publishedRows)
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::DisplayRole});
}

void DeviceGridModel::clearRow(int row)
{
    setRow(row, {});
}

QString DeviceGridModel::tabSeparated(int first, int last, bool withHeader) const
{
    QString text;
    if (withHeader)
        text += tabSeparatedLine(m_headers);
    for (int row = std::max(first, 0); row <= std::min(last, rows() - 1); ++row)
        text += tabSeparatedLine(m_rows[row]);
    return text;
}
