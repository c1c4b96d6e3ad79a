// Report-to-device conversions and text alignment flags.
#include "report/SuperPrint.h"

#include <QtTest>

using namespace report;

class TestUnits : public QObject {
    Q_OBJECT
private slots:
    void conversions_data();
    void conversions();
    void roundingHalvesToEven_data();
    void roundingHalvesToEven();
    void fontHeight_data();
    void fontHeight();
    void alignFlags_data();
    void alignFlags();
    void invalidAlignKeepsFlags();
};

// One static engine serves all rows; each call resets dpi, offsets, margins, zoom and font
// percentage, so no row inherits another's settings.
static TSuperPrint& engine(int dpi, double zoom, int percent)
{
    static TSuperPrint e;
    e.LogPixelsX = e.LogPixelsY = dpi;
    e.PhysicalOffsetX = e.PhysicalOffsetY = 0;
    e.LeftMargin = e.TopMargin = 0;
    e.Zoom = zoom;
    e.FontPercent = [percent] { return percent; };
    return e;
}

void TestUnits::conversions_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("offset");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("expected");
    // R(236.22 - 100): x = 0 lies LeftMargin mm from the paper edge on the printer.
    QTest::newRow("x margin 10, 600 dpi, offset 100") << "X" << 0 << 10 << 600 << 100 << 1.0 << 136;
    QTest::newRow("y margin 10, 600 dpi, offset 100") << "Y" << 0 << 10 << 600 << 100 << 1.0 << 136;
    // (1800 / 10 + 10) mm × 96 / 25.4 = 718.11, rounded to 718.
    QTest::newRow("x in PDF, 96 ppi") << "X" << 1800 << 10 << 96 << 0 << 1.0 << 718;
    // (−20 + 10) mm × 600 / 25.4 − 100 = −336.22, rounded to −336.
    QTest::newRow("x left of the margin") << "X" << -200 << 10 << 600 << 100 << 1.0 << -336;
    // 0.1 mm × 96 / 25.4 = 0.378; doubled to 0.756 it rounds to 1, whereas rounding first would
    // give 0.
    QTest::newRow("x zoom 2 before rounding") << "X" << 1 << 0 << 96 << 0 << 2.0 << 1;
    QTest::newRow("w 4 at 96 zoom 2 (not 2*R(1.51))") << "W" << 4 << 0 << 96 << 0 << 2.0 << 3;
    QTest::newRow("h 100 at 600") << "H" << 100 << 0 << 600 << 0 << 1.0 << 236;
    // Pen widths never drop below 1, even for 0 or for values that would round to 0.
    QTest::newRow("pen 1 at 96 is at least 1") << "P" << 1 << 0 << 96 << 0 << 1.0 << 1;
    QTest::newRow("pen 0 at 600 is at least 1") << "P" << 0 << 0 << 600 << 0 << 1.0 << 1;
    QTest::newRow("pen 10 at 600") << "P" << 10 << 0 << 600 << 0 << 1.0 << 24;
    // Font heights truncate instead of rounding: 3.9 mm × 600 / 25.4 = 92.13 gives 92.
    QTest::newRow("font 39 at 600") << "F" << 39 << 0 << 600 << 0 << 1.0 << 92;
    QTest::newRow("font truncates 92.9 down") << "F" << 40 << 0 << 590 << 0 << 1.0 << 92;
    QTest::newRow("font exact integer") << "F" << 254 << 0 << 100 << 0 << 1.0 << 100;
    QTest::newRow("font negative truncates toward zero") << "F" << -39 << 0 << 600 << 0 << 1.0 << -92;
    // 3.9 × 96 / 25.4 × 2 = 29.48, truncated to 29.
    QTest::newRow("font zoom 2 before truncation") << "F" << 39 << 0 << 96 << 0 << 2.0 << 29;
}

void TestUnits::conversions()
{
    QFETCH(QString, op);
    QFETCH(int, value);
    QFETCH(int, margin);
    QFETCH(int, dpi);
    QFETCH(int, offset);
    QFETCH(double, zoom);
    QFETCH(int, expected);
    TSuperPrint& e = engine(dpi, zoom, 100);
    e.LeftMargin = e.TopMargin = std::uint16_t(margin);
    e.PhysicalOffsetX = e.PhysicalOffsetY = offset;
    int got = 0;
    // The op letter picks the conversion; each op reads only the axis settings it needs.
    if (op == "X") got = e.ToDeviceX(value);
    else if (op == "Y") got = e.ToDeviceY(value);
    else if (op == "W") got = e.ToDeviceW(value);
    else if (op == "H") got = e.ToDeviceH(value);
    else if (op == "P") got = e.ToPenWidth(value);
    else if (op == "F") got = e.ToFontHeight(value);
    QCOMPARE(got, expected);
}

void TestUnits::roundingHalvesToEven_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("expected");
    // 1 x 254 / 254 = 1 exactly, so the zoom sets the tie.
    QTest::newRow("2.5 -> 2") << 1 << 2.5 << 2;
    QTest::newRow("3.5 -> 4") << 1 << 3.5 << 4;
    QTest::newRow("0.5 -> 0") << 1 << 0.5 << 0;
    QTest::newRow("-2.5 -> -2") << -1 << 2.5 << -2;
}

void TestUnits::roundingHalvesToEven()
{
    QFETCH(int, w);
    QFETCH(double, zoom);
    QFETCH(int, expected);
    TSuperPrint& e = engine(254, zoom, 100);
    // Width and height must round the same way.
    QCOMPARE(e.ToDeviceW(w), expected);
    QCOMPARE(e.ToDeviceH(w), expected);
}

void TestUnits::fontHeight_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("deviceHeight");
    QTest::addColumn<int>("pixelSize");
    // At 80 % the height is scaled before truncation: 92.13 × 0.8 = 73.70 gives 73.
    QTest::newRow("100 %: T(92.13), -R(76.36)") << 100 << 92 << 76;
    QTest::newRow("80 %: T(73.70), -R(60.59)") << 80 << 73 << 61;
    // A percentage of 0 would give a size the font engine ignores.
    QTest::newRow("0 % clamps to 1 pixel") << 0 << 0 << 1;
}

void TestUnits::fontHeight()
{
    QFETCH(int, percent);
    QFETCH(int, deviceHeight);
    QFETCH(int, pixelSize);
    TSuperPrint& e = engine(600, 1.0, percent);
    QCOMPARE(e.ToFontHeight(39), deviceHeight);
    QCOMPARE(fontPixelSize(e.ToFontHeight(39)), pixelSize);
    // Setting the converted height on the font must give the same pixel size that fontPixelSize
    // computes.
    e.SetFontHeight(e.ToFontHeight(39));
    QCOMPARE(e.Font().pixelSize(), pixelSize);
}

void TestUnits::alignFlags_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("flags");
    // h 0 is left, 1 right, 2 centre; v 0 is top, 1 bottom, and 2 is treated as top. Right adds 2,
    // centre 6 and bottom 8.
    QTest::newRow("left top") << 0 << 0 << 0;
    QTest::newRow("left bottom") << 0 << 1 << 8;
    QTest::newRow("centre top") << 2 << 0 << 6;
    QTest::newRow("centre bottom") << 2 << 1 << 14;
    QTest::newRow("right top") << 1 << 0 << 2;
    QTest::newRow("right bottom") << 1 << 1 << 10;
    QTest::newRow("centre, vertical centre is top") << 2 << 2 << 6;
    QTest::newRow("left, vertical centre is top") << 0 << 2 << 0;
}

void TestUnits::alignFlags()
{
    QFETCH(int, h);
    QFETCH(int, v);
    QFETCH(int, flags);
    TSuperPrint e;
    // Set to right and bottom first, so each row proves the new call replaces the flags rather
    // than adding to them.
    e.SetTextAlign(1, 1);
    e.SetTextAlign(h, v);
    QCOMPARE(e.TextAlignFlags(), flags);
}

void TestUnits::invalidAlignKeepsFlags()
{
    TSuperPrint e;
    e.SetTextAlign(2, 1);
    // Each pair has one value out of range; the whole call is ignored, even its valid half, and
    // the flags stay 14 (centre bottom).
    for (auto [h, v] : {std::pair{3, 0}, {0, 3}, {-1, 0}, {1, 7}}) {
        e.SetTextAlign(h, v);
        QCOMPARE(e.TextAlignFlags(), 14);
    }
}

QTEST_MAIN(TestUnits)
#include "tst_units.moc"
