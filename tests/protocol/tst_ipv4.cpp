// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "protocol/ipv4.h"

#include <QTest>

using namespace Ranvo;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Ranvo::OctetForm)

class TestIpv4 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void readStopsAfterFourthOctet();
    void packing();
};

void TestIpv4::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OctetForm>("form");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("expected"); // packed

    const auto row = [](const QByteArray &name, const QString &text, OctetForm form, bool valid, quint32 expected = 0) {
        QTest::newRow(name.constData()) << text << form << valid << expected;
    };
    for (const auto &[formName, form] :
         {std::pair{"plain", OctetForm::Plain}, std::pair{"padded", OctetForm::ZeroPadded},
          std::pair{"capped", OctetForm::Capped}}) {
        const QByteArray f(formName);
        row(f + " ordinary", u"192.168.1.20"_s, form, true, 0xC0A80114);
        row(f + " zeros", u"0.0.0.0"_s, form, true, 0);
        row(f + " highest", u"255.255.255.255"_s, form, true, 0xFFFFFFFF);
        row(f + " three parts", u"10.1.2"_s, form, false);
        row(f + " five parts", u"10.1.2.3.4"_s, form, false);
        row(f + " empty part", u"10..2.3"_s, form, false);
        row(f + " trailing dot", u"10.1.2.3."_s, form, false);
        row(f + " four digits", u"10.1.2.0003"_s, form, false);
        row(f + " sign", u"+10.1.2.3"_s, form, false);
        row(f + " blank", u" 10.1.2.3"_s, form, false);
        row(f + " hex", u"0x0a.1.2.3"_s, form, false);
        row(f + " empty", QString(), form, false);
        row(f + " arabic-indic digit", u"10.1.2.\u0663"_s, form, false);
    }
    row("plain leading zero", u"10.01.2.3"_s, OctetForm::Plain, false);
    row("padded leading zero", u"10.01.2.003"_s, OctetForm::ZeroPadded, true, 0x0A010203);
    row("capped leading zero", u"10.01.2.003"_s, OctetForm::Capped, true, 0x0A010203);
    row("plain over 255", u"10.1.2.256"_s, OctetForm::Plain, false);
    row("padded over 255", u"10.1.2.256"_s, OctetForm::ZeroPadded, false);
    row("capped over 255", u"999.1.2.256"_s, OctetForm::Capped, true, 0xFF0102FF);
}

void TestIpv4::parse()
{
    QFETCH(QString, text);
    QFETCH(OctetForm, form);
    QFETCH(bool, valid);
    QFETCH(quint32, expected);

    const std::optional<Ipv4Octets> address = ParseIpv4(text, form);
    QCOMPARE(address.has_value(), valid);
    if (valid)
        QCOMPARE(PackedAddress(*address), expected);
}

void TestIpv4::readStopsAfterFourthOctet()
{
    const QString location = u"192.0.2.7:80"_s;
    qsizetype position = 0;
    const std::optional<Ipv4Octets> address = ReadIpv4(location, position, OctetForm::ZeroPadded);
    QVERIFY(address);
    QCOMPARE(*address, (Ipv4Octets{192, 0, 2, 7}));
    QCOMPARE(position, qsizetype(9)); // at the colon
}

void TestIpv4::packing()
{
    const Ipv4Octets address{192, 0, 2, 7};
    QCOMPARE(PackedAddress(address), 0xC0000207u);
    QCOMPARE(UnpackedAddress(0xC0000207u), address);
}

QTEST_APPLESS_MAIN(TestIpv4)

#include "tst_ipv4.moc"
