/*
 * Checks the fixed application title, version and build strings, then runs a table of version
 * numbers through FormatVersionString and FormatBuildString and compares the text each one
 * returns.
 */
#include "model/AppInfo.h"

#include <QTest>

class TstAppInfo : public QObject {
    Q_OBJECT
private slots:
    void titlesAndVersions()
    {
        QCOMPARE(GetApplicationTitle(), QStringLiteral("Strativore V8"));
        QCOMPARE(GetVersionString(), QStringLiteral("v8.00"));
        QCOMPARE(GetBuildString(), QStringLiteral("40"));
    }

    void versionFormats_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("release");
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("buildText");
        // The rows show the shape expected: minor and release are joined after the dot (8.1.2
        // gives v8.12, 10.12.3 gives v10.123), and a build below 10 is padded to two digits (5
        // gives 05, 0 gives 00).
        QTest::newRow("8.0.0.40") << 8 << 0 << 0 << 40 << "v8.00" << "40";
        QTest::newRow("8.1.2.5") << 8 << 1 << 2 << 5 << "v8.12" << "05";
        QTest::newRow("10.12.3.123") << 10 << 12 << 3 << 123 << "v10.123" << "123";
        QTest::newRow("build 0") << 1 << 0 << 0 << 0 << "v1.00" << "00";
    }
    void versionFormats()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, release);
        QFETCH(int, build);
        QFETCH(QString, version);
        QFETCH(QString, buildText);
        QCOMPARE(FormatVersionString(major, minor, release), version);
        QCOMPARE(FormatBuildString(build), buildText);
    }
};

QTEST_MAIN(TstAppInfo)
#include "tst_appinfo.moc"
