// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/tform1.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Ranvo;

// Launch Browser through the desktop's real mechanism, with a stand-in browser: an
// xdg-open early on PATH that records what it was asked to open. Runs on a real
// (virtual) X display, since only a desktop platform can open URLs.
class TestBrowserLaunch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensDeviceWebPage();
};

void TestBrowserLaunch::opensDeviceWebPage()
{
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString record = bin.filePath(u"opened"_s);
    QFile launcher(bin.filePath(u"xdg-open"_s));
    QVERIFY(launcher.open(QIODevice::WriteOnly));
    launcher.write("#!/bin/sh\nprintf '%s|' \"$@\" >> '" + record.toUtf8() + "'\n");
    launcher.close();
    QVERIFY(launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QByteArray(bin.path().toUtf8() + ':' + qgetenv("PATH")));

    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QByteArray announcement(AnnouncementSize, '\0');
    announcement.replace(22, 6,
                         QByteArray::fromHex("c0000207"
                                             "901f"));
    form.UDPUDPRead(announcement);

    QTest::mouseClick(form.findChild<QPushButton *>(u"Button6"_s), Qt::LeftButton);

    QFile opened(record);
    QTRY_VERIFY(opened.exists() && opened.size() > 0);
    QVERIFY(opened.open(QIODevice::ReadOnly));
    QCOMPARE(opened.readAll(), QByteArray("http://192.0.2.7:8080|"));
}

QTEST_MAIN(TestBrowserLaunch)
#include "tst_browserlaunch.moc"
