// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "devicerow.h"

#include <QAbstractTableModel>
#include <QList>
#include <QTimer>

#include <array>

// The text grid behind the device list: three columns of plain text, any number of
// rows, empty rows included. Its texts are the only record of a discovered device.
// Row numbers here count device rows from 0; the header is not a row.
//
// Rows added at the end reach the views in batches, at most about thirty times a
// second: a burst of thousands of answers costs one layout per batch, not one per
// row. The grid's own accessors (rows(), text()) always see every row at once.
//
// Every text a view gets from here is the grid's text as written. Tooltips are
// handed out as rich text that shows exactly those characters, since a tooltip
// would otherwise take a device name that looks like HTML for HTML.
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

    int rows() const { return int(m_rows.size()); }
    // Grows with empty rows or drops rows from the end.
    void setRowCount(int rows);
    // Tells the views about rows still waiting for the next batch.
    void publishRows();

    QString text(int row, Column column) const;
    void setText(int row, Column column, const QString &text);
    void setRow(int row, const Ranvo::DeviceRow &device);
    void clearRow(int row);

    // Rows first to last (inclusive) as tab-separated lines, the way spreadsheets
    // paste them: a text holding a tab, a line break or a quote is put in quotes,
    // with its quotes doubled. The header line comes first when asked for.
    QString tabSeparated(int first, int last, bool withHeader) const;

private:
    using Texts = std::array<QString, ColumnCount>;

    QList<Texts> m_rows;
    int m_publishedRows = 0; // what the views have been told
    QTimer m_publishTimer;
    Texts m_headers;
};
