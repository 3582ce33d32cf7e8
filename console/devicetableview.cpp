// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "devicetableview.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <cmath>

namespace {

// Draws the cell as the style does, without its decoration, and then the decoration
// in the cell's top right corner.
class CornerMarkDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QIcon mark = cell.icon;
        cell.features &= ~QStyleOptionViewItem::HasDecoration;
        cell.icon = QIcon();
        const QWidget *widget = option.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        if (mark.isNull())
            return;
        const int size = DeviceTableView::CornerMarkSize;
        const QRect corner(option.rect.right() - size + 1, option.rect.top(), size, size);
        mark.paint(painter, corner, Qt::AlignRight | Qt::AlignTop,
                   cell.state.testFlag(QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled);
    }
};

} // namespace

DeviceTableView::DeviceTableView(QWidget *parent)
    : QTableView(parent)
{
    setItemDelegate(new CornerMarkDelegate(this));
}

QIcon DeviceTableView::cornerMark(const QColor &colour)
{
    QIcon icon;
    // Drawn at one and two pixels a point, so that it stays sharp on a scaled screen.
    for (const int scale : {1, 2}) {
        const int side = CornerMarkSize * scale;
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const QPointF triangle[] = {{0, 0}, {qreal(side), 0}, {qreal(side), qreal(side)}};
        painter.drawPolygon(triangle, 3);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

int DeviceTableView::cellWidthFor(const QTableView &view, const QString &text)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = QRect(0, 0, 1000, view.verticalHeader()->defaultSectionSize());
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QStyle *style = view.style();
    // Where the style starts the text, the margin it keeps on either side of it, and
    // the grid line the view draws at the cell's right edge. The style cuts a text
    // whose fractional width exceeds the room left, so the width is rounded up.
    const int textStart = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view).left();
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, &view) + 1;
    const int gridLine = view.showGrid() ? 1 : 0;
    const qreal advance = QFontMetricsF(view.font()).horizontalAdvance(text);
    return textStart + int(std::ceil(advance)) + 2 * textMargin + gridLine;
}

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
