// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/addressusetable.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTest>

namespace {

using Use = AddressUseTable::Use;

bool sameUse(const Use &a, const Use &b)
{
    return a.rows == b.rows && a.rowXor == b.rowXor;
}

QString useText(const Use &use)
{
    return QString::number(use.rows) + u'/' + QString::number(use.rowXor);
}

} // namespace

class TestAddressUseTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsRowsAndTheirNumbers();
    void removingWhatNoRowGivesChangesNothing();
    void agreesWithAHashUnderChurn_data();
    void agreesWithAHashUnderChurn();
};

void TestAddressUseTable::countsRowsAndTheirNumbers()
{
    AddressUseTable table;
    QVERIFY(sameUse(table.value(0x0A000001), {}));
    QVERIFY(sameUse(table.add(0x0A000001, 4), {1, 4}));
    QVERIFY(sameUse(table.add(0x0A000001, 9), {2, 4 ^ 9}));
    QVERIFY(sameUse(table.add(0x0A000002, 5), {1, 5}));
    QCOMPARE(table.size(), 2);
    // With one row left, its number is what remains.
    QVERIFY(sameUse(table.remove(0x0A000001, 4), {1, 9}));
    QVERIFY(sameUse(table.remove(0x0A000001, 9), {}));
    QVERIFY(sameUse(table.value(0x0A000001), {}));
    QVERIFY(sameUse(table.value(0x0A000002), {1, 5}));
    QCOMPARE(table.size(), 1);
}

void TestAddressUseTable::removingWhatNoRowGivesChangesNothing()
{
    AddressUseTable table;
    QVERIFY(sameUse(table.remove(0x0A000001, 1), {}));
    table.add(0x0A000002, 3);
    QVERIFY(sameUse(table.remove(0x0A000001, 3), {}));
    QCOMPARE(table.size(), 1);
    QVERIFY(sameUse(table.value(0x0A000002), {1, 3}));
}

// Addresses come and go in every order, so that runs of neighbouring slots form,
// wrap round the end of the table and lose entries in their middle: every address
// must still be found with its rows, as a QHash keeps them. Neighbouring addresses
// share stretches of slots; addresses far apart do not.
void TestAddressUseTable::agreesWithAHashUnderChurn_data()
{
    QTest::addColumn<int>("addresses");
    QTest::addColumn<quint32>("spacing");
    QTest::addColumn<int>("steps");
    QTest::addColumn<quint32>("seed");

    QTest::newRow("a few neighbours, a small table") << 12 << 1u << 4000 << 1u;
    QTest::newRow("neighbours, growing past several sizes") << 300 << 1u << 20000 << 2u;
    QTest::newRow("a thousand neighbours") << 1000 << 1u << 10000 << 3u;
    QTest::newRow("a few far apart") << 12 << 0x01000193u << 4000 << 4u;
    QTest::newRow("far apart, growing past several sizes") << 300 << 0x01000193u << 20000 << 5u;
    QTest::newRow("every third, groups half full") << 300 << 3u << 20000 << 6u;
}

void TestAddressUseTable::agreesWithAHashUnderChurn()
{
    QFETCH(int, addresses);
    QFETCH(quint32, spacing);
    QFETCH(int, steps);
    QFETCH(quint32, seed);
    const auto addressNumber = [&](int number) { return 0xC0000200u + spacing * quint32(number); };

    QRandomGenerator random(seed);
    AddressUseTable table;
    QHash<quint32, Use> expected;
    QHash<quint32, QList<int>> rowsOf;
    const auto check = [&](quint32 address) {
        const Use got = table.value(address);
        const Use want = expected.value(address);
        if (!sameUse(got, want)) {
            qWarning("address %08x: %s, expected %s", address, qPrintable(useText(got)), qPrintable(useText(want)));
            return false;
        }
        return true;
    };

    for (int step = 0; step < steps; ++step) {
        const quint32 address = addressNumber(int(random.bounded(addresses)));
        QList<int> &rows = rowsOf[address];
        // Adding wins a little more often early on, removing later, so the table
        // both fills and empties.
        const bool add = rows.isEmpty() || random.bounded(steps) > step / 2 + steps / 4;
        if (add) {
            const int row = int(random.bounded(100000));
            rows.append(row);
            Use &use = expected[address];
            ++use.rows;
            use.rowXor ^= row;
            QVERIFY(sameUse(table.add(address, row), use));
        } else {
            const int row = rows.takeAt(random.bounded(rows.size()));
            Use use = expected.value(address);
            --use.rows;
            use.rowXor ^= row;
            if (use.rows == 0) {
                expected.remove(address);
                use = {};
            } else {
                expected[address] = use;
            }
            QVERIFY(sameUse(table.remove(address, row), use));
            // A removal moves other entries: look at every address after each one.
            for (int other = 0; other < addresses; ++other)
                QVERIFY(check(addressNumber(other)));
        }
        QCOMPARE(table.size(), expected.size());
    }
    for (int other = 0; other < addresses; ++other)
        QVERIFY(check(addressNumber(other)));
}

QTEST_APPLESS_MAIN(TestAddressUseTable)
#include "tst_addressusetable.moc"
