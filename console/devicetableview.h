// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QTableView>

// The device list's view. Every command acts on the selected row, so exactly one
// whole row is selected at all times: a click where there is no row (the strip below
// the last one) leaves the selection where it is, and Ctrl with the mouse or Space
// on the selected row keeps it selected instead of taking the selection away.
class DeviceTableView : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
};
