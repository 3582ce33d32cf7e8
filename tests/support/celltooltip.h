// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QModelIndex>
#include <QString>

class QAbstractItemView;

// What a person sees when the pointer rests on a cell: the view gets the help event
// that a resting pointer makes, exactly as the window system would send it, and the
// tooltip that opens is read back the way its label draws it.
struct CellToolTip
{
    bool shown = false;
    QString text;          // as the tooltip label was given it
    bool richText = false; // whether the label reads it as rich text
    QString rendered;      // the characters the label shows
    bool hasImage = false; // whether the label would show (and so load) an image
    int lines = 0;         // text lines the label has room for, as laid out
};

CellToolTip ShowCellToolTip(QAbstractItemView &view, const QModelIndex &index);
// The tooltip open now, however it was opened.
CellToolTip ShownToolTip();
// Hides the tooltip and waits until it is gone, so the next one starts afresh.
bool HideToolTip();
