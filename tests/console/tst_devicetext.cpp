// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/tform1.h"

#include "console/devicetableview.h"

#include "tests/support/celltooltip.h"
#include "tests/support/modalboxcatcher.h"

#include <QAccessible>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextItem>

using namespace Qt::StringLiterals;
using namespace Ranvo;

namespace {

// An announcement as a device sends it: the name as Latin-1, cut at 21 characters.
QByteArray announcement(const QString &name, const Ipv4Octets &address, quint16 port, quint8 serial)
{
    return BuildAnnouncement({name, address, port, {0x02, 0x52, 0, 0, 0, serial}});
}

// A paint device that keeps the texts drawn on it, word by word, as the item view
// hands them to the painter. Nothing is rasterised.
class TextRecorder : public QPaintDevice
{
public:
    explicit TextRecorder(QSize size)
        : m_size(size)
    {
    }

    QStringList texts() const { return m_engine.texts; }
    bool drewPixmap() const { return !m_engine.pixmaps.isEmpty(); }
    // Where pixmaps were drawn, in the painted widget's coordinates.
    QList<QRectF> pixmapRects() const { return m_engine.pixmaps; }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            // Metrics of newer Qt releases (6.8 encodes the pixel ratio in two)
            // are worked out from the ones above.
            break;
        }
        return QPaintDevice::metric(metric);
    }

private:
    struct Engine : QPaintEngine
    {
        Engine()
            : QPaintEngine(AllFeatures)
        {
        }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        void drawPixmap(const QRectF &target, const QPixmap &, const QRectF &) override { drew(target); }
        void drawImage(const QRectF &target, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
        {
            drew(target);
        }
        void drew(const QRectF &target) { pixmaps << state->transform().mapRect(target); }
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
        void drawPath(const QPainterPath &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        Type type() const override { return User; }

        QStringList texts;
        QList<QRectF> pixmaps;
    };

    QSize m_size;
    mutable Engine m_engine;
};

} // namespace

// Device names reach the person at the window as the characters they are, on every
// path: list cells, tooltips, what assistive tools read, the New IP Address dialog.
// Any host on the segment can announce any name, markup included.
class TestDeviceText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void toolTipShowsNameAsWritten_data();
    void toolTipShowsNameAsWritten();
    void toolTipLoadsNothingANameNames();
    void cellAndAccessibleTextsAreLiteral_data();
    void cellAndAccessibleTextsAreLiteral();
    void dialogShowsNameAsWritten_data();
    void dialogShowsNameAsWritten();
    void markedAddressShowsBesideItsIcon();
    void longestTextsShowWhole_data();
    void longestTextsShowWhole();

private:
    QTableView *grid() const { return m_form->findChild<QTableView *>(u"RanvoGrid"_s); }
    // Lists one more device through the datagram path and waits until the view has
    // it; gives its name cell, or an invalid index if the view never had it.
    QModelIndex list(const QString &name, const Ipv4Octets &address = {192, 0, 2, 30}, quint16 port = 80);
    CellToolTip hover(const QModelIndex &index) { return ShowCellToolTip(*grid(), index); }

    std::unique_ptr<TForm1> m_form;
    int m_listed = 0;
};

void TestDeviceText::init()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_listed = 0;
    // This computer on 192.0.2.0/24, whatever the machine this runs on, so that the
    // devices list() gives are unmarked there as here: on a machine outside that
    // network every cell would also carry the note that it cannot be reached.
    auto *model = qobject_cast<DeviceGridModel *>(grid()->model());
    QVERIFY(model);
    model->setLocalNetworks(LocalNetworks({{0xC0000201u, 0xFFFFFF00u, false}}));
}

void TestDeviceText::cleanup()
{
    QVERIFY(HideToolTip());
    m_form.reset();
}

QModelIndex TestDeviceText::list(const QString &name, const Ipv4Octets &address, quint16 port)
{
    ++m_listed;
    m_form->UDPUDPRead(announcement(name, address, port, quint8(m_listed)));
    if (!QTest::qWaitFor([&] { return grid()->model()->rowCount() >= m_listed; }))
        return {};
    return grid()->model()->index(m_listed - 1, DeviceGridModel::NameColumn);
}

// A name as the device sent it, and as the cell and its tooltip show it: markup as
// its characters, a control character or one that cannot be seen escaped (\xHH,
// \uHHHH), as the companion prints it. A raw ESC or line break would be a box or a
// cut in the cell, and would hide what the device sent.
void TestDeviceText::toolTipShowsNameAsWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("bold tags") << u"<b>Bold</b> plain"_s << u"<b>Bold</b> plain"_s;
    QTest::newRow("line break tag") << u"a<br>b"_s << u"a<br>b"_s;
    QTest::newRow("entity") << u"&amp;"_s << u"&amp;"_s;
    // A tooltip that is not told otherwise takes &lt; alone for a sign of rich text.
    QTest::newRow("escaped tag") << u"&lt;b&gt;x&lt;/b&gt;"_s << u"&lt;b&gt;x&lt;/b&gt;"_s;
    QTest::newRow("link") << u"<a href=file:/>x</a>"_s << u"<a href=file:/>x</a>"_s;
    QTest::newRow("table cut at 21") << u"<table><tr><td>x</td>"_s << u"<table><tr><td>x</td>"_s;
    QTest::newRow("spaces kept") << u"  two  spaces  "_s << u"  two  spaces  "_s;
    QTest::newRow("Latin-1") << u"Caf\u00e9 \u00bbR\u00e9seau\u00ab"_s << u"Caf\u00e9 \u00bbR\u00e9seau\u00ab"_s;
    QTest::newRow("longest plain name") << u"Warehouse North Dock2"_s << u"Warehouse North Dock2"_s;
    QTest::newRow("line break byte") << u"first\nsecond"_s << u"first\\x0asecond"_s;
    QTest::newRow("carriage return and tab") << u"a\r\nb\tc"_s << u"a\\x0d\\x0ab\\x09c"_s;
    QTest::newRow("ESC sequence") << u"Lab\x1b[31mRED"_s << u"Lab\\x1b[31mRED"_s;
    QTest::newRow("C1 CSI and DEL") << u"a\u009b2Jb\x7f"_s << u"a\\x9b2Jb\\x7f"_s;
    QTest::newRow("no-break space, soft hyphen") << u"a\u00a0b\u00adc"_s << u"a\\u00a0b\\u00adc"_s;
}

void TestDeviceText::toolTipShowsNameAsWritten()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    const QModelIndex cell = list(name);
    QVERIFY(cell.isValid());
    QCOMPARE(cell.data().toString(), shown);
    const CellToolTip tip = hover(cell);
    QVERIFY(tip.shown);
    QCOMPARE(tip.rendered, shown);
    QVERIFY(!tip.hasImage);
    // In one piece, as the cell shows it.
    QCOMPARE(tip.lines, 1);
}

void TestDeviceText::toolTipLoadsNothingANameNames()
{
    // A harmless image first, in the folder a relative name is looked up in: if
    // tooltips ever read names as markup again, this shows it without the program
    // reading /dev/zero for ever below.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(folder.filePath(u"x.png"_s)));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });

    const QString harmless = u"<img src=x.png>"_s;
    const QModelIndex harmlessCell = list(harmless);
    QVERIFY(harmlessCell.isValid());
    CellToolTip tip = hover(harmlessCell);
    QVERIFY(tip.shown);
    QVERIFY(!tip.hasImage);
    QCOMPARE(tip.rendered, harmless);
    QVERIFY(HideToolTip());

    for (const QString &name : {u"<img src=/dev/zero>"_s, u"<img src=/etc/passwd>"_s}) {
        const QModelIndex cell = list(name);
        QVERIFY(cell.isValid());
        tip = hover(cell);
        QVERIFY(tip.shown);
        QVERIFY(!tip.hasImage);
        QCOMPARE(tip.rendered, name);
        QVERIFY(HideToolTip());
    }
}

void TestDeviceText::cellAndAccessibleTextsAreLiteral_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("name");

    QTest::newRow("bold tags") << u"<b>Bold</b> plain"_s << u"<b>Bold</b> plain"_s;
    QTest::newRow("image") << u"<img src=/dev/zero>"_s << u"<img src=/dev/zero>"_s;
    QTest::newRow("entity") << u"&amp; &lt;"_s << u"&amp; &lt;"_s;
    QTest::newRow("ESC and line break") << u"Lab\x1b[2J\r\nX"_s << u"Lab\\x1b[2J\\x0d\\x0aX"_s;
    QTest::newRow("C1 control") << u"a\u0085b"_s << u"a\\x85b"_s;
}

void TestDeviceText::cellAndAccessibleTextsAreLiteral()
{
    QFETCH(QString, sent);
    QFETCH(QString, name);

    const QModelIndex cell = list(sent);
    QVERIFY(cell.isValid());

    // What the cell paints: the name's words, every character of the markup.
    const QRect rect = grid()->visualRect(cell);
    TextRecorder painted(grid()->viewport()->size());
    grid()->viewport()->render(&painted, QPoint(), QRegion(rect));
    QCOMPARE(painted.texts().join(u' '), name);

    // What assistive tools read: the cell, and the row as a whole.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid());
    QVERIFY(table && table->tableInterface());
    QAccessibleInterface *accessibleCell = table->tableInterface()->cellAt(cell.row(), cell.column());
    QVERIFY(accessibleCell);
    QCOMPARE(accessibleCell->text(QAccessible::Name), name);
    QCOMPARE(accessibleCell->text(QAccessible::Description), u"Name"_s);
    QCOMPARE(table->tableInterface()->rowDescription(cell.row()), u"%1, 192.0.2.30:80, 02:52:00:00:00:01"_s.arg(name));
}

void TestDeviceText::dialogShowsNameAsWritten_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("name");

    QTest::newRow("bold tags") << u"<b>Bold</b> plain"_s << u"<b>Bold</b> plain"_s;
    QTest::newRow("line break and tab") << u"Line\r\nBreak\tTab"_s << u"Line\\x0d\\x0aBreak\\x09Tab"_s;
    QTest::newRow("ESC and C1") << u"\x1b[31m\u009b2J"_s << u"\\x1b[31m\\x9b2J"_s;
}

void TestDeviceText::dialogShowsNameAsWritten()
{
    QFETCH(QString, sent);
    QFETCH(QString, name);
    QVERIFY(list(sent).isValid());
    m_form->selectRow(1);

    QString shown;
    Qt::TextFormat format = Qt::RichText;
    ModalBoxCatcher catcher([&](QWidget *modal) {
        if (auto *label = modal->findChild<QLabel *>(u"locLab"_s)) {
            shown = label->text();
            format = label->textFormat();
        }
        if (auto *cancel = modal->findChild<QPushButton *>(u"Button2"_s))
            cancel->click();
    });
    QTest::mouseClick(m_form->findChild<QPushButton *>(u"Button3"_s), Qt::LeftButton);
    QCOMPARE(shown, name);
    QCOMPARE(format, Qt::PlainText);
}

void TestDeviceText::markedAddressShowsBesideItsIcon()
{
    // Devices that share an address are marked wherever this test runs, whatever
    // this computer's own networks are.
    const Ipv4Octets shared{10, 1, 1, 1};
    const QModelIndex twinA = list(u"TwinA"_s, shared).siblingAtColumn(DeviceGridModel::LocationColumn);
    QVERIFY(list(u"<i>TwinB</i>"_s, shared).isValid());
    QVERIFY(twinA.data(Qt::DecorationRole).isValid());

    // The icon is drawn, and the address beside it whole.
    TextRecorder painted(grid()->viewport()->size());
    grid()->viewport()->render(&painted, QPoint(), QRegion(grid()->visualRect(twinA)));
    QVERIFY(painted.drewPixmap());
    QCOMPARE(painted.texts(), QStringList{u"10.1.1.1:80"_s});

    // The words under the icon name the other devices as they call themselves. (A
    // line on this computer's networks may follow, depending on where this runs.)
    CellToolTip tip = hover(twinA);
    QVERIFY(tip.shown);
    QCOMPARE(tip.rendered.split(u'\n').mid(0, 2),
             (QStringList{u"10.1.1.1:80"_s, u"Address also used by <i>TwinB</i> (02:52:00:00:00:02)"_s}));
    QVERIFY(!tip.hasImage);
    QVERIFY(HideToolTip());

    // A name with a control character in it is named printable there too, and in
    // the line under the list that says the selected row's mark.
    const QModelIndex twinC = list(u"Twin\x1b[2J\nC"_s, {10, 1, 1, 2}).siblingAtColumn(DeviceGridModel::LocationColumn);
    QVERIFY(list(u"TwinD"_s, {10, 1, 1, 2}).isValid());
    const QModelIndex twinD = twinC.sibling(twinC.row() + 1, DeviceGridModel::LocationColumn);
    tip = hover(twinD);
    QVERIFY(tip.shown);
    QCOMPARE(tip.rendered.section(u'\n', 1, 1), u"Address also used by Twin\\x1b[2J\\x0aC (02:52:00:00:00:03)"_s);
    QVERIFY(HideToolTip());
    m_form->selectRow(m_form->gridRow(twinD.row()));
    const QStringList notices = [&] {
        QStringList texts;
        // The strip may cut its line; its accessible name has the whole of it.
        for (const QLabel *label : m_form->findChildren<QLabel *>())
            texts << label->text() << label->accessibleName();
        return texts;
    }();
    QVERIFY2(std::any_of(notices.begin(), notices.end(),
                         [](const QString &text) { return text.contains(u"Twin\\x1b[2J\\x0aC"_s); }),
             qPrintable(notices.join(u" | "_s)));
    QVERIFY(std::none_of(notices.begin(), notices.end(), [](const QString &text) { return text.contains(u'\x1b'); }));

    // An address too long for the cell beside its icon is shown whole on the
    // tooltip's first line.
    const QModelIndex longest = list(u"Long"_s, shared, 65535).siblingAtColumn(DeviceGridModel::LocationColumn);
    tip = hover(longest);
    QCOMPARE(tip.rendered.section(u'\n', 0, 0), u"10.1.1.1:65535"_s);
    const QModelIndex widest =
        list(u"Wide"_s, {255, 255, 255, 255}, 65535).siblingAtColumn(DeviceGridModel::LocationColumn);
    tip = hover(widest);
    QCOMPARE(tip.rendered.section(u'\n', 0, 0), u"255.255.255.255:65535"_s);
}

void TestDeviceText::longestTextsShowWhole_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("marked");
    // The widest text of its column here: the column is no wider than it needs.
    QTest::addColumn<bool>("widest");

    const int name = DeviceGridModel::NameColumn;
    const int address = DeviceGridModel::LocationColumn;
    const int mac = DeviceGridModel::MacColumn;
    // D is the widest hex digit here though A to D all round to the same advance.
    QTest::newRow("MAC of D") << mac << u"DD:DD:DD:DD:DD:DD"_s << false << true;
    QTest::newRow("MAC of C") << mac << u"CC:CC:CC:CC:CC:CC"_s << false << false;
    QTest::newRow("MAC mixed") << mac << u"0C:DB:CD:BD:0D:BC"_s << false << false;
    QTest::newRow("longest address, marked") << address << u"255.255.255.255:65535"_s << true << true;
    QTest::newRow("longest address, no mark") << address << u"255.255.255.254:65535"_s << false << true;
    QTest::newRow("21-character name") << name << u"Server Room Rack B-12"_s << false << false;
    QTest::newRow("21-character name, another") << name << u"Warehouse North Dock2"_s << false << false;
}

void TestDeviceText::longestTextsShowWhole()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, marked);
    QFETCH(bool, widest);

    // This computer on one network that reaches the unmarked address, whatever the
    // machine this runs on: the marked one is out of it, and shared as well.
    auto *model = qobject_cast<DeviceGridModel *>(grid()->model());
    QVERIFY(model);
    model->setLocalNetworks(LocalNetworks({{0xFFFFFF01u, 0xFFFFFF00u, false}}));
    const auto device = [&](const QString &name, const QString &location, quint8 serial) {
        const QStringList parts = location.split(u':');
        const QStringList octets = parts.first().split(u'.');
        return announcement(name,
                            {quint8(octets[0].toUInt()), quint8(octets[1].toUInt()), quint8(octets[2].toUInt()),
                             quint8(octets[3].toUInt())},
                            quint16(parts.last().toUInt()), serial);
    };
    QByteArray datagram;
    if (column == DeviceGridModel::NameColumn)
        datagram = device(text, u"192.0.2.30:80"_s, 1);
    else if (column == DeviceGridModel::LocationColumn)
        datagram = device(u"Device"_s, text, 1);
    else
        datagram = BuildAnnouncement({u"Device"_s, {192, 0, 2, 30}, 80, MacFromText(text)});
    m_form->UDPUDPRead(datagram);
    if (marked)
        m_form->UDPUDPRead(device(u"Twin"_s, text, 2));
    QTRY_VERIFY(grid()->model()->rowCount() >= 1);
    m_form->selectRow(TForm1::gridRow(0));
    const QModelIndex cell = grid()->model()->index(0, column);
    QCOMPARE(cell.data().toString(), text);
    QCOMPARE(cell.data(Qt::DecorationRole).isValid(), marked);

    // The cell's words as painted, and where pixmaps went.
    const auto painted = [&] {
        TextRecorder recorder(grid()->viewport()->size());
        grid()->viewport()->render(&recorder, QPoint(), QRegion(grid()->visualRect(cell)));
        return std::pair{recorder.texts().join(u' '), recorder.pixmapRects()};
    };
    const auto [shown, pixmaps] = painted();
    QCOMPARE(shown, text);
    // A mark sits in the cell's top right corner, not beside the text. (The cell is
    // painted with its top left corner at 0,0.)
    if (marked) {
        const int size = DeviceTableView::CornerMarkSize;
        const QRectF corner(grid()->visualRect(cell).width() - size, 0, size, size);
        QCOMPARE(pixmaps, QList<QRectF>{corner});
    } else {
        QVERIFY(pixmaps.isEmpty());
    }

    // No column is narrower than designed but where another's texts need the room,
    // the MAC column never; and one wider than designed is just wide enough: a pixel
    // less and its widest text is cut.
    QHeaderView *header = grid()->horizontalHeader();
    const int designed[] = {179, 113, 123};
    const int width = header->sectionSize(column);
    QCOMPARE(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2), 415);
    if (column == DeviceGridModel::NameColumn) {
        QCOMPARE(width,
                 415 - std::max(designed[1], header->sectionSize(1)) - std::max(designed[2], header->sectionSize(2)));
        return;
    }
    QCOMPARE(width, std::max(designed[column], width));
    if (width == designed[column] || !widest)
        return;
    header->resizeSection(column, width - 1);
    QCOMPARE_NE(painted().first, text);
}

QTEST_MAIN(TestDeviceText)
#include "tst_devicetext.moc"
