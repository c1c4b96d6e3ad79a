// The chart layer: axis mapping, labels, and drawing checked at known pixels (no golden images).
#include "platform/chart/Chart.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using namespace plat::chart;

namespace {

// Default logical page size for layout and rendering in most tests; render() turns it into a 500
// by 916 pixel image.
const QSizeF PageSize(500, 916);

// A chart whose X runs 0 to 10 by 1 and whose depth axis runs 0 to 2 by 0.1. Depth labels use a
// comma as the decimal mark. Both grids are off, so a pixel probe between drawn items reads the
// background rather than a grid line.
ChartModel baseModel()
{
    ChartModel m;
    m.xAxis.setMinMax(0, 10);
    m.xAxis.increment = 1;
    m.yAxis.setMinMax(0, 2);
    // Inverted depth puts 0 at the plot's top and 2 at its bottom, as mappingRoundTrip checks.
    m.yAxis.inverted = true;
    m.yAxis.increment = 0.1;
    // With the comma below, this format gives labels such as "0,0" and "0,05", the strings
    // depthLabelsUseUserFormat expects.
    m.yAxis.labelFormat = QStringLiteral("#,##0.0###");
    m.yAxis.decimalSeparator = u',';
    m.yAxis.grid = false;
    m.xAxis.grid = false;
    return m;
}

// The image is filled with magenta before painting. A probe that demands exact white (tolerance 0)
// therefore also proves that paint covered that pixel, since an untouched pixel stays magenta.
QImage render(const ChartModel& m, const QSize& size = PageSize.toSize(), RenderOptions o = {})
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    paint(p, QRectF(QPointF(0, 0), QSizeF(size)), m, o);
    return img;
}

// Compares red, green and blue separately and ignores alpha; tol 0 demands an exact match.
// Example: qRgb(30, 30, 30) is near black at the default 40 but not at 20.
bool near(QRgb a, QColor b, int tol = 40)
{
    return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol
        && std::abs(qBlue(a) - b.blue()) <= tol;
}

// Floors fractional geometry so x 123.7 probes column 123. std::floor rather than an int cast
// matters only below zero: it maps -0.5 to -1, not 0.
QRgb at(const QImage& img, double x, double y)
{
    return img.pixel(int(std::floor(x)), int(std::floor(y)));
}

// A points series whose labels are shown at the given offset in pixels. Tests use 6 for pipes and
// 27 for water levels, whose arrow spans that offset.
Series labelSeries(double offset = 8)
{
    Series s;
    s.style = SeriesStyle::Points;
    s.labels.visible = true;
    s.labels.offset = offset;
    return s;
}

// The drawn segments of a line or stairs series, in pixels.
QVector<QLineF> segments(const ChartGeometry& g, const Series& s)
{
    // Rebuilds a series' path from its points through the geometry. A line joins consecutive
    // points directly. A stair goes vertically at the first point's x to the next depth, then
    // horizontally to the next point: (2, 0) to (6, 1) gives a vertical at x 2 from depth 0 to 1,
    // then a horizontal at depth 1 to x 6.
    QVector<QLineF> out;
    for (int i = 1; i < s.points.size(); ++i) {
        const QPointF a(g.xToPixel(s.points[i - 1].x), g.yToPixel(s.points[i - 1].y));
        const QPointF b(g.xToPixel(s.points[i].x), g.yToPixel(s.points[i].y));
        if (s.style == SeriesStyle::Stairs) {
            out.append(QLineF(a, QPointF(a.x(), b.y())));
            out.append(QLineF(QPointF(a.x(), b.y()), b));
        } else {
            out.append(QLineF(a, b));
        }
    }
    return out;
}

// Returns true at the first of 201 evenly spaced samples, both ends included, that falls in r. A
// zero-length segment samples one point 201 times.
bool hits(const QRectF& r, const QLineF& l)
{
    // Sampled along the segment: a crossing of a label is many pixels long.
    for (int k = 0; k <= 200; ++k)
        if (r.contains(l.pointAt(k / 200.0)))
            return true;
    return false;
}

// Containment with 1e-9 of slack on every side, so a label placed exactly on the plot frame still
// counts as inside despite floating-point rounding.
bool inside(const QRectF& inner, const QRectF& outer)
{
    return inner.left() >= outer.left() - 1e-9 && inner.right() <= outer.right() + 1e-9
        && inner.top() >= outer.top() - 1e-9 && inner.bottom() <= outer.bottom() + 1e-9;
}

// Parses a displayed label back into its number. Spaces, used as thousand separators, are dropped
// and the comma decimal mark becomes a point: "1 000" gives 1000, "0,05" gives 0.05. text is a
// by-value copy, so the edits leave the caller's string alone.
double labelValue(QString text)
{
    return text.remove(u' ').replace(u',', u'.').toDouble();
}

} // namespace

// Qt Test case class. Each slot is a test, and a slot ending in _data supplies rows to the slot of
// the same name, read back with QFETCH. Layout is checked through layoutChart, text through
// axisLabels, axisTextBoxes and pointLabelRects, and drawing through pixels of render().
class TestChart : public QObject {
    Q_OBJECT
private slots:
    void mappingRoundTrip_data();
    void mappingRoundTrip();
    void logAxisClampsNonPositive();
    void lowerBoundAtOrAboveMaximumStillDraws();
    void valuesOfAnySizeStayDrawable_data();
    void valuesOfAnySizeStayDrawable();
    void depthLabelsUseUserFormat();
    void overlappingLabelsThinned();
    void logLabelsAtDecades();
    void labelsGroupOnlyWithSpaces_data();
    void labelsGroupOnlyWithSpaces();
    void axisTitlesClearOfLabels_data();
    void axisTitlesClearOfLabels();
    void bandsAboveAndBelowALimit();
    void lineBreaksAtNullPoints();
    void stairsKeepRawPoints();
    void circleSizedOnDepthScale();
    void labelledPointsAndWaterArrow();
    void scaledRenderFollowsLogicalSize();
    void pointLabelsStayInsideThePlot_data();
    void pointLabelsStayInsideThePlot();
    void refusalLabelClearOfTheCurve_data();
    void refusalLabelClearOfTheCurve();
    void axisLabelsACharacterApart_data();
    void axisLabelsACharacterApart();
    void refusalLabelClearOfOtherLabelsAndPipes();
    void labelsOfPointsOffTheChart();
    void labelsAndCirclesBesideTheRangeStayInThePlot_data();
    void labelsAndCirclesBesideTheRangeStayInThePlot();
    void neighbouringLabelsKeepApart();
    void layoutFollowsEachOfItsInputs();
    void pdfPageSmoke();
};

// Covers linear and log X axes, each plain and inverted. The last row uses bounds and a value off
// the powers of ten, to check log mapping between decades.
void TestChart::mappingRoundTrip_data()
{
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<double>("value");
    QTest::newRow("linear") << false << false << 0.0 << 10.0 << 2.5;
    QTest::newRow("linear inverted") << false << true << 0.0 << 10.0 << 2.5;
    QTest::newRow("log") << true << false << 1.0 << 1000.0 << 10.0;
    QTest::newRow("log inverted") << true << true << 1.0 << 1000.0 << 10.0;
    QTest::newRow("log inverted, between decades") << true << true << 0.1 << 100.0 << 3.7;
}

// Checks that the bounds land on the plot's edges, that pixelToX undoes xToPixel, and that log
// scaling and inversion hold. The depth axis of baseModel is checked alongside.
void TestChart::mappingRoundTrip()
{
    QFETCH(bool, log);
    QFETCH(bool, inverted);
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(double, value);
    ChartModel m = baseModel();
    m.xAxis.logarithmic = log;
    m.xAxis.inverted = inverted;
    m.xAxis.setMinMax(lo, hi);
    const ChartGeometry g = layoutChart(m, PageSize);
    // On an inverted axis the lower bound sits at the right edge and the upper bound at the left.
    const double left = inverted ? g.plot.right() : g.plot.left();
    const double right = inverted ? g.plot.left() : g.plot.right();
    // The lower bound must hit its edge exactly; the upper bound is allowed a 1e-9 pixel
    // tolerance.
    QCOMPARE(g.xToPixel(lo), left);
    QVERIFY(std::abs(g.xToPixel(hi) - right) < 1e-9);
    // Relative tolerance: for value 10 the round trip may be off by at most 1e-8.
    QVERIFY(std::abs(g.pixelToX(g.xToPixel(value)) - value) < 1e-9 * value);
    // Log: equal ratios give equal distances; inverted: larger values further left.
    if (log) {
        // d1 spans the decade above value and d2 the decade below. With value 10 on 1 to 1000
        // these are 10 to 100 and 1 to 10; with 3.7 on 0.1 to 100, the points 37 and 0.37 both lie
        // inside the range.
        const double d1 = g.xToPixel(value * 10) - g.xToPixel(value);
        const double d2 = g.xToPixel(value) - g.xToPixel(value / 10);
        QVERIFY(std::abs(d1 - d2) < 1e-6);
        // Inverted, a larger value has a smaller pixel x, so d1 comes out negative.
        QCOMPARE(d1 < 0, inverted);
    }
    // Depth axis runs downward.
    QCOMPARE(g.yToPixel(0), g.plot.top());
    // 2 is baseModel's depth maximum, so it must reach the plot's bottom edge.
    QVERIFY(std::abs(g.yToPixel(2) - g.plot.bottom()) < 1e-9);
    QVERIFY(std::abs(g.pixelToY(g.yToPixel(1.3)) - 1.3) < 1e-12);
}

void TestChart::logAxisClampsNonPositive()
{
    // A log axis cannot place zero. With bounds 0 to 100, the test expects the lower bound
    // replaced by LogAxisFloor and the maximum kept.
    ChartModel m = baseModel();
    m.xAxis.logarithmic = true;
    m.xAxis.setMinMax(0, 100);
    const ChartGeometry g = layoutChart(m, PageSize);
    QCOMPARE(g.xMin(), LogAxisFloor);
    QCOMPARE(g.xMax(), 100.0);
    for (double v : {0.0, -5.0})
        QCOMPARE(g.xToPixel(v), g.plot.left());   // held at the minimum, in sight
    // Above the floor, values keep their place; below the bound they fall outside.
    QVERIFY(g.xToPixel(0.001) < g.plot.left());
    // A series through zero still draws its visible part.
    Series s;
    s.penWidth = 3;
    s.addXY(0, 1);
    s.addXY(10, 1);
    m.series.push_back(s);
    // x 1 is above the floor, so the probe at (1, 1) shows that the segment starting at x 0 is
    // still drawn over its visible part.
    const QImage img = render(m);
    QVERIFY(near(at(img, g.xToPixel(1), g.yToPixel(1)), Qt::black));
    // On an inverted axis whose minimum is 1 a zero sits at the right edge, not a decade away.
    m.xAxis.inverted = true;
    // With a lower bound of 1 there is nothing to floor, so a zero must clamp to the bound's edge,
    // which is the right edge because the axis is inverted.
    m.xAxis.setMinMax(1, 100);
    const ChartGeometry inv = layoutChart(m, PageSize);
    QCOMPARE(inv.xToPixel(0), inv.plot.right());
}

void TestChart::lowerBoundAtOrAboveMaximumStillDraws()
{
    // Equal log bounds of 100 must widen to one decade, 100 to 1000. Equal linear bounds of 5 need
    // only some positive span on which 5 maps to a finite pixel.
    ChartModel m = baseModel();
    m.xAxis.logarithmic = true;
    m.xAxis.setMinMax(100, 100);
    ChartGeometry g = layoutChart(m, PageSize);
    QCOMPARE(g.xMin(), 100.0);
    QCOMPARE(g.xMax(), 1000.0);
    m.xAxis.logarithmic = false;
    m.xAxis.setMinMax(5, 5);
    g = layoutChart(m, PageSize);
    QVERIFY(g.xMax() > g.xMin());
    QVERIFY(std::isfinite(g.xToPixel(5)));
    const QImage img = render(m);
    // Pixel (2, 2) is in the margin. Exact white there, not render's magenta, shows that painting
    // completed on this degenerate axis.
    QVERIFY(near(img.pixel(2, 2), Qt::white, 0));
}

void TestChart::valuesOfAnySizeStayDrawable_data()
{
    // Bounds and points as a job file may give them: the chart draws within ranges it can
    // place on pixels and label, a point that is not a number is a gap.
    QTest::addColumn<bool>("log");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<double>("point");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    // Every row exists twice, with the name prefixed "linear " or "log ".
    for (const bool log : {false, true}) {
        const QString axis = log ? QStringLiteral("log ") : QStringLiteral("linear ");
        // Starts a named row with the log column filled; the returned QTestData& lets each call
        // append lo, hi and point.
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(axis + QLatin1String(name))) << log; };
        row("lower bound 1E308") << 1e308 << inf << 5.0;
        row("bounds -1E308, 1E308") << -1e308 << 1e308 << 5.0;
        row("upper bound infinite") << 1.0 << inf << 5.0;
        row("lower bound -infinite") << -inf << 10.0 << 5.0;
        row("bounds not numbers") << nan << nan << 5.0;
        // Upper bound is the smallest positive subnormal double, so the requested span is almost
        // nothing.
        row("range of the smallest double") << 0.0 << 4.9e-324 << 5.0;
        row("point 1E308") << 1.0 << 10.0 << 1e308;
        row("point -1E308") << 1.0 << 10.0 << -1e308;
        row("point infinite") << 1.0 << 10.0 << inf;
        row("point not a number") << 1.0 << 10.0 << nan;
    }
}

// The same bounds go to both axes. The odd value appears as a series point between two ordinary
// ones, as a circle's position and size, and as a labelled point, so every drawing path meets it.
void TestChart::valuesOfAnySizeStayDrawable()
{
    QFETCH(bool, log);
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(double, point);
    ChartModel m = baseModel();
    m.xAxis.logarithmic = log;
    // Minor ticks are switched on for both axes, so tick generation also runs on these bounds.
    m.xAxis.minorTickCount = log ? 8 : 1;
    m.xAxis.setMinMax(lo, hi);
    m.yAxis.minorTickCount = 3;
    m.yAxis.setMinMax(lo, hi);
    Series s;
    s.color = QColor(0, 0, 255);
    s.penWidth = 2;
    s.addXY(2, 0.5);
    s.addXY(point, point);
    s.addXY(3, 1.5);
    m.series.push_back(s);
    m.circles.append({point, 0.5, point});
    Series labels = labelSeries();
    labels.addXY(point, point, QStringLiteral("étiquette"));
    m.series.push_back(labels);

    const ChartGeometry g = layoutChart(m, PageSize);
    // Whatever was asked, the laid-out bounds must be finite, at most 1e13 in magnitude, and in
    // increasing order.
    for (const double v : {g.xMin(), g.xMax(), g.yMin(), g.yMax()})
        QVERIFY2(std::isfinite(v) && std::abs(v) <= 1e13, qPrintable(QString::number(v)));
    QVERIFY(g.xMax() > g.xMin() && g.yMax() > g.yMin());
    // When point is NaN neither value is checked, because the condition tests point rather than v.
    for (const double v : {2.0, point})
        if (!std::isnan(point))
            QVERIFY(std::isfinite(g.xToPixel(v)) && std::isfinite(g.yToPixel(v)));
    // Both axes must still yield at least one label.
    QVERIFY(!axisLabels(m, false, PageSize).isEmpty());
    QVERIFY(!axisLabels(m, true, PageSize).isEmpty());
    const QImage img = render(m);
    QVERIFY(near(at(img, 2, 2), Qt::white, 0));
    // The same model is also painted into a PDF held in memory. The painter is ended before the
    // buffer size is read, since the PDF is only written out when painting ends.
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QPdfWriter toMemory(&buffer);
    QPainter painter(&toMemory);
    paint(painter, QRectF(0, 0, 500, 916), m);
    painter.end();
    QVERIFY(buffer.size() > 0);
}

void TestChart::depthLabelsUseUserFormat()
{
    // Step 0.05 from 0 to 0.3 gives seven labels. The format keeps at least one decimal and at
    // most four, so 0 reads "0,0" and 0.05 reads "0,05".
    ChartModel m = baseModel();
    m.yAxis.setMinMax(0, 0.3);
    m.yAxis.increment = 0.05;
    QCOMPARE(axisLabels(m, true, PageSize),
             QStringList({"0,0", "0,05", "0,1", "0,15", "0,2", "0,25", "0,3"}));
    // Step 0.25 to 1.25 gives six labels; "1,0" keeps its one required decimal.
    m.yAxis.setMinMax(0, 1.25);
    m.yAxis.increment = 0.25;
    QCOMPARE(axisLabels(m, true, PageSize), QStringList({"0,0", "0,25", "0,5", "0,75", "1,0", "1,25"}));
}

void TestChart::overlappingLabelsThinned()
{
    ChartModel m = baseModel();
    m.yAxis.setMinMax(0, 20);   // a label every 0.1 m would be 200 labels
    const QStringList labels = axisLabels(m, true, PageSize);
    // A step of 0.1 over 0 to 20 would give 201 labels. Thinning must keep more than 5 and fewer
    // than 80.
    QVERIFY(labels.size() > 5);
    QVERIFY(labels.size() < 80);
    // Thinning must keep the label at the minimum.
    QCOMPARE(labels.first(), QStringLiteral("0,0"));
    // Kept labels stay evenly spaced on round values.
    const ChartGeometry g = layoutChart(m, PageSize);
    QVector<double> values;
    for (const QString& l : labels)
        values.append(QString(l).replace(u',', u'.').toDouble());
    // The first two kept labels fix the step, and every later pair must be exactly that far apart.
    const double step = values[1] - values[0];
    for (int i = 1; i < values.size(); ++i)
        QVERIFY(std::abs(values[i] - values[i - 1] - step) < 1e-9);
    QVERIFY(g.yToPixel(step) - g.yToPixel(0) >= 11);   // at least a text height apart
    // A tall chart keeps every label.
    QCOMPARE(axisLabels(m, true, QSizeF(500, 6000)).size(), 201);
}

void TestChart::logLabelsAtDecades()
{
    // One label per power of ten, both bounds included. The space separator turns 1000 into "1
    // 000", and the comma makes 0.1 read "0,1".
    ChartModel m = baseModel();
    m.xAxis.logarithmic = true;
    m.xAxis.inverted = true;
    m.xAxis.setMinMax(1, 1000);
    m.xAxis.decimalSeparator = u',';
    m.xAxis.thousandSeparator = u' ';
    QCOMPARE(axisLabels(m, false, PageSize), QStringList({"1", "10", "100", "1 000"}));
    m.xAxis.setMinMax(0.1, 10);
    QCOMPARE(axisLabels(m, false, PageSize), QStringList({"0,1", "1", "10"}));
}

void TestChart::labelsGroupOnlyWithSpaces_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("thousand");
    QTest::addColumn<QString>("tenth");
    // A French reader takes "1,000" for one: no grouping unless the locale groups with a space.
    QTest::newRow("C") << QLocale::c() << "1000" << "0.1";
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "1000" << "0.1";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "1000" << "0,1";
    const QLocale french(QLocale::French, QLocale::France);
    // The French separator is taken from the locale itself, so the expected string matches
    // whatever character that locale groups with.
    QTest::newRow("French") << french << "1" + french.groupSeparator() + "000" << "0,1";
}

void TestChart::labelsGroupOnlyWithSpaces()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, thousand);
    QFETCH(QString, tenth);
    // axisLabels runs while user is in scope. The X axis sets no separators of its own, so its
    // labels follow the row's locale.
    const testsupport::UserLocaleScope user(locale);
    ChartModel m = baseModel();
    m.xAxis.logarithmic = true;
    m.xAxis.setMinMax(0.1, 1000);
    m.xAxis.labelFormat = QStringLiteral("#,##0.###");
    QCOMPARE(axisLabels(m, false, PageSize), QStringList({tenth, "1", "10", "100", thousand}));
    // A null QChar clears the comma that baseModel set, so the depth axis also falls back to the
    // locale.
    m.yAxis.decimalSeparator = QChar();
    m.yAxis.setMinMax(0, 1500);
    // Step 500 over 0 to 1500 makes 1500 the last label.
    m.yAxis.increment = 500;
    // The depth axis's "#,##0.0###" the same way.
    QCOMPARE(axisLabels(m, true, PageSize).last(), QString(thousand).replace("000", "500") + tenth[1] + "0");
}

void TestChart::axisTitlesClearOfLabels_data()
{
    // The sizes range from a full page to a small window, and the depths change how many depth
    // labels there are and how wide they are.
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("depth");
    QTest::newRow("report page") << PageSize << 2.0;
    QTest::newRow("report page above the pipes") << QSizeF(500, 791) << 12.5;
    QTest::newRow("test view") << QSizeF(900, 620) << 1.25;
    QTest::newRow("small window") << QSizeF(420, 300) << 25.0;
}

// For each axis, the title box grown by 4 pixels on every side must touch no label box, and the
// unenlarged title must lie within the chart.
void TestChart::axisTitlesClearOfLabels()
{
    QFETCH(QSizeF, size);
    QFETCH(double, depth);
    ChartModel m = baseModel();
    m.xAxis.logarithmic = true;
    m.xAxis.inverted = true;
    m.xAxis.setMinMax(1, 1000);
    m.xAxis.title = QStringLiteral("Enfoncement (mm/coup)");
    m.yAxis.setMinMax(0, depth);
    m.yAxis.title = QStringLiteral("Profondeur (m)");
    for (bool vertical : {false, true}) {
        const AxisTextBoxes boxes = axisTextBoxes(m, vertical, size);
        QVERIFY(!boxes.title.isEmpty() && !boxes.labels.isEmpty());
        // Clear by a few pixels: the title's brackets reach into the room below its baseline.
        const QRectF title = boxes.title.adjusted(-4, -4, 4, 4);
        for (const QRectF& label : boxes.labels)
            QVERIFY2(!title.intersects(label), qPrintable(QString("%1 %2").arg(vertical).arg(label.top())));
        QVERIFY(QRectF(QPointF(0, 0), size).contains(boxes.title));
    }
}

void TestChart::bandsAboveAndBelowALimit()
{
    // Bands are given as depth ranges. Infinite ends reach past the axis, so red fills above 0.8
    // and blue below it.
    ChartModel m = baseModel();
    const double inf = std::numeric_limits<double>::infinity();
    m.bands.append({-inf, 0.8, QColor(255, 0, 0)});
    m.bands.append({0.8, inf, QColor(0, 0, 255)});
    // Probes sit 3 pixels from the frames and from the 0.8 limit, and demand exact colour; with
    // grids off, nothing else is drawn there.
    const QImage img = render(m);
    const ChartGeometry g = layoutChart(m, PageSize);
    const double cx = g.plot.center().x();
    QVERIFY(near(at(img, cx, g.plot.top() + 3), QColor(255, 0, 0), 0));
    QVERIFY(near(at(img, cx, g.yToPixel(0.8) - 3), QColor(255, 0, 0), 0));
    QVERIFY(near(at(img, cx, g.yToPixel(0.8) + 3), QColor(0, 0, 255), 0));
    QVERIFY(near(at(img, cx, g.plot.bottom() - 3), QColor(0, 0, 255), 0));
    // Nothing outside the plot.
    QVERIFY(near(at(img, cx, g.plot.bottom() + 4), Qt::white, 0));
}

void TestChart::lineBreaksAtNullPoints()
{
    // addNullXY breaks the line, so this series must draw two separate horizontals with no segment
    // between them.
    ChartModel m = baseModel();
    Series s;
    s.penWidth = 3;
    s.addNullXY();
    s.addXY(1, 0.5);
    s.addXY(9, 0.5);
    s.addNullXY();
    s.addXY(1, 1.5);
    s.addXY(9, 1.5);
    m.series.push_back(s);
    const QImage img = render(m);
    const ChartGeometry g = layoutChart(m, PageSize);
    // Both horizontals must be drawn at their middle, x 5.
    QVERIFY(near(at(img, g.xToPixel(5), g.yToPixel(0.5)), Qt::black));
    QVERIFY(near(at(img, g.xToPixel(5), g.yToPixel(1.5)), Qt::black));
    // The joining segment (9, 0.5)-(1, 1.5) would cross (5, 1.0).
    QVERIFY(near(at(img, g.xToPixel(5), g.yToPixel(1.0)), Qt::white, 0));
}

void TestChart::stairsKeepRawPoints()
{
    // Two points share x 6, so the last step is a purely vertical run.
    ChartModel m = baseModel();
    Series s;
    s.style = SeriesStyle::Stairs;
    s.color = QColor(0, 170, 0);
    s.penWidth = 3;
    s.addXY(2, 0.0);
    s.addXY(6, 1.0);
    s.addXY(6, 2.0);
    m.series.push_back(s);
    // The model must keep the three points as given, not add the stair's corner points.
    QCOMPARE(m.series[0].count(), 3);
    const QImage img = render(m);
    const ChartGeometry g = layoutChart(m, PageSize);
    const QColor green(0, 170, 0);
    QVERIFY(near(at(img, g.xToPixel(2), g.yToPixel(0.5)), green));   // vertical at the value
    QVERIFY(near(at(img, g.xToPixel(4), g.yToPixel(1.0)), green));   // horizontal at the next depth
    QVERIFY(near(at(img, g.xToPixel(6), g.yToPixel(1.5)), green));
    QVERIFY(near(at(img, g.xToPixel(4), g.yToPixel(0.5)), Qt::white, 0));   // no diagonal
}

void TestChart::circleSizedOnDepthScale()
{
    ChartModel m = baseModel();
    // A circle given at depth 0.5 with radius 0.25, filled silver.
    m.circles.append({5, 0.5, 0.25, QColor(0x80, 0x80, 0x80), 2, QColor(0xC0, 0xC0, 0xC0)});
    const QImage img = render(m);
    const ChartGeometry g = layoutChart(m, PageSize);
    // The radius is converted with the depth scale and must equal the pixel distance from depth
    // 0.5 to 0.75.
    const double rp = g.yLengthToPixels(0.25);
    QVERIFY(std::abs(rp - (g.yToPixel(0.75) - g.yToPixel(0.5))) < 1e-9);
    // The centre is expected at depth 0.75, one radius below the given depth: the circle's given y
    // is its top point.
    const double cx = g.xToPixel(5), cy = g.yToPixel(0.75);
    const QColor silver(0xC0, 0xC0, 0xC0);
    QVERIFY(near(at(img, cx, cy), silver, 2));
    // At 0.8 of the depth-scale radius along X the fill still shows, so the circle is round in
    // pixels even though X has its own scale.
    QVERIFY(near(at(img, cx + 0.8 * rp, cy), silver, 2));   // round in pixels, not in X units
    QVERIFY(near(at(img, cx, g.yToPixel(0.5) - 3), Qt::white, 0));   // hangs from its top
    // At 1.2 radii to the side the background shows, so the circle is not stretched along X.
    QVERIFY(near(at(img, cx + 1.2 * rp, cy), Qt::white, 0));
}

void TestChart::labelledPointsAndWaterArrow()
{
    ChartModel m = baseModel();
    // A bold refusal label with the default offset, and a water label 27 pixels up with an arrow
    // and a point triangle.
    Series refus;
    refus.style = SeriesStyle::Points;
    refus.labels.visible = true;
    refus.labels.bold = true;
    refus.addXY(5, 1.0, QStringLiteral("REFUS DE BATTAGE"));
    m.series.push_back(refus);
    Series water;
    water.style = SeriesStyle::Points;
    water.labels.visible = true;
    water.labels.offset = 27;
    water.labels.arrow = true;
    water.labels.pointTriangle = true;
    water.addXY(2, 1.5, QStringLiteral("NE"));
    m.series.push_back(water);
    const QImage img = render(m);
    const ChartGeometry g = layoutChart(m, PageSize);
    // Text above the refusal point, nothing on the point itself.
    int dark = 0;
    const double px = g.xToPixel(5), py = g.yToPixel(1.0);
    // The window is 80 pixels wide, 8 to 22 pixels above the refusal point. More than 20 pixels
    // darker than gray 100 are taken as its text.
    for (int x = int(px) - 40; x < int(px) + 40; ++x)
        for (int y = int(py) - 22; y < int(py) - 8; ++y)
            dark += qGray(img.pixel(x, y)) < 100;
    QVERIFY(dark > 20);
    // A points series must leave the refusal point itself unmarked.
    QVERIFY(near(at(img, px, py), Qt::white, 0));
    // A blue arrow runs from 27 pixels above the water point down to it.
    const double wx = g.xToPixel(2), wy = g.yToPixel(1.5);
    int blue = 0;
    // A strip 3 pixels wide, 5 to 26 pixels above the water point. With no colour set, at least 15
    // of its pixels must be near blue within 90.
    for (int y = int(wy) - 26; y < int(wy) - 5; ++y)
        for (int x = int(wx) - 1; x <= int(wx) + 1; ++x)
            blue += near(img.pixel(x, y), QColor(0, 0, 255), 90);
    QVERIFY(blue >= 15);
}

void TestChart::scaledRenderFollowsLogicalSize()
{
    // A chart laid out at the page's logical size but painted into an image twice as large in each
    // direction.
    ChartModel m = baseModel();
    m.title = QStringLiteral("  PENETROGRAMME 7  ");
    const double inf = std::numeric_limits<double>::infinity();
    m.bands.append({-inf, 0.8, QColor(255, 0, 0)});
    Series s;
    s.penWidth = 2;
    s.addXY(1, 1.2);
    s.addXY(9, 1.2);
    m.series.push_back(s);
    RenderOptions o;
    o.logicalSize = PageSize;
    const QImage big = render(m, QSize(1000, 1832), o);
    // Layout at the logical size, so each device position is twice its layout coordinate.
    const ChartGeometry g = layoutChart(m, PageSize, o);
    const double cx = 2 * g.plot.center().x();
    // Probes 4 device pixels on each side of the doubled band limit.
    QVERIFY(near(at(big, cx, 2 * g.yToPixel(0.8) - 4), QColor(255, 0, 0), 0));
    QVERIFY(near(at(big, cx, 2 * g.yToPixel(0.8) + 4), Qt::white, 0));
    // The 2-pixel pen is 4 pixels wide at twice the size.
    int black = 0;
    // Counts near-black pixels in 13 rows around the doubled line. Three to five means the 2-pixel
    // pen scaled to about 4.
    for (int y = int(2 * g.yToPixel(1.2)) - 6; y <= int(2 * g.yToPixel(1.2)) + 6; ++y)
        black += near(big.pixel(int(cx), y), Qt::black, 60);
    QVERIFY(black >= 3 && black <= 5);
    // The title band is black; hidden on request.
    const QImage withTitle = render(m);
    // Pixel (250, 9) is at the top centre of the 500-wide page. Default options show the title
    // band there.
    QVERIFY(near(withTitle.pixel(250, 9), Qt::black, 0));
    o = {};
    o.showTitle = false;
    // With showTitle off the same pixel must be plain white.
    QVERIFY(near(render(m, PageSize.toSize(), o).pixel(250, 9), Qt::white, 0));
}

void TestChart::labelsAndCirclesBesideTheRangeStayInThePlot_data()
{
    // xs holds three pipe positions, then the water level's. The rows place them right of 0 to 10,
    // left of it, at zero and past the maximum of a log axis, and on the log axis's frames.
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<QList<double>>("xs");
    QTest::newRow("blows 0-10, pipes at 40 to 80") << false << QList<double>{40, 60, 80, 20};
    QTest::newRow("blows 0-10, left of the range") << false << QList<double>{-30, -5, -1, -12};
    QTest::newRow("log, at 0 and beyond the maximum") << true << QList<double>{0, 5000, 0.001, 90000};
    QTest::newRow("log, on the frames") << true << QList<double>{1, 100, 1.05, 95};
}

void TestChart::labelsAndCirclesBesideTheRangeStayInThePlot()
{
    // Pipes (labels and wide circles) and a water level beside the X range: nothing of them
    // reaches the axes, their labels or the margins, and every label reads inside the plot.
    QFETCH(bool, logarithmic);
    QFETCH(QList<double>, xs);
    ChartModel m = baseModel();
    // Grids are on, so the check against bare also covers grid lines drawn inside the plot.
    m.xAxis.grid = m.yAxis.grid = true;
    if (logarithmic) {
        m.xAxis.logarithmic = true;
        m.xAxis.inverted = true;
        m.xAxis.setMinMax(1, 100);
    }
    // Copy taken before the pipes, circles and water are added. It is the reference whose plot
    // rectangle and outside pixels must not change.
    const ChartModel bare = m;
    Series pipes = labelSeries(6);
    const double depths[] = {0.3, 1.1, 1.9};
    for (int i = 0; i < 3; ++i) {
        pipes.addXY(xs[i], depths[i], QStringLiteral("Canalisation eaux usées DN 800 n°%1").arg(i + 1));
        // Each pipe also gets a circle with radius 0.4 m.
        m.circles.append({xs[i], depths[i], 0.4});
    }
    m.series.push_back(pipes);
    Series water = labelSeries(27);
    water.labels.arrow = true;
    water.labels.pointTriangle = true;
    water.addXY(xs[3], 0.9, QStringLiteral("Nappe phréatique"));
    m.series.push_back(water);

    // The narrowest leaves less room than the longest label needs.
    for (const QSizeF size : {PageSize, QSizeF(300, 450), QSizeF(200, 300)}) {
        const ChartGeometry g = layoutChart(m, size);
        // Items off the X range must not move the plot rectangle.
        QCOMPARE(layoutChart(bare, size).plot, g.plot);
        const QVector<QRectF> rects = pointLabelRects(m, size);
        QCOMPARE(rects.size(), 4);
        // Each label must lie at least 2 pixels inside the plot.
        for (const QRectF& r : rects)
            QVERIFY2(inside(r, g.plot.adjusted(2, 2, -2, -2)),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        // Outside the plot (its frame line aside) the chart is the chart without them.
        const QImage with = render(m, size.toSize());
        const QImage without = render(bare, size.toSize());
        // The plot grown by 1.5 pixels, so the frame line itself counts as inside.
        const QRectF keep = g.plot.adjusted(-1.5, -1.5, 1.5, 1.5);
        // The data tag picks out the row whose points sit on the frames.
        const bool onFrame = QTest::currentDataTag() == QByteArray("log, on the frames");
        int changed = 0;
        // Every pixel outside keep must match bare. In the frame row, pixels within 10 rows of the
        // water depth are excused, because its marker there sits over the frame.
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                // The water marker of a point on the frame shows whole, over the frame.
                if (!keep.contains(QPointF(x + 0.5, y + 0.5))
                    && !(onFrame && std::abs(y - g.yToPixel(0.9)) < 10)
                    && with.pixel(x, y) != without.pixel(x, y))
                    ++changed;
        QCOMPARE(changed, 0);
    }
}

void TestChart::neighbouringLabelsKeepApart()
{
    // Pipes stacked at one position a few centimetres apart, a water level among them and two
    // pipes side by side at one depth: no label over another, each still beside its point.
    ChartModel m = baseModel();
    // Water at x 5, depth 0.70, above a stack of three pipes between 0.60 and 0.62.
    Series water = labelSeries(27);
    water.labels.arrow = true;
    water.labels.pointTriangle = true;
    water.addXY(5, 0.70, QStringLiteral("Nappe"));
    m.series.push_back(water);
    Series pipes = labelSeries(6);
    pipes.addXY(5, 0.60, QStringLiteral("EP DN 200"));
    pipes.addXY(5, 0.61, QStringLiteral("Gaz"));
    pipes.addXY(5.2, 0.62, QStringLiteral("Télécom"));
    pipes.addXY(4, 1.50, QStringLiteral("AEP DN 150"));
    pipes.addXY(4.3, 1.50, QStringLiteral("EU DN 300"));
    pipes.addXY(0, 0.0, QStringLiteral("En tête"));   // at the top left corner
    pipes.addXY(0, 0.01, QStringLiteral("Juste dessous"));
    m.series.push_back(pipes);

    for (const QSizeF size : {PageSize, QSizeF(300, 450)}) {
        const ChartGeometry g = layoutChart(m, size);
        const QVector<QRectF> rects = pointLabelRects(m, size);
        // One water label and seven pipe labels. rects follow series order and then point order,
        // and points is built in the same order, so rects[i] belongs to points[i].
        QCOMPARE(rects.size(), 8);
        QVector<QPointF> points;
        for (const Series& s : m.series)
            for (const ChartPoint& p : s.points)
                points.append(QPointF(g.xToPixel(p.x), g.yToPixel(p.y)));
        for (int i = 0; i < rects.size(); ++i) {
            QVERIFY(inside(rects[i], g.plot));
            for (int j = 0; j < i; ++j)
                QVERIFY2(!rects[i].intersects(rects[j]), qPrintable(QStringLiteral("%1 / %2").arg(i).arg(j)));
            // Distance from the point's height to the nearer of the label's top and bottom; it
            // must stay under six label heights.
            const double dy = std::min(std::abs(rects[i].top() - points[i].y()),
                                       std::abs(rects[i].bottom() - points[i].y()));
            QVERIFY2(dy < 6 * rects[i].height(), qPrintable(QString::number(i)));
        }
        // Nor over the water level's arrow, from its label down to its point.
        const QRectF arrow(QPointF(points[0].x() - 1, rects[0].bottom()), QPointF(points[0].x() + 1, points[0].y()));
        // Over 10 pixels tall, which also shows the water label sits above its point.
        QVERIFY(arrow.height() > 10);
        for (int i = 1; i < rects.size(); ++i)
            QVERIFY2(!rects[i].intersects(arrow), qPrintable(QString::number(i)));
    }
}

void TestChart::layoutFollowsEachOfItsInputs()
{
    // A chart drawn after another that differs from it by one input of its layout comes out as
    // the same chart drawn alone (a thread of its own starts with no layout kept).
    using Change = std::function<void(ChartModel&, RenderOptions&, QSize&)>;
    // Each case changes one input: a model field, an option, or the image size.
    const std::pair<const char*, Change> cases[] = {
        {"x maximum", [](ChartModel& m, RenderOptions&, QSize&) { m.xAxis.maximum = 1000; }},
        {"y minimum", [](ChartModel& m, RenderOptions&, QSize&) { m.yAxis.minimum = 0.5; }},
        {"x logarithmic", [](ChartModel& m, RenderOptions&, QSize&) { m.xAxis.logarithmic = true; }},
        {"y upwards", [](ChartModel& m, RenderOptions&, QSize&) { m.yAxis.inverted = false; }},
        {"x leftwards", [](ChartModel& m, RenderOptions&, QSize&) { m.xAxis.inverted = true; }},
        {"x increment", [](ChartModel& m, RenderOptions&, QSize&) { m.xAxis.increment = 2.5; }},
        {"y minor ticks", [](ChartModel& m, RenderOptions&, QSize&) { m.yAxis.minorTickCount = 4; }},
        {"y label format", [](ChartModel& m, RenderOptions&, QSize&) { m.yAxis.labelFormat = QStringLiteral("0.000"); }},
        {"y decimal mark", [](ChartModel& m, RenderOptions&, QSize&) { m.yAxis.decimalSeparator = u'.'; }},
        {"x thousands", [](ChartModel& m, RenderOptions&, QSize&) {
             m.xAxis.setMinMax(0, 100000);
             m.xAxis.increment = 25000;
             m.xAxis.thousandSeparator = u' ';
         }},
        {"x title", [](ChartModel& m, RenderOptions&, QSize&) { m.xAxis.title = QStringLiteral("Nombre de coups"); }},
        {"y title", [](ChartModel& m, RenderOptions&, QSize&) { m.yAxis.title = QStringLiteral("Profondeur (m)"); }},
        {"chart title", [](ChartModel& m, RenderOptions&, QSize&) { m.title = QStringLiteral("PENETROGRAMME G1"); }},
        {"size", [](ChartModel&, RenderOptions&, QSize& size) { size = QSize(300, 450); }},
        {"zoom", [](ChartModel&, RenderOptions& o, QSize&) { o.zoom = Zoom{2, 6, 0.5, 1.5}; }},
    };
    for (const auto& [name, change] : cases) {
        ChartModel base = baseModel();
        base.title = QStringLiteral("PENETROGRAMME G0");
        base.xAxis.grid = base.yAxis.grid = true;
        // A lower bound of 1 lets the logarithmic case keep both bounds positive.
        base.xAxis.setMinMax(1, 10);
        RenderOptions baseOptions;
        baseOptions.showTitle = false;
        ChartModel m = base;
        RenderOptions o = baseOptions;
        QSize size = PageSize.toSize();
        change(m, o, size);
        // A title change shows only when the title is drawn, so that case also turns the title on.
        if (QByteArray(name) == "chart title")
            o.showTitle = true;
        QImage alone;
        // The changed chart is rendered on a new thread to get the reference image.
        std::thread([&] { alone = render(m, size, o); }).join();
        // base is drawn on this thread first, so anything kept from that layout is in place when
        // the changed chart is drawn right after.
        const QImage before = render(base, PageSize.toSize(), baseOptions);
        const QImage after = render(m, size, o);
        // The change must alter the image, otherwise the equality below would prove nothing.
        QVERIFY2(before != alone, name);
        QVERIFY2(after == alone, name);
    }
    // A title not shown takes no room: two charts that differ by it alone are drawn alike.
    ChartModel a = baseModel(), b = baseModel();
    a.title = QStringLiteral("PENETROGRAMME G1");
    b.title = QStringLiteral("PENETROGRAMME G2 (très long titre qui ne tient pas)");
    RenderOptions hidden;
    hidden.showTitle = false;
    // With the title hidden, a short and a very long title must give identical images.
    QCOMPARE(render(b, PageSize.toSize(), hidden), render(a, PageSize.toSize(), hidden));
}

void TestChart::pdfPageSmoke()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chart.pdf"));
    ChartModel m = baseModel();
    // Log axis from 0 and a point at x 0, so the page also exercises the floor.
    m.title = QStringLiteral("  PENETROGRAMME 1  ");
    m.xAxis.logarithmic = true;
    m.xAxis.inverted = true;
    m.xAxis.setMinMax(0, 100);
    m.yAxis.setMinMax(0, 20);
    Series s;
    s.addXY(0, 0.5);
    s.addXY(12, 1.5);
    m.series.push_back(s);
    {
        // At 1200 dpi, paint fills a 5000 by 9160 rectangle, ten times PageSize, offset by 500 on
        // each side, with layout at the logical page size.
        QPdfWriter pdf(file);
        pdf.setResolution(1200);
        QPainter p(&pdf);
        RenderOptions o;
        o.logicalSize = PageSize;
        o.showTitle = false;
        paint(p, QRectF(500, 500, 5000, 9160), m, o);
    }
    // The inner block has already ended the painter and then the writer, so the file is complete.
    // dir still exists here, so the file is still on disk.
    QVERIFY(QFileInfo(file).size() > 1000);
}

// Generates main, which runs every private slot. The moc include is needed because a Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestChart)
#include "tst_chart.moc"

void TestChart::pointLabelsStayInsideThePlot_data()
{
    // Rows put the point on either frame, at zero on a log axis, near the top, and one label of
    // 120 'W's, wider than any plot here.
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("label");
    QTest::newRow("pipe on the left frame") << false << 0.0 << 1.0 << "Canalisation principale DN 400";
    QTest::newRow("pipe on the right frame") << false << 10.0 << 1.0 << "Canalisation DN 200";
    QTest::newRow("log axis, position 0") << true << 0.0 << 1.0 << "Gaine télécom";
    QTest::newRow("near the top") << false << 5.0 << 0.02 << "Niveau d'eau";
    QTest::newRow("wider than the plot") << false << 5.0 << 1.0 << QString(120, u'W');
}

void TestChart::pointLabelsStayInsideThePlot()
{
    QFETCH(bool, logarithmic);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, label);
    ChartModel m = baseModel();
    if (logarithmic) {
        m.xAxis.logarithmic = true;
        m.xAxis.inverted = true;
        m.xAxis.setMinMax(1, 100);
    }
    // A pipe label and a water label share the same point, so both placements meet the same edge
    // case.
    Series pipes = labelSeries(6);
    pipes.addXY(x, y, label);
    m.series.push_back(pipes);
    Series water = labelSeries(27);
    water.labels.arrow = true;
    water.labels.pointTriangle = true;
    water.addXY(x, y, label);
    m.series.push_back(water);
    // A second size, 260 by 300, leaves much less room.
    for (const QSizeF size : {PageSize, QSizeF(260, 300)}) {
        const ChartGeometry g = layoutChart(m, size);
        const QVector<QRectF> rects = pointLabelRects(m, size);
        QCOMPARE(rects.size(), 2);
        for (const QRectF& r : rects) {
            // A label that fits must lie inside the plot; a wider one must start at the plot's
            // left edge.
            if (r.width() <= g.plot.width())
                QVERIFY2(inside(r, g.plot), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y())
                                                           .arg(r.width()).arg(r.height())));
            else
                QCOMPARE(r.left(), g.plot.left());   // cut at the right only
        }
    }
}

void TestChart::refusalLabelClearOfTheCurve_data()
{
    // Function B is a line on an inverted log axis from 1 to 100; function G is a stair on 0 to
    // 10. Rows end the curve at the bottom, on frames, or in a corner.
    QTest::addColumn<bool>("functionG");
    QTest::addColumn<double>("lastX");
    QTest::addColumn<double>("lastY");
    QTest::newRow("function B") << false << 8.0 << 1.2;
    QTest::newRow("function B, at the bottom") << false << 8.0 << 2.0;
    QTest::newRow("function G, at the left frame") << true << 1.0 << 1.0;
    QTest::newRow("function G, bottom left corner") << true << 0.0 << 2.0;
    QTest::newRow("function G, right frame") << true << 10.0 << 1.5;
}

void TestChart::refusalLabelClearOfTheCurve()
{
    QFETCH(bool, functionG);
    QFETCH(double, lastX);
    QFETCH(double, lastY);
    ChartModel m = baseModel();
    Series curve;
    curve.style = functionG ? SeriesStyle::Stairs : SeriesStyle::Line;
    // For G, x = 2 + (3i mod 7) gives 2, 5, 8, 4, 7, 3, 6, 2 while the depth rises from 0 to 7/8
    // of lastY, so the steps cross back and forth.
    if (functionG) {
        m.xAxis.setMinMax(0, 10);
        for (int i = 0; i < 8; ++i)
            curve.addXY(2 + (i * 3) % 7, lastY * i / 8);
    } else {
        m.xAxis.logarithmic = true;
        m.xAxis.inverted = true;
        m.xAxis.setMinMax(1, 100);
        // For B, x = 3 + (7i mod 20) zig-zags over 3 to 22, starting 3, 10, 17, 4, while the depth
        // rises to 39/40 of lastY.
        for (int i = 0; i < 40; ++i)
            curve.addXY(3 + (i * 7) % 20, lastY * i / 40);
    }
    curve.addXY(lastX, lastY);
    m.series.push_back(curve);
    Series refus = labelSeries();
    refus.labels.bold = true;
    // clearOfLines asks the label placement to avoid the drawn curve; every segment is then
    // sampled against the label box.
    refus.labels.clearOfLines = true;
    refus.addXY(lastX, lastY, QStringLiteral("REFUS DE BATTAGE"));
    m.series.push_back(refus);

    const ChartGeometry g = layoutChart(m, PageSize);
    const QVector<QRectF> rects = pointLabelRects(m, PageSize);
    QCOMPARE(rects.size(), 1);
    QVERIFY(inside(rects[0], g.plot));
    for (const QLineF& l : segments(g, curve))
        QVERIFY2(!hits(rects[0], l), qPrintable(QStringLiteral("segment %1,%2 - %3,%4")
                                                     .arg(l.x1()).arg(l.y1()).arg(l.x2()).arg(l.y2())));
    // Still near the point it names: just below it when that is free of the curve.
    const QPointF p(g.xToPixel(lastX), g.yToPixel(lastY));
    // Each edge of the label must be within 150 pixels of the point.
    QVERIFY(rects[0].adjusted(-150, -150, 150, 150).contains(p));
    // When there is room below the point for the label plus 3 pixels and lastX is strictly inside
    // 0 to 10, the label's top must lie within 5 pixels under the point.
    if (p.y() + rects[0].height() + 3 < g.plot.bottom() && lastX > 0 && lastX < 10)
        QVERIFY(rects[0].top() > p.y() && rects[0].top() < p.y() + 5);
}

void TestChart::axisLabelsACharacterApart_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<double>("maximum");
    // Maxima that need thousands separators, a log axis over seven decades, and depths up to
    // millions.
    QTest::newRow("delays, thousands") << false << false << 230000.0;
    QTest::newRow("positions") << false << false << 1234.0;
    QTest::newRow("log axis") << false << true << 100000.0;
    QTest::newRow("depths") << true << false << 7.3;
    QTest::newRow("big depths") << true << false << 2500000.0;
}

void TestChart::axisLabelsACharacterApart()
{
    QFETCH(bool, vertical);
    QFETCH(bool, logarithmic);
    QFETCH(double, maximum);
    ChartModel m = baseModel();
    Axis& a = vertical ? m.yAxis : m.xAxis;
    // Increment 0 leaves the step to the chart, so it changes with the chart size.
    a.increment = 0;
    a.logarithmic = logarithmic;
    a.setMinMax(logarithmic ? 0.01 : 0, maximum);
    a.labelFormat = QStringLiteral("#,##0.###");
    a.decimalSeparator = u',';
    a.thousandSeparator = u' ';
    // Gaps are measured with the metrics of an 11-pixel Arial; one '0' advance is the least gap
    // allowed.
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    const QFontMetricsF fm(f);
    const double charWidth = fm.horizontalAdvance(u'0');
    // Every chart size from narrow to wide: the step chosen and the thinning change with it.
    for (int length = 120; length <= 1000; length += 4) {
        const QSizeF size = vertical ? QSizeF(300, length) : QSizeF(length, 300);
        const ChartGeometry g = layoutChart(m, size);
        const QStringList labels = axisLabels(m, vertical, size);
        for (int i = 1; i < labels.size(); ++i) {
            // labelValue reads "230 000" as 230000, so each label can be placed on the axis.
            const double a0 = labelValue(labels[i - 1]);
            const double a1 = labelValue(labels[i]);
            double gap;
            // Vertical: the distance between label values less one text height. Horizontal: the
            // distance between label centres less half of both widths, which is the space between
            // centred labels. Labels 200 pixels apart, 30 and 40 wide, leave 165.
            if (vertical)
                gap = std::abs(g.yToPixel(a1) - g.yToPixel(a0)) - fm.height();
            else
                gap = std::abs(g.xToPixel(a1) - g.xToPixel(a0))
                    - (fm.horizontalAdvance(labels[i - 1]) + fm.horizontalAdvance(labels[i])) / 2;
            QVERIFY2(gap >= charWidth, qPrintable(QStringLiteral("%1 px: %2 / %3").arg(length)
                                                      .arg(labels[i - 1], labels[i])));
        }
    }
}

void TestChart::refusalLabelClearOfOtherLabelsAndPipes()
{
    // The last blow right above a pipe whose label sits where the refusal label would go, and a
    // wide pipe circle under both.
    ChartModel m = baseModel();
    Series curve;
    curve.addXY(3, 0.2);
    curve.addXY(5, 1.2);
    m.series.push_back(curve);
    Series refus = labelSeries();
    refus.labels.bold = true;
    refus.labels.clearOfLines = true;
    refus.addXY(5, 1.2, QStringLiteral("REFUS DE BATTAGE"));
    m.series.push_back(refus);
    Series pipes = labelSeries(6);
    pipes.addXY(5, 1.25, QStringLiteral("Eaux usées DN300"));
    m.series.push_back(pipes);
    m.circles.append({5, 1.25, 0.3});

    const ChartGeometry g = layoutChart(m, PageSize);
    const QVector<QRectF> rects = pointLabelRects(m, PageSize);
    QCOMPARE(rects.size(), 2);
    // refusal is pushed before pipes, so its label comes first.
    const QRectF refusRect = rects[0];   // series order: the refusal first
    QVERIFY(inside(refusRect, g.plot));
    QVERIFY(!refusRect.intersects(rects[1]));
    // The label must not touch the curve's only segment, which ends at the refusal point.
    QVERIFY(!hits(refusRect, QLineF(g.xToPixel(3), g.yToPixel(0.2), g.xToPixel(5), g.yToPixel(1.2))));
    // Off the circle when a place near the point is free of it.
    const double rp = g.yLengthToPixels(0.3);
    // The circle hangs from depth 1.25, so its centre is one pixel radius below that.
    const QPointF centre(g.xToPixel(5), g.yToPixel(1.25) + rp);
    // dx and dy run from the centre to the nearest point of the label box, zero inside it. Their
    // hypotenuse must be at least the radius, so the box stays off the circle.
    const double dx = std::max({refusRect.left() - centre.x(), 0.0, centre.x() - refusRect.right()});
    const double dy = std::max({refusRect.top() - centre.y(), 0.0, centre.y() - refusRect.bottom()});
    QVERIFY(std::hypot(dx, dy) >= rp);
    QVERIFY(refusRect.adjusted(-150, -150, 150, 150).contains(QPointF(g.xToPixel(5), g.yToPixel(1.2))));
}

void TestChart::labelsOfPointsOffTheChart()
{
    // Depth range 0 to 2 m. A pipe or water level deeper than the chart is not on it: no label
    // pulled up to the bottom frame. One on the bottom line is; one beside the value range keeps
    // its label inside, without an arrow in the margin.
    ChartModel m = baseModel();
    Series pipes = labelSeries(6);
    // 2.4 is below the 2 m chart and -0.3 is above it, so only "Au fond", on the bottom line, is
    // labelled among the pipes. Two rects means that label and the water level's.
    pipes.addXY(5, 2.4, QStringLiteral("Sous le graphique"));
    pipes.addXY(5, 2.0, QStringLiteral("Au fond"));
    pipes.addXY(5, -0.3, QStringLiteral("Au-dessus"));
    m.series.push_back(pipes);
    Series water = labelSeries(27);
    water.labels.arrow = true;
    water.labels.pointTriangle = true;
    water.labels.arrowColor = QColor(0, 0, 255);
    // The water level is left of the X range, yet its label must lie inside the plot.
    water.addXY(-4, 1.0, QStringLiteral("Nappe"));
    m.series.push_back(water);

    const ChartGeometry g = layoutChart(m, PageSize);
    const QVector<QRectF> rects = pointLabelRects(m, PageSize);
    QCOMPARE(rects.size(), 2);
    QVERIFY(inside(rects[0], g.plot));
    // The bottom-line label must sit above the bottom frame line.
    QVERIFY(rects[0].bottom() < g.yToPixel(2.0));
    QVERIFY(inside(rects[1], g.plot));

    const QImage img = render(m);
    int blueOutside = 0;
    // Every column ending 6 pixels left of the plot is scanned for the blue set as the arrow
    // colour; none may show there.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < int(g.plot.left()) - 6; ++x)
            blueOutside += near(img.pixel(x, y), QColor(0, 0, 255), 90);
    QCOMPARE(blueOutside, 0);
}
