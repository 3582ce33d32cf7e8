// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "devicetableview.h"

QItemSelectionModel::SelectionFlags DeviceTableView::selectionCommand(const QModelIndex &index,
                                                                      const QEvent *event) const
{
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    if (command == QItemSelectionModel::NoUpdate)
        return command;
    // Whatever the modifiers ask for (deselect, toggle), the row under them becomes
    // the one selected row.
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}
