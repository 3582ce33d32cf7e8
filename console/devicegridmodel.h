#pragma once

#include "devicerow.h"

#include <QAbstractTableModel>
#include <QList>

#include <array>

// The text grid behind the device list: three columns of plain text, any number of
// rows, empty rows included. Its texts are the only record of a discovered device.
// Row numbers here count device rows from 0; the header is not a row.
class DeviceGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, LocationColumn, MacColumn, ColumnCount };

    explicit DeviceGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Grows with empty rows or drops rows from the end.
    void setRowCount(int rows);

    QString text(int row, Column column) const;
    void setText(int row, Column column, const QString &text);
    void setRow(int row, const Ranvo::DeviceRow &device);
    void clearRow(int row);

private:
    using Texts = std::array<QString, ColumnCount>;

    QList<Texts> m_rows;
    Texts m_headers;
};
