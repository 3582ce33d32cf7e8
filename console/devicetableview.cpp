// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "devicetableview.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <cmath>

namespace {

QPalette::ColorGroup colourGroup(const QStyleOptionViewItem &cell)
{
    if (!cell.state.testFlag(QStyle::State_Enabled))
        return QPalette::Disabled;
    return cell.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

// The colour the style fills the cell with: the selection's, the cell's own, or the
// list's (alternating) base.
QColor cellBackground(const QStyleOptionViewItem &cell)
{
    const QPalette::ColorGroup group = colourGroup(cell);
    if (cell.state.testFlag(QStyle::State_Selected))
        return cell.palette.color(group, QPalette::Highlight);
    if (cell.backgroundBrush.style() != Qt::NoBrush)
        return cell.backgroundBrush.color();
    return cell.palette.color(group, cell.features.testFlag(QStyleOptionViewItem::Alternate) ? QPalette::AlternateBase
                                                                                             : QPalette::Base);
}

// The icon's shape, in the shade of its colour that stands out from the background.
QImage markOn(const QIcon &mark, int size, qreal pixelRatio, QIcon::Mode mode, const QColor &background)
{
    QImage image = mark.pixmap(QSize(size, size), pixelRatio, mode).toImage();
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    QColor drawn;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (!drawn.isValid() || pixel.alpha() > drawn.alpha())
                drawn = pixel;
        }
    }
    if (!drawn.isValid() || drawn.alpha() == 0)
        return image;
    drawn.setAlpha(255);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), DeviceTableView::readableOn(drawn, background));
    return image;
}

// Draws the cell as the style does, without its decoration and its focus frame, then
// a focus frame that can be seen on any cell, then the decoration in the cell's top
// right corner.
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
        // The style's own frame is a dotted or 1 px line that can vanish on the
        // selection colour.
        const bool hasFocus = cell.state.testFlag(QStyle::State_HasFocus);
        cell.state &= ~QStyle::State_HasFocus;
        const QWidget *widget = option.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

        const QColor background = cellBackground(cell);
        if (hasFocus) {
            const QPalette::ColorRole foreground =
                cell.state.testFlag(QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
            const QColor frame =
                DeviceTableView::readableOn(cell.palette.color(colourGroup(cell), foreground), background);
            const QRect r = option.rect;
            constexpr int Width = DeviceTableView::FocusFrameWidth;
            painter->fillRect(QRect(r.left(), r.top(), r.width(), Width), frame);
            painter->fillRect(QRect(r.left(), r.bottom() - Width + 1, r.width(), Width), frame);
            painter->fillRect(QRect(r.left(), r.top(), Width, r.height()), frame);
            painter->fillRect(QRect(r.right() - Width + 1, r.top(), Width, r.height()), frame);
        }

        if (mark.isNull())
            return;
        const int size = DeviceTableView::CornerMarkSize;
        const QRect corner(option.rect.right() - size + 1, option.rect.top(), size, size);
        const QIcon::Mode mode = cell.state.testFlag(QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled;
        const qreal pixelRatio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawImage(QRectF(corner), markOn(mark, size, pixelRatio, mode, background));
    }
};

double luminance(const QColor &colour)
{
    const auto linear = [](float channel) {
        return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor mixed(const QColor &from, const QColor &to, double share)
{
    const auto mix = [share](float a, float b) { return float(a + (b - a) * share); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()));
}

} // namespace

DeviceTableView::DeviceTableView(QWidget *parent)
    : QTableView(parent)
{
    setItemDelegate(new CornerMarkDelegate(this));
}

QIcon DeviceTableView::cornerMark(const QColor &colour, MarkShape shape)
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
        if (shape == MarkShape::Triangle) {
            const QPointF triangle[] = {{0, 0}, {qreal(side), 0}, {qreal(side), qreal(side)}};
            painter.drawPolygon(triangle, 3);
        } else {
            // A round dot in the corner: the other kind's triangle has a straight edge
            // across the corner where this one bulges.
            painter.drawEllipse(QRectF(side * 0.2, 0, side * 0.8, side * 0.8));
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

double DeviceTableView::contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor DeviceTableView::readableOn(const QColor &wanted, const QColor &background)
{
    // A little above the minimum, so that the colour keeps it once it is rounded to
    // the screen's eight bits a channel and blended at the shape's edges.
    constexpr double Target = MinimumContrast + 0.2;
    if (contrast(wanted, background) >= Target)
        return wanted;
    // Towards black or white, whichever gets there first; one of them always does.
    constexpr int Steps = 40;
    for (int step = 1; step <= Steps; ++step) {
        const double share = double(step) / Steps;
        for (const QColor &end : {QColor(Qt::black), QColor(Qt::white)}) {
            const QColor shade = mixed(wanted, end, share);
            if (contrast(shade, background) >= Target)
                return shade;
        }
    }
    return contrast(Qt::black, background) > contrast(Qt::white, background) ? QColor(Qt::black) : QColor(Qt::white);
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

void DeviceTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The table would tell assistive tools that its new current cell has the focus
    // even when the program moved it (Discover, Clear) with the focus elsewhere; a
    // screen reader would then read the list instead of the button pressed.
    if (hasFocus())
        QTableView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

bool DeviceTableView::event(QEvent *event)
{
    // The keyboard's context menus (Menu, Shift+F10) come to the view itself.
    if (event->type() == QEvent::ContextMenu && openActionsMenu(static_cast<QContextMenuEvent *>(event)))
        return true;
    return QTableView::event(event);
}

bool DeviceTableView::viewportEvent(QEvent *event)
{
    // The mouse's come to the viewport.
    if (event->type() == QEvent::ContextMenu && openActionsMenu(static_cast<QContextMenuEvent *>(event)))
        return true;
    return QTableView::viewportEvent(event);
}

bool DeviceTableView::openActionsMenu(QContextMenuEvent *event)
{
    if (contextMenuPolicy() != Qt::ActionsContextMenu || actions().isEmpty())
        return false;
    // One menu for the view's lifetime. Assistive tools know a menu's items by their
    // actions, and the view's actions outlive any menu: items known from a menu that
    // has gone would make every later menu silent to a screen reader.
    if (!m_menu)
        m_menu = new QMenu(this);
    if (m_menu->actions() != actions()) {
        m_menu->clear();
        m_menu->addActions(actions());
    }
    // A menu opened from the keyboard starts on its first item, as such menus do
    // elsewhere: a screen reader reads it as it opens, where it would otherwise say
    // nothing until the user pressed Down, and Enter takes it. The item is told
    // focused only in a menu that shows, so it is chosen once the menu is up.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        QMetaObject::invokeMethod(
            m_menu, [menu = m_menu] { menu->setActiveAction(menu->actions().constFirst()); }, Qt::QueuedConnection);
    }
    m_menu->exec(event->globalPos());
    event->accept();
    return true;
}

void DeviceTableView::keyPressEvent(QKeyEvent *event)
{
    // Shift+F10 is the context menu key where a keyboard has no Menu key.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QRect cell = visualRect(currentIndex());
        const QPoint at = cell.isValid() ? viewport()->mapTo(this, cell.center()) : rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at));
        QCoreApplication::sendEvent(this, &menu);
        event->accept();
        return;
    }
    // Ctrl+F1 or Shift+F1: the row's tooltip (Ctrl+F1 is taken by some desktops).
    if (event->key() == Qt::Key_F1
        && (event->modifiers() == Qt::ControlModifier || event->modifiers() == Qt::ShiftModifier)) {
        showRowToolTip();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// A tooltip as a resting pointer would show it, for a user without a mouse: the
// marked cell's in the current row, the whole of what its mark means, otherwise the
// current cell's. Up and Down keep to the column the keyboard is in, and the mark is
// in another.
void DeviceTableView::showRowToolTip()
{
    QModelIndex about = currentIndex();
    for (int column = 0; about.isValid() && column < model()->columnCount(); ++column) {
        const QModelIndex cell = about.siblingAtColumn(column);
        if (!cell.data(Qt::DecorationRole).isNull()) {
            about = cell;
            break;
        }
    }
    const QRect cell = visualRect(about);
    if (cell.isValid()) {
        QHelpEvent help(QEvent::ToolTip, cell.center(), viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(viewport(), &help);
    }
}

void DeviceTableView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Arriving with Tab, the table itself is told focused (once this handler has
    // returned), and a screen reader reads only the list's name: the cell the
    // keyboard is in is told after it, so that the user hears the row they are on.
    QMetaObject::invokeMethod(this, &DeviceTableView::tellFocusedCell, Qt::QueuedConnection);
}

void DeviceTableView::tellFocusedCell()
{
    const QModelIndex current = currentIndex();
    if (!QAccessible::isActive() || !hasFocus() || !current.isValid())
        return;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface *cells = table ? table->tableInterface() : nullptr;
    QAccessibleInterface *cell = cells ? cells->cellAt(current.row(), current.column()) : nullptr;
    if (!cell)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(table->indexOfChild(cell));
    QAccessible::updateAccessibility(&focus);
}
