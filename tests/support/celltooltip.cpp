// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "celltooltip.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>

namespace {

// The label QToolTip shows: a top-level QLabel of Qt's own class QTipLabel.
QLabel *shownTipLabel()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *label = qobject_cast<QLabel *>(window);
        if (label && label->inherits("QTipLabel") && label->isVisible() && label->text() == QToolTip::text())
            return label;
    }
    return nullptr;
}

bool documentHasImage(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().isImageFormat())
                return true;
        }
    }
    return false;
}

} // namespace

CellToolTip ShowCellToolTip(QAbstractItemView &view, const QModelIndex &index)
{
    view.scrollTo(index);
    const QPoint position = view.visualRect(index).center();
    QHelpEvent event(QEvent::ToolTip, position, view.viewport()->mapToGlobal(position));
    QApplication::sendEvent(view.viewport(), &event);
    return ShownToolTip();
}

CellToolTip ShownToolTip()
{
    CellToolTip tip;
    const QLabel *label = QToolTip::isVisible() ? shownTipLabel() : nullptr;
    if (!label)
        return tip;
    tip.shown = true;
    tip.text = label->text();
    tip.lines = label->contentsRect().height() / label->fontMetrics().lineSpacing();
    tip.richText =
        label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(tip.text));
    if (!tip.richText) {
        tip.rendered = tip.text;
        return tip;
    }
    // Read by a document of our own, which parses the markup as the label does but
    // never lays it out, so an image it names is not loaded here.
    QTextDocument document;
    document.setHtml(tip.text);
    tip.rendered = document.toPlainText();
    tip.hasImage = documentHasImage(document);
    return tip;
}

bool HideToolTip()
{
    QToolTip::hideText();
    return QTest::qWaitFor([] { return !QToolTip::isVisible(); });
}
