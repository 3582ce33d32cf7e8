// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "protocol/addressmarks.h"
#include "protocol/devicerow.h"
#include "protocol/localnetworks.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QTimer>
#include <QVarLengthArray>

#include <array>
#include <optional>

// The text grid behind the device list: three columns of plain text, any number of
// rows, empty rows included. Its texts are the only record of a discovered device.
// Row numbers here count device rows from 0; the header is not a row.
//
// Rows added at the end reach the views in batches, at most about thirty times a
// second: a burst of thousands of answers costs one layout per batch, not one per
// row. The grid's own accessors (rows(), text()) always see every row at once.
//
// text() is the grid's text as written, the record commands read back. What a view
// gets (cell texts, tooltips, accessible texts, the words of the marks) is that
// text made printable (protocol/printabletext.h): a control character a device put
// in its name is shown as \xHH, one that cannot be seen as \uHHHH. Tooltips are
// handed out as rich text that shows exactly those characters, since a tooltip
// would otherwise take a device name that looks like HTML for HTML.
//
// An address cell carries a mark, an icon with words in its tooltip and accessible
// description, when the address is also another listed device's or this computer's,
// when the row's MAC is listed at another address too, or when no device there can
// be reached from this computer. The rules and their words are the companion's
// (addressmarks.h). A row's address and MAC are counted as the row is written: as
// the announcement gave them, or read from the texts written.
class DeviceGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, LocationColumn, MacColumn, ColumnCount };

    enum class AddressMark {
        SharedWithDevice = 0x1, // another device (another MAC) listed with the same address
        OwnAddress = 0x2,       // one of this computer's addresses
        Unreachable = 0x4,      // in none of this computer's networks
        SharedMac = 0x8,        // the row's MAC listed with another address too
    };
    Q_DECLARE_FLAGS(AddressMarks, AddressMark)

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
    // Tells the views about rows still waiting for the next batch, and about marks
    // that changed on rows they already show.
    void publishRows();

    QString text(int row, Column column) const;
    void setText(int row, Column column, const QString &text);
    void setRow(int row, const Ranvo::DeviceRow &device);
    // The row's texts as DeviceRowFromAnnouncement writes them.
    void setRow(int row, const Ranvo::DeviceAnnouncement &device);
    void clearRow(int row);

    // Rows first to last (inclusive) as tab-separated lines, the way spreadsheets
    // paste them, each cell as the list shows it (PrintableText): a text that then
    // begins with =, +, - or @ gets an apostrophe in front, so that a spreadsheet
    // does not run it as a formula, and one holding a quote is put in quotes, with
    // its quotes doubled. The header line comes first when asked for. Marks are not
    // part of a row's texts and are not copied.
    QString tabSeparated(int first, int last, bool withHeader) const;

    // This computer's addresses and networks, as the window last looked them up.
    // Until it is given, only addresses shared between rows are marked.
    void setLocalNetworks(Ranvo::LocalNetworks networks);
    // The icon of an address cell that shares its address, and the one of an address
    // that is only out of reach.
    void setMarkIcons(const QIcon &conflict, const QIcon &unreachable);

    AddressMarks addressMarks(int row) const;
    // What the marks mean, in words, one line each; empty for an unmarked row.
    QStringList addressNotes(int row) const;

private:
    // Where a row's texts are in m_texts: one after the other from the byte `start`,
    // each character one Latin-1 byte, or where one of them needs more, two bytes
    // of UTF-16 (`wide`).
    // With them, the address and MAC the row is counted with, if it has an address.
    struct RowTexts
    {
        qsizetype start = 0;
        std::array<int, ColumnCount> lengths{}; // in characters
        bool wide = false;
        bool listed = false; // the row has an address, and is counted with it
        Ranvo::Ipv4Octets address{};
        Ranvo::MacAddress mac{};
    };
    // A text short enough for the stack; longer ones still fit, on the heap.
    using TextBuffer = QVarLengthArray<char16_t, 64>;

    // The text as UTF-16 in `buffer`, for reading without a string of its own.
    QStringView readText(int row, Column column, TextBuffer &buffer) const;
    // Makes these the row's texts; none of them may be a view into m_texts.
    void writeRow(int row, const std::array<QStringView, ColumnCount> &texts);
    // Counts the row's present texts as no longer used.
    void dropTexts(int row);
    // Once most of m_texts is no longer used, copies what is into a new block.
    void compactTexts();

    // Counts the row with this address and MAC, or as having no address. A row that
    // was counted before leaves the counts to be made again.
    void listRow(int row, const std::optional<Ranvo::Ipv4Octets> &address, const Ranvo::MacAddress &mac);
    void unlistRow(int row);
    // Counts every listed row again, if rows were unlisted since.
    void recount() const;
    void noteSharingChanged(bool becameShared, int rowBefore);
    void noteAllMarksChanged();
    void noteMarksChanged(int row);
    void noteMarksPublished(int first, int last);
    QString toolTip(int row, Column column) const;
    QString accessibleText(int row, Column column) const;
    QString accessibleDescription(int row, Column column) const;

    // Every row's texts, back to back in one block rather than three strings of
    // their own for each row: a burst lists hundreds of thousands of rows, and a
    // string of its own costs each text an allocation and more than twice its own
    // size in memory. What devices send is Latin-1, so most rows take a byte a
    // character. Texts replaced or cleared stay behind unused until compactTexts()
    // finds them the greater part.
    QByteArray m_texts;
    qsizetype m_unusedTexts = 0; // bytes of m_texts no row refers to
    QList<RowTexts> m_rows;
    int m_publishedRows = 0; // what the views have been told
    QTimer m_publishTimer;
    std::array<QString, ColumnCount> m_headers;

    // The listed rows' addresses and MACs. Rows are counted as they are written;
    // the counts are made again from the rows only when one was unlisted, which the
    // window does only all at once, as it clears the list.
    mutable Ranvo::DeviceSightings m_sightings;
    mutable bool m_recountDue = false;
    std::optional<Ranvo::LocalNetworks> m_localNetworks;
    QIcon m_conflictIcon;
    QIcon m_unreachableIcon;
    // Published rows whose marks changed since the views last heard of it.
    int m_marksChangedFirst = -1;
    int m_marksChangedLast = -1;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DeviceGridModel::AddressMarks)
