#include "devicegridmodel.h"

DeviceGridModel::DeviceGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int DeviceGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DeviceGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DeviceGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_rows[index.row()][std::size_t(index.column())];
    return {};
}

QVariant DeviceGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return m_headers[std::size_t(section)];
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
    const int current = rowCount();
    if (rows > current) {
        beginInsertRows({}, current, rows - 1);
        m_rows.resize(rows);
        endInsertRows();
    } else if (rows < current) {
        beginRemoveRows({}, rows, current - 1);
        m_rows.resize(rows);
        endRemoveRows();
    }
}

QString DeviceGridModel::text(int row, Column column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_rows[row][column];
}

void DeviceGridModel::setText(int row, Column column, const QString &text)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows[row][column] = text;
    const QModelIndex changed = index(row, column);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

void DeviceGridModel::setRow(int row, const Ranvo::DeviceRow &device)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows[row] = {device.name, device.location, device.mac};
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::DisplayRole});
}

void DeviceGridModel::clearRow(int row)
{
    setRow(row, {});
}
