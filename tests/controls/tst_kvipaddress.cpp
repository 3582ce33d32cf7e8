// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "controls/tkvipaddress.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLineEdit *field(const TkvIPAddress &control, int number)
{
    return control.findChild<QLineEdit *>(QStringLiteral("field%1").arg(number));
}

QStringList fieldTexts(const TkvIPAddress &control)
{
    QStringList texts;
    for (int n = 1; n <= 4; ++n)
        texts << field(control, n)->text();
    return texts;
}

// One key click per character, so that each goes to whichever field has the focus
// by then (a single key-clicks event would send them all to one field).
void addTyped(QTestEventList &events, const char *keys)
{
    for (const char *key = keys; *key; ++key)
        events.addKeyClick(*key);
}

QTestEventList typed(const char *keys)
{
    QTestEventList events;
    addTyped(events, keys);
    return events;
}

// Records from inside the constructor, where nothing outside can connect yet.
struct CreationRecord
{
    bool hookRan = false;
    bool fieldsExisted = false;
    int changes = 0;
};

class CreationProbe : public TkvIPAddress
{
public:
    explicit CreationProbe(CreationRecord *record)
        : TkvIPAddress(nullptr, [record](TkvIPAddress &self) {
            record->hookRan = true;
            QObject::connect(&self, &TkvIPAddress::OnChange, &self, [record] { ++record->changes; });
            // A field changing while the control is being created must stay silent.
            QLineEdit *second = field(self, 2);
            record->fieldsExisted = second != nullptr;
            if (second)
                second->setText(QStringLiteral("9"));
        })
    {
    }

    using TkvIPAddress::changeNotification;
    using TkvIPAddress::isCreating;
};

// A window around the control, with a line edit before and after it, shown and active
// so that focus moves as it does for a user.
struct Window
{
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    TkvIPAddress *control = new TkvIPAddress(&window);
    QLineEdit *after = new QLineEdit(&window);

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(control);
        layout->addWidget(after);
        before->setObjectName(QStringLiteral("before"));
        after->setObjectName(QStringLiteral("after"));
    }

    bool showActive()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

} // namespace

class TestKvIPAddress : public QObject
{
    Q_OBJECT

private slots:
    void newControlCachesZero();
    void writingAFieldShowsTheWholeCache();
    void fieldNotificationStoresLowByte_data();
    void fieldNotificationStoresLowByte();
    void noChangeEventWhileCreating();
    void clearAddressKeepsTheCache();
    void namesForTestsAndAccessibility();
    void userKeys_data();
    void userKeys();
    void contextMenuPasteFillsAllFields();
    void overflowCorrectedWhenLeft();
    void tabLeavesTheControlAsAWhole_data();
    void tabLeavesTheControlAsAWhole();
    void enterAndExitOnlyAtTheControlsEdge();
};

void TestKvIPAddress::newControlCachesZero()
{
    TkvIPAddress control;
    QCOMPARE(control.size(), QSize(151, 25));
    const auto check = [&] {
        QCOMPARE(control.Field1(), quint8(0));
        QCOMPARE(control.Field2(), quint8(0));
        QCOMPARE(control.Field3(), quint8(0));
        QCOMPARE(control.Field4(), quint8(0));
        QCOMPARE(fieldTexts(control), QStringList({u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
        QCOMPARE(control.Value(), 0u);
        QVERIFY(!control.Blank());
    };
    check();
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    check();
}

void TestKvIPAddress::writingAFieldShowsTheWholeCache()
{
    TkvIPAddress control;
    QSignalSpy changes(&control, &TkvIPAddress::OnChange);
    QSignalSpy userChanges(&control, &TkvIPAddress::OnFieldChange);
    control.setField1(10);
    control.setField4(1);
    QCOMPARE(control.Value(), 0x0A000001u);
    QVERIFY(changes.count() > 0);

    control.setField3(7);
    QCOMPARE(fieldTexts(control), QStringList({u"10"_s, u"0"_s, u"7"_s, u"1"_s}));
    QCOMPARE(control.Field3(), quint8(7));
    QCOMPARE(control.property("Field3").value<quint8>(), quint8(7));
    QCOMPARE(control.Value(), 0x0A000701u);
    QCOMPARE(userChanges.count(), 0); // the program's writes are not the user's
}

void TestKvIPAddress::fieldNotificationStoresLowByte_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");
    QTest::addColumn<QList<int>>("octets");

    QTest::newRow("index 2, 300 keeps 44") << 2 << 300 << QList<int>{1, 2, 44, 4};
    QTest::newRow("index 0 is Field1") << 0 << 200 << QList<int>{200, 2, 3, 4};
    QTest::newRow("index 3, 0") << 3 << 0 << QList<int>{1, 2, 3, 0};
    QTest::newRow("index 5 stores nothing") << 5 << 9 << QList<int>{1, 2, 3, 4};
    QTest::newRow("index -1 stores nothing") << -1 << 9 << QList<int>{1, 2, 3, 4};
}

void TestKvIPAddress::fieldNotificationStoresLowByte()
{
    QFETCH(int, index);
    QFETCH(int, value);
    QFETCH(QList<int>, octets);

    TkvIPAddress control;
    control.setField1(1);
    control.setField2(2);
    control.setField3(3);
    control.setField4(4);
    QSignalSpy userChanges(&control, &TkvIPAddress::OnFieldChange);

    control.fieldChangedNotification(index, value);

    QCOMPARE(userChanges.count(), 1);
    QCOMPARE(userChanges.at(0).at(0).toInt(), index);
    QCOMPARE(userChanges.at(0).at(1).toInt(), value);
    QCOMPARE((QList<int>{control.Field1(), control.Field2(), control.Field3(), control.Field4()}), octets);
    // The fields are the user's: the notification only reports on them.
    QCOMPARE(fieldTexts(control), QStringList({u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
}

void TestKvIPAddress::noChangeEventWhileCreating()
{
    CreationRecord record;
    CreationProbe control(&record);

    QVERIFY(record.hookRan);
    QVERIFY(record.fieldsExisted);
    QVERIFY(!control.isCreating());
    // Five texts changed in the constructor (the hook's "9", then "0" into each field).
    QCOMPARE(fieldTexts(control), QStringList({u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
    QCOMPARE(record.changes, 0);

    control.changeNotification();
    QCOMPARE(record.changes, 1);
    field(control, 2)->setText(QStringLiteral("5"));
    QCOMPARE(record.changes, 2);
}

void TestKvIPAddress::clearAddressKeepsTheCache()
{
    TkvIPAddress control;
    control.setField1(10);
    control.setField2(20);
    QSignalSpy changes(&control, &TkvIPAddress::OnChange);

    control.ClearAddress();
    QVERIFY(changes.count() > 0);
    QVERIFY(control.Blank());
    QCOMPARE(control.Value(), 0u);
    QCOMPARE(fieldTexts(control), QStringList({QString(), QString(), QString(), QString()}));
    QCOMPARE(control.Field1(), quint8(10));
    QCOMPARE(control.Field2(), quint8(20));

    // Writing one field shows the whole cache again, the old octets included.
    control.setField4(4);
    QCOMPARE(fieldTexts(control), QStringList({u"10"_s, u"20"_s, u"0"_s, u"4"_s}));
    QVERIFY(!control.Blank());

    control.ClearAddress();
    field(control, 3)->setText(QStringLiteral("1"));
    QVERIFY(!control.Blank());
}

void TestKvIPAddress::namesForTestsAndAccessibility()
{
    TkvIPAddress control;
    QCOMPARE(control.accessibleName(), u"IP address"_s);
    QCOMPARE(control.focusPolicy(), Qt::StrongFocus);
    for (int n = 1; n <= 4; ++n) {
        QLineEdit *edit = field(control, n);
        QVERIFY(edit);
        QCOMPARE(edit->accessibleName(), QStringLiteral("Octet %1 of 4").arg(n));
        // The control is the tab stop, not its fields.
        QCOMPARE(edit->focusPolicy(), Qt::ClickFocus);
    }
}

void TestKvIPAddress::userKeys_data()
{
    QTest::addColumn<int>("startField");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<quint32>("value");

    const QString none;
    QTest::newRow("dots move on") << 1 << none << typed("10.0.0.7") << QStringList{u"10"_s, u"0"_s, u"0"_s, u"7"_s}
                                  << 0x0A000007u;
    QTest::newRow("third digit moves on")
        << 1 << none << typed("192168001001") << QStringList{u"192"_s, u"168"_s, u"001"_s, u"001"_s} << 0xC0A80101u;
    QTest::newRow("dot after a full field")
        << 1 << none << typed("192.168.1.1") << QStringList{u"192"_s, u"168"_s, u"1"_s, u"1"_s} << 0xC0A80101u;
    QTest::newRow("over 255 corrected") << 1 << none << typed("300")
                                        << QStringList{u"255"_s, QString(), QString(), QString()} << 0xFF000000u;
    QTest::newRow("last field corrected, no fourth digit")
        << 4 << none << typed("9991") << QStringList{QString(), QString(), QString(), u"255"_s} << 255u;
    QTest::newRow("letters ignored") << 1 << none << typed("1a2b")
                                     << QStringList{u"12"_s, QString(), QString(), QString()} << 0x0C000000u;
    {
        QTestEventList events = typed("1.2");
        events.addKeyClick(Qt::Key_Backspace);
        events.addKeyClick(Qt::Key_Backspace); // field 2 is empty now: back to field 1's end
        addTyped(events, "3");
        QTest::newRow("backspace in empty field")
            << 1 << none << events << QStringList{u"13"_s, QString(), QString(), QString()} << 0x0D000000u;
    }
    {
        QTestEventList events = typed("12");
        events.addKeyClick(Qt::Key_Right);
        addTyped(events, "5");
        events.addKeyClick(Qt::Key_Left);
        events.addKeyClick(Qt::Key_Left);
        addTyped(events, "3");
        QTest::newRow("left and right cross fields")
            << 1 << none << events << QStringList{u"123"_s, u"5"_s, QString(), QString()} << 0x7B050000u;
    }
    {
        QTestEventList events = typed("10");
        events.addKeyClick(Qt::Key_Period, Qt::KeypadModifier);
        addTyped(events, "20");
        QTest::newRow("keypad decimal") << 1 << none << events << QStringList{u"10"_s, u"20"_s, QString(), QString()}
                                        << 0x0A140000u;
    }
    {
        QTestEventList paste;
        paste.addKeyClick(Qt::Key_V, Qt::ControlModifier);
        QTest::newRow("paste address into field 3")
            << 3 << u" 10.1.2.3 "_s << paste << QStringList{u"10"_s, u"1"_s, u"2"_s, u"3"_s} << 0x0A010203u;
        QTest::newRow("paste one octet") << 2 << u"42"_s << paste
                                         << QStringList{QString(), u"42"_s, QString(), QString()} << 0x002A0000u;
        QTest::newRow("paste text refused")
            << 1 << u"10.1.2.x"_s << paste << QStringList{QString(), QString(), QString(), QString()} << 0u;
    }
}

void TestKvIPAddress::userKeys()
{
    QFETCH(int, startField);
    QFETCH(QString, clipboard);
    QFETCH(QTestEventList, events);
    QFETCH(QStringList, texts);
    QFETCH(quint32, value);

    Window w;
    QVERIFY(w.showActive());
    TkvIPAddress &control = *w.control;
    control.ClearAddress();
    if (!clipboard.isNull())
        QGuiApplication::clipboard()->setText(clipboard);
    QSignalSpy userChanges(&control, &TkvIPAddress::OnFieldChange);
    field(control, startField)->setFocus();

    for (QTestEvent *event : std::as_const(events))
        event->simulate(w.window.focusWidget());

    QCOMPARE(fieldTexts(control), texts);
    QCOMPARE(control.Value(), value);
    // After the user's edits the cache agrees with what the fields show.
    QCOMPARE(quint32(control.Field1() << 24 | control.Field2() << 16 | control.Field3() << 8 | control.Field4()),
             value);
    QCOMPARE(userChanges.isEmpty(), value == 0);
}

void TestKvIPAddress::contextMenuPasteFillsAllFields()
{
    Window w;
    QVERIFY(w.showActive());
    w.control->ClearAddress();
    QLineEdit *second = field(*w.control, 2);
    second->setFocus();
    QSignalSpy userChanges(w.control, &TkvIPAddress::OnFieldChange);
    QGuiApplication::clipboard()->setText(u"192.0.2.10"_s);

    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), second->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(second, &event);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QAction *paste = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text().contains(u"Paste"_s))
            paste = action;
    }
    QVERIFY(paste);
    paste->trigger();
    menu->close();

    QCOMPARE(fieldTexts(*w.control), QStringList({u"192"_s, u"0"_s, u"2"_s, u"10"_s}));
    QCOMPARE(w.control->Value(), 0xC000020Au);
    QCOMPARE(userChanges.count(), 4);
    QCOMPARE(w.control->Field4(), quint8(10));
}

void TestKvIPAddress::overflowCorrectedWhenLeft()
{
    Window w;
    QVERIFY(w.showActive());
    w.control->ClearAddress();
    QLineEdit *first = field(*w.control, 1);
    first->setFocus();
    first->insert(u"999"_s); // as a middle-click paste does: no key, so no completion

    QCOMPARE(first->text(), u"999"_s);
    QCOMPARE(w.control->Value(), 0xFF000000u);
    QCOMPARE(w.control->Field1(), quint8(255));
    w.after->setFocus();
    QCOMPARE(first->text(), u"255"_s);
}

void TestKvIPAddress::tabLeavesTheControlAsAWhole_data()
{
    QTest::addColumn<QTestEventList>("moves");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("next");

    // Each way the user gets about inside the control, then Tab or Shift+Tab.
    QTestEventList dots = typed("10.1.");
    QTestEventList digits = typed("192168001");
    QTestEventList arrows = typed("12");
    arrows.addKeyClick(Qt::Key_Right);
    arrows.addKeyClick(Qt::Key_Right);
    QTestEventList backspace = typed("1.2.3.");
    backspace.addKeyClick(Qt::Key_Backspace);
    const std::pair<const char *, QTestEventList> moves[] = {
        {"first field", {}},
        {"third field after dots", dots},
        {"fourth field after three digits each", digits},
        {"second field by the arrow keys", arrows},
        {"third field by Backspace", backspace},
    };
    for (const auto &[where, events] : moves) {
        QTest::addRow("Tab from the %s", where) << events << Qt::KeyboardModifiers() << u"after"_s;
        QTest::addRow("Shift+Tab from the %s", where)
            << events << Qt::KeyboardModifiers(Qt::ShiftModifier) << u"before"_s;
    }
}

void TestKvIPAddress::tabLeavesTheControlAsAWhole()
{
    QFETCH(QTestEventList, moves);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, next);

    Window w;
    QVERIFY(w.showActive());
    w.control->ClearAddress();
    w.before->setFocus();
    QTRY_VERIFY(w.before->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field(*w.control, 1));
    for (QTestEvent *event : std::as_const(moves))
        event->simulate(QApplication::focusWidget());
    QVERIFY(w.control->isAncestorOf(QApplication::focusWidget()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
    QCOMPARE(QApplication::focusWidget()->objectName(), next);
}

void TestKvIPAddress::enterAndExitOnlyAtTheControlsEdge()
{
    Window w;
    QVERIFY(w.showActive());
    w.before->setFocus();
    QTRY_VERIFY(w.before->hasFocus());
    QSignalSpy enters(w.control, &TkvIPAddress::OnEnter);
    QSignalSpy exits(w.control, &TkvIPAddress::OnExit);
    const auto tab = [&](Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        return QApplication::focusWidget();
    };
    const auto type = [](const char *keys) {
        for (const char *key = keys; *key; ++key)
            QTest::keyClick(QApplication::focusWidget(), *key);
        return QApplication::focusWidget();
    };

    QCOMPARE(tab(), field(*w.control, 1));
    QCOMPARE(enters.count(), 1);
    // Moving between the fields is not leaving the control.
    QCOMPARE(type("1.2.3."), field(*w.control, 4));
    QCOMPARE(enters.count(), 1);
    QCOMPARE(exits.count(), 0);

    QCOMPARE(tab(), w.after);
    QCOMPARE(exits.count(), 1);
    // Back in, at the first field, whichever way the control is entered.
    QCOMPARE(tab(Qt::ShiftModifier), field(*w.control, 1));
    QCOMPARE(enters.count(), 2);
    QCOMPARE(tab(Qt::ShiftModifier), w.before);
    QCOMPARE(exits.count(), 2);
    QCOMPARE(tab(), field(*w.control, 1));
    field(*w.control, 3)->setFocus();
    QCOMPARE(enters.count(), 3);
    QCOMPARE(exits.count(), 2);

    w.before->setFocus();
    QCOMPARE(exits.count(), 3);
}

QTEST_MAIN(TestKvIPAddress)
#include "tst_kvipaddress.moc"
