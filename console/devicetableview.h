// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QIcon>
#include <QTableView>

class QContextMenuEvent;
class QMenu;

// The device list's view. Every command acts on the selected row, so exactly one
// whole row is selected at all times: a click where there is no row (the strip below
// the last one) leaves the selection where it is, and Ctrl with the mouse or Space
// on the selected row keeps it selected instead of taking the selection away.
//
// A cell's decoration is drawn as a small mark in the cell's top right corner, over
// the text's margin, not beside the text: a marked text keeps the room an unmarked
// one has, so a column need not be wider for the texts that may be marked. Marks of
// different kinds differ in shape, so colour is never all that tells them apart, and
// each is drawn in its own colour only where that stands out from the cell behind it
// (plain, selected, a light or a dark theme) at 3:1 or more; elsewhere in the
// nearest shade of it that does.
//
// The keyboard's cell is framed at 3:1 or more against the cell, selected or not.
// Shift+F10 opens the context menu as the Menu key does, on its first item; one
// menu serves every opening, so that a screen reader reads each of them. The list
// tells assistive tools its cell is focused only while it has the keyboard focus,
// and which cell that is as soon as the keyboard arrives.
class DeviceTableView : public QTableView
{
    Q_OBJECT

public:
    // The side of a corner mark, in pixels: it stays clear of the digits of a text
    // that fills the cell.
    static constexpr int CornerMarkSize = 7;
    // Contrast that a mark and the focus frame keep with the cell behind them.
    static constexpr double MinimumContrast = 3.0;
    static constexpr int FocusFrameWidth = 2;

    enum class MarkShape { Triangle, Dot };

    explicit DeviceTableView(QWidget *parent = nullptr);

    // A mark for a cell's corner, of this shape and colour, for a model's decoration.
    static QIcon cornerMark(const QColor &colour, MarkShape shape = MarkShape::Triangle);
    // The narrowest column that shows the text whole in the view's cells at its font,
    // the margins the style keeps around a text and the grid line included.
    static int cellWidthFor(const QTableView &view, const QString &text);

    // The contrast ratio of two colours, from 1 (the same) to 21 (black and white).
    static double contrast(const QColor &a, const QColor &b);
    // `wanted` where it stands out from `background` at MinimumContrast, otherwise the
    // least darker or lighter shade of it that does.
    static QColor readableOn(const QColor &wanted, const QColor &background);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void showRowToolTip();
    bool openActionsMenu(QContextMenuEvent *event);
    void tellFocusedCell();

    QMenu *m_menu = nullptr;
};
