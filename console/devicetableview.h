// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QIcon>
#include <QTableView>

// The device list's view. Every command acts on the selected row, so exactly one
// whole row is selected at all times: a click where there is no row (the strip below
// the last one) leaves the selection where it is, and Ctrl with the mouse or Space
// on the selected row keeps it selected instead of taking the selection away.
//
// A cell's decoration is drawn as a small mark in the cell's top right corner, over
// the text's margin, not beside the text: a marked text keeps the room an unmarked
// one has, so a column need not be wider for the texts that may be marked.
class DeviceTableView : public QTableView
{
    Q_OBJECT

public:
    // The side of a corner mark, in pixels: it stays clear of the digits of a text
    // that fills the cell.
    static constexpr int CornerMarkSize = 7;

    explicit DeviceTableView(QWidget *parent = nullptr);

    // A mark for a cell's corner: a triangle of this colour, for a model's decoration.
    static QIcon cornerMark(const QColor &colour);
    // The narrowest column that shows the text whole in the view's cells at its font,
    // the margins the style keeps around a text and the grid line included.
    static int cellWidthFor(const QTableView &view, const QString &text);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
};
