// The penetrogram chart model built from a test, and its rendering on an image and a PDF page.
#include "model/CourbeRef.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/Numbers.h"
#include "view/penetro/PenetroCalc.h"
#include "view/penetro/PenetroChart.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cmath>

using namespace penetro;
using plat::chart::Series;

namespace {

// Fills entry i of the global CourbesRef table with a key, the 20 and 60 values, the constant
// value and zD for each of the two curves. initTestCase sets NbCourbesRef once all entries are
// filled.
void setCurve(int i, const QString& key, double r20, double r60, double rpr, double zdr, double l20,
              double l60, double lpr, double zdl)
{
    TCourbeRef c;
    c.Cle = key;
    c.eR20 = r20;
    c.eR60 = r60;
    c.eRpr = rpr;
    c.zDR = zdr;
    c.eL20 = l20;
    c.eL60 = l60;
    c.eLpr = lpr;
    c.zDL = zdl;
    CourbesRef[i] = c;
}

// Marks a missing curve value, as used by CSTq3 and NILq3.
const double M = -1;   // missing value

// Each zone of a curve series begins with a null break, so this counts the zone pieces drawn.
int nullCount(const Series& s)
{
    int n = 0;
    for (const auto& p : s.points)
        n += p.isNull;
    return n;
}

// Drops the null breaks so that only drawn coordinates are compared.
QList<QPointF> realPoints(const Series& s)
{
    QList<QPointF> out;
    for (const auto& p : s.points)
        if (!p.isNull)
            out << QPointF(p.x, p.y);
    return out;
}

bool close(double a, double b) { return std::abs(a - b) < 1e-9; }

// Pipe n (1 to 3) of a test.
void setPipe(TTestPenetro& t, int n, const QString& label, const QString& depth, const QString& diameter,
             const QString& posX)
{
    // Addresses of each pipe's label, depth, diameter and X position, one row per pipe, so that n
    // − 1 selects the fields to write.
    QString* const fields[3][4] = {
        {&t.LibeleCanalisation1, &t.ProfCanalisation1, &t.DiametreCanalisation1, &t.PosXCanalisation1},
        {&t.LibeleCanalisation2, &t.ProfCanalisation2, &t.DiametreCanalisation2, &t.PosXCanalisation2},
        {&t.LibeleCanalisation3, &t.ProfCanalisation3, &t.DiametreCanalisation3, &t.PosXCanalisation3}};
    *fields[n - 1][0] = label;
    *fields[n - 1][1] = depth;
    *fields[n - 1][2] = diameter;
    *fields[n - 1][3] = posX;
}

} // namespace

// Each slot builds tests on a fresh job from init(), while the reference curves set in
// initTestCase serve every slot.
class TestPenetroChart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void indexOutOfRangeLeavesChart();
    void functionBSeriesAndAxes();
    void functionGShowsNoCurvesNorZones();
    void borneMax_data();
    void borneMax();
    void lowerBoundAboveMaximumStillDraws();
    void backfillLimit_data();
    void backfillLimit();
    void twelveZones();
    void curveCases();
    void missingCurveKeyNeverMixesTests();
    void unreadableBlowKeepsTheBlowsBefore();
    void pipesAndWater();
    void emptyGraphDepth();
    void noEventsRunWhileDrawing();
    void renderOnImageAndPdf();
    void waterLevelAtPositionZeroInSight();
    void labelsReadableOnAFieldPenetrogram_data();
    void labelsReadableOnAFieldPenetrogram();
    void pipesAtZeroAndBeyondTheAxisStayInThePlot_data();
    void pipesAtZeroAndBeyondTheAxisStayInThePlot();

private:
    // Outlives every job built from it in init().
    Settings m_settings;
    std::unique_ptr<TRapportPenetro> m_job;
    TTestPenetro* addTest(const QString& num);
};

void TestPenetroChart::initTestCase()
{
    // Made-up curves: interpolated with zD 50 cm, constant only, and no value at all.
    setCurve(0, "TSTq3", 20, 10, M, 50, 40, 20, M, 50);
    setCurve(1, "CSTq3", M, M, 7, M, M, M, 14, M);
    setCurve(2, "NILq3", M, M, M, M, M, M, M, M);
    setCurve(3, "BIGq3", 200, 150, M, 100, 400, 300, M, 100);
    // Four entries were filled above.
    NbCourbesRef = 4;
}

void TestPenetroChart::init()
{
    // A new job per slot, so that chart index 1 always names the first test that slot adds.
    m_job = std::make_unique<TRapportPenetro>(m_settings);
}

// Defaults: a 200 mm pre-hole, a 1500 mm graph depth (a 1.5 m y axis), four blows, function B,
// BorneMin 1 and BorneMax 0.
TTestPenetro* TestPenetroChart::addTest(const QString& num)
{
    TTestPenetro* t = m_job->AddTest();
    t->NumEssai = num;
    t->PoidsMouton = "64";
    t->MasseTige = "6";
    t->ProfPreTrou = "200";
    t->ProfGraphique = "1500";
    t->Mesures = QStringList({"10=1", "20=1", "30=1", "40=2"});
    t->FonctionB = 1;
    t->FonctionG = 0;
    t->BorneMin = 1;
    t->BorneMax = 0;
    return t;
}

// Test indexes start at 1. With one test, 0 and 2 leave the chart exactly as drawn for test 1.
void TestPenetroChart::indexOutOfRangeLeavesChart()
{
    addTest("1");
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);
    const QString title = chart.model.title;
    QCOMPARE(title, QStringLiteral("  PENETROGRAMME 1  "));
    DrawPenetrogram(chart, *m_job, 0);
    DrawPenetrogram(chart, *m_job, 2);
    QCOMPARE(chart.model.title, title);
    QCOMPARE(chart.Series1().count(), 4);
}

void TestPenetroChart::functionBSeriesAndAxes()
{
    TTestPenetro* t = addTest("3");
    t->Refus = 1;
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);
    QCOMPARE(chart.model.series.size(), size_t(SeriesCount));
    QCOMPARE(chart.Series1().count(), 4);
    // The 200 mm pre-hole plus 10 + 20 + 30 + 40 mm puts the last blow at 0.3 m.
    QCOMPARE(chart.Series1().points[3].y, 0.3);
    QCOMPARE(chart.Series5().points[0].label, QStringLiteral("REFUS DE BATTAGE"));
    const auto& x = chart.model.xAxis;
    QVERIFY(x.logarithmic);
    QVERIFY(x.inverted);
    QCOMPARE(x.minorTickCount, 8);
    QCOMPARE(x.title, QStringLiteral("Enfoncement (mm/coup)"));
    QCOMPARE(x.maximum, 100.0);   // Ec of 40 mm with 2 rods is 43.429
    const auto& y = chart.model.yAxis;
    QVERIFY(y.inverted);
    QCOMPARE(y.maximum, 1.5);
    QCOMPARE(y.increment, 0.1);
    QCOMPARE(y.minorTickCount, 3);
    QCOMPARE(y.labelFormat, QStringLiteral("#,##0.0###"));
    QCOMPARE(y.title, QStringLiteral("Profondeur (m)"));
    // The function G series stays empty in function B mode.
    QCOMPARE(chart.Series4().count(), 0);
}

void TestPenetroChart::functionGShowsNoCurvesNorZones()
{
    TTestPenetro* t = addTest("4");
    t->FonctionB = 0;
    t->FonctionG = 1;
    t->Norme = true;
    t->PasH = "0";
    t->Mesures = QStringList(7, "30=1");
    t->Zones = QStringList({"q3;0.5;Sable;B2;TSTq3"});
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);
    // A PasH of "0" is rewritten to the default, as in IntervalH.
    QCOMPARE(t->PasH, QStringLiteral("0,10"));
    QCOMPARE(chart.Series2().count(), 0);
    QCOMPARE(chart.Series3().count(), 0);
    QCOMPARE(chart.Series1().count(), 0);
    QCOMPARE(chart.Series9().count(), 0);
    QVERIFY(chart.model.bands.isEmpty());
    for (int i = 1; i <= 10; ++i)
        QCOMPARE(chart.ZoneLine(i).count(), 0);
    // The function G series keeps the raw points, drawn as stairs, on a linear axis.
    QCOMPARE(chart.Series4().style, plat::chart::SeriesStyle::Stairs);
    QCOMPARE(chart.Series4().count(), 4);
    // The 0.2 m pre-hole plus seven 30 mm blows closes at 0.41.
    QCOMPARE(chart.Series4().points[3].y, 0.41);
    const auto& x = chart.model.xAxis;
    QVERIFY(!x.logarithmic);
    QVERIFY(!x.inverted);
    QCOMPARE(x.increment, 1.0);
    QCOMPARE(x.title, QStringLiteral("Nombre de coups"));
    QCOMPARE(chart.model.yAxis.increment, 0.2);
    QCOMPARE(chart.model.yAxis.minorTickCount, 4);
    // MPa mode on a log scale: a plain line.
    t->Norme = false;
    // MPa mode needs one drop height per blow.
    t->HauteursChute = QStringList(7, "750");
    t->SurfacePointe = "20";
    DrawPenetrogram(chart, *m_job, 1);
    QCOMPARE(chart.Series4().style, plat::chart::SeriesStyle::Line);
    QVERIFY(chart.model.xAxis.logarithmic);
    QCOMPARE(chart.model.xAxis.title, QStringLiteral("Résistance dynamique unitaire de pointe (MPa)"));
}

void TestPenetroChart::borneMax_data()
{
    QTest::addColumn<double>("borneMax");
    QTest::addColumn<double>("expected");
    QTest::newRow("fixed") << 50.0 << 50.0;
    QTest::newRow("values decide") << 0.0 << 100.0;
}

// BorneMax 0 lets the values choose: the largest Ec of 43.429 gives 100. The minimum comes from
// BorneMin 1.
void TestPenetroChart::borneMax()
{
    QFETCH(double, borneMax);
    QFETCH(double, expected);
    addTest("5")->BorneMax = borneMax;
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);
    QCOMPARE(chart.model.xAxis.maximum, expected);
    QCOMPARE(chart.BorneMaxAxe, expected);
    QCOMPARE(chart.model.xAxis.minimum, 1.0);
}

// BorneMaxAxe keeps the requested 20, but with BorneMin at 50 the axis maximum is taken from the
// values (100).
void TestPenetroChart::lowerBoundAboveMaximumStillDraws()
{
    TTestPenetro* t = addTest("6");
    t->BorneMin = 50;
    t->BorneMax = 20;
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);
    QCOMPARE(chart.BorneMaxAxe, 20.0);
    QCOMPARE(chart.model.xAxis.minimum, 50.0);
    QCOMPARE(chart.model.xAxis.maximum, 100.0);
}

// The expected limit depth is the 0.2 m pre-hole plus the bottom of zone L, so L = 2 gives 0.6 +
// 0.2 = 0.8. L = 0 puts it at 0. No zones, or L = zone count + 1, puts it at the 1.5 m graph
// depth.
void TestPenetroChart::backfillLimit_data()
{
    QTest::addColumn<int>("limite");
    QTest::addColumn<int>("zones");
    QTest::addColumn<double>("depth");
    QTest::newRow("L = 0: all bedding") << 0 << 3 << 0.0;
    QTest::newRow("no zone") << 2 << 0 << 1.5;   // L >= z + 1
    QTest::newRow("L = z + 1: all backfill") << 4 << 3 << 1.5;
    QTest::newRow("L = 2 of 3") << 2 << 3 << 0.6 + 0.2;
}

void TestPenetroChart::backfillLimit()
{
    QFETCH(int, limite);
    QFETCH(int, zones);
    QFETCH(double, depth);
    TTestPenetro* t = addTest("7");
    const QStringList all = {"q3;0.3;Sable;B2;TSTq3", "q3;0.6;Sable;B2;TSTq3", "q4;0.9;Grave;D1;TSTq3"};
    t->Zones = all.mid(0, zones);
    t->LimiteRemblai = limite;
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);
    // Series9 holds one point whose x is the limit depth. Band 0 (backfill) ends there and band 1
    // is bedding.
    QCOMPARE(chart.Series9().count(), 1);
    QVERIFY(close(chart.Series9().points[0].x, depth));
    QCOMPARE(chart.model.bands.size(), 2);
    QVERIFY(close(chart.model.bands[0].toY, depth));
    QCOMPARE(chart.model.bands[0].color, CouleurRemblai);
    QCOMPARE(chart.model.bands[1].color, CouleurEnrobage);
    // Zone lines sit below the pre-hole.
    if (zones == 3) {
        // Zone 2 ends at 0.2 + 0.6 = 0.8 m, and its line runs from x 0.01 to 100000, wider than
        // any axis.
        QVERIFY(close(chart.ZoneLine(2).points[0].y, 0.8));
        QCOMPARE(chart.ZoneLine(2).points[0].x, 0.01);
        QCOMPARE(chart.ZoneLine(2).points[1].x, 100000.0);
        QCOMPARE(chart.ZoneLine(4).count(), 0);
    }
}

// Every zone adds a null break to both curve series, but only ten zone lines exist, each with two
// points.
void TestPenetroChart::twelveZones()
{
    TTestPenetro* t = addTest("8");
    QStringList zones;
    for (int i = 1; i <= 12; ++i)
        zones << QStringLiteral("q3;%1;Sable;B2;CSTq3").arg(i * 0.1, 0, 'f', 1);
    t->Zones = zones;
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);
    QCOMPARE(nullCount(chart.Series3()), 12);
    QCOMPARE(nullCount(chart.Series2()), 12);
    for (int i = 1; i <= 10; ++i)
        QCOMPARE(chart.ZoneLine(i).count(), 2);
}

void TestPenetroChart::curveCases()
{
    TTestPenetro* t = addTest("9");
    // P is the 0.2 m pre-hole. ref reproduces TSTq3's first curve, 20 at 0.2 and 10 at 0.6.
    const double P = 0.2;
    auto ref = [](double z) { return LogInterpolate(z, 20, 10); };
    // Zone ending at zD: interpolated; the next, starting at zD: constant e(zD).
    t->Zones = QStringList({"q3;0.5;Sable;B2;TSTq3", "q3;1.0;Sable;B2;TSTq3"});
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);
    QList<QPointF> pts = realPoints(chart.Series3());
    QCOMPARE(pts.size(), 4);
    QCOMPARE(pts[0], QPointF(ref(0.1), P + 0.1));   // starts 0.1 m below the pre-hole
    QCOMPARE(pts[1], QPointF(ref(0.5), P + 0.5));
    QCOMPARE(pts[2], QPointF(ref(0.5), P + 0.5));
    QCOMPARE(pts[3], QPointF(ref(0.5), P + 1.0));
    // Two zones give two null breaks, and the very first point is one of them.
    QCOMPARE(nullCount(chart.Series3()), 2);
    QCOMPARE(chart.Series3().points[0].isNull, true);
    // The second curve series uses TSTq3's other values, 40 and 20.
    QCOMPARE(realPoints(chart.Series2())[0].x(), LogInterpolate(0.1, 40, 20));
    // One zone across zD: down to zD, then constant.
    t->Zones = QStringList({"q3;1.0;Sable;B2;TSTq3"});
    DrawPenetrogram(chart, *m_job, 1);
    pts = realPoints(chart.Series3());
    // Three real points: the start, zD, and the zone bottom at constant e(zD).
    QCOMPARE(pts.size(), 3);
    QCOMPARE(pts[1], QPointF(ref(0.5), P + 0.5));
    QCOMPARE(pts[2], QPointF(ref(0.5), P + 1.0));
    // Constant-only row, then a row with no value: constant, then nothing and no error.
    t->Zones = QStringList({"q3;0.4;Sable;B2;CSTq3", "q3;0.8;Sable;B2;nilQ3"});
    DrawPenetrogram(chart, *m_job, 1);
    // CSTq3 has only constants: 7 for the first curve and 14 for the second.
    QCOMPARE(realPoints(chart.Series3()), QList<QPointF>({{7, P + 0.1}, {7, P + 0.4}}));
    QCOMPARE(realPoints(chart.Series2()), QList<QPointF>({{14, P + 0.1}, {14, P + 0.4}}));
    // Curve values go through the decade rule of the maximum.
    t->Zones = QStringList({"q3;0.4;Sable;B2;BIGq3"});
    DrawPenetrogram(chart, *m_job, 1);
    // BIGq3 gives about 215 at 0.1 m, above 100, so the decade rule lifts the axis to 1000.
    QCOMPARE(chart.model.xAxis.maximum, 1000.0);
}

void TestPenetroChart::missingCurveKeyNeverMixesTests()
{
    TTestPenetro* first = addTest("10");
    first->Zones = QStringList({"q3;0.5;Sable;B2;TSTq3"});
    first->ProfCanalisation1 = "0.8";
    first->DiametreCanalisation1 = "300";
    first->ProfNiveauEau = "1.2";
    TTestPenetro* second = addTest("11");
    second->Zones = QStringList({"q3;0.3;Sable;B2;TSTq3", "q3;0.6;Sable;B2;NOPE"});
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);
    QVERIFY(chart.Series2().count() > 0);
    // One pipe adds two points to Series6.
    QCOMPARE(chart.Series6().count(), 2);
    try {
        // NOPE is not among the four curves, so drawing test 11 throws.
        DrawPenetrogram(chart, *m_job, 2);
        QFAIL("no error");
    } catch (const CurveKeyError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Erreur : La courbe NOPE n'existe pas dans la liste !"));
    }
    // Nothing of test 10 is left: its limit curve, pipe, water level and zone line are gone.
    QCOMPARE(chart.model.title, QStringLiteral("  PENETROGRAMME 11  "));
    // The chart was reset for test 11 before the error, so none of test 10's series, zone lines or
    // circles survive.
    QCOMPARE(chart.Series2().count(), 0);
    QCOMPARE(chart.Series6().count(), 0);
    QCOMPARE(chart.Series7().count(), 0);
    QCOMPARE(chart.ZoneLine(1).count(), 0);
    QVERIFY(chart.model.circles.isEmpty());
    QCOMPARE(chart.Series1().count(), 4);
    QCOMPARE(nullCount(chart.Series3()), 1);   // the first zone was drawn before the error
}

void TestPenetroChart::unreadableBlowKeepsTheBlowsBefore()
{
    // The unreadable "1O" on the third line stops the drawing. The two blows before it stay at 0.2
    // + 0.01 and 0.2 + 0.21, 200 mm lifts the axis to 1000, and no zone curve is drawn.
    TTestPenetro* b = addTest("16");
    b->Mesures = QStringList({"10=1", "200=1", "1O=1", "30=1"});
    b->Zones = QStringList({"q3;0.5;Sable;B2;TSTq3"});
    PenetroChart chart;
    QVERIFY_THROWS_EXCEPTION(plat::ConvertError, DrawPenetrogram(chart, *m_job, 1));
    QCOMPARE(chart.model.title, QStringLiteral("  PENETROGRAMME 16  "));
    QCOMPARE(realPoints(chart.Series1()), QList<QPointF>({{10, 0.21}, {200, 0.41}}));
    QCOMPARE(chart.model.xAxis.maximum, 1000.0);   // the maximum of what is shown
    QVERIFY(chart.model.xAxis.inverted);
    QCOMPARE(chart.Series3().count(), 0);

    b->FonctionB = 0;
    b->FonctionG = 1;
    b->Norme = true;
    b->PasH = "0,10";
    // The fifth line is unreadable. The fourth blow reaches 120 mm and closes only the first
    // interval, so one count of 10/3 is drawn.
    b->Mesures = QStringList({"30=1", "30=1", "30=1", "30=1", "3O=1", "30=1"});
    QVERIFY_THROWS_EXCEPTION(plat::ConvertError, DrawPenetrogram(chart, *m_job, 1));
    QCOMPARE(chart.Series4().count(), 1);
    QVERIFY(std::abs(chart.Series4().points[0].x - 10.0 / 3) < 1e-9);
    QCOMPARE(chart.Series4().style, plat::chart::SeriesStyle::Stairs);
    // Switching to function G leaves the function B series empty.
    QCOMPARE(chart.Series1().count(), 0);
}

void TestPenetroChart::pipesAndWater()
{
    TTestPenetro* t = addTest("12");
    // The depth "1,2" uses a decimal comma.
    setPipe(*t, 1, "EU 300", "1,2", "300", "0");
    t->ProfCanalisation2 = "0,000";   // not drawn
    setPipe(*t, 3, "EP", "0.5", "200", "3");
    t->LibeleNiveauEau = "NE";
    t->ProfNiveauEau = "0.9";
    t->PosXNiveauEau = "0";
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);
    const Series& s6 = chart.Series6();
    QCOMPARE(s6.count(), 4);
    QVERIFY(std::abs(s6.points[0].x - 0.794 * 100) < 0.05);   // one tenth of a decade inside
    QCOMPARE(s6.points[0].y, 1.2);
    QCOMPARE(s6.points[0].label, QStringLiteral("EU 300"));
    // A pipe's second Series6 point has y equal to its radius: 300 mm gives 0.15.
    QCOMPARE(s6.points[1].y, 0.15);
    // Pipe 3's position 3 is used as given.
    QCOMPARE(s6.points[2].x, 3.0);
    // A 200 mm diameter gives a radius of 0.1.
    QCOMPARE(s6.points[3].y, 0.1);
    // Series8 holds one labelled point per drawn pipe, in pipe order.
    QCOMPARE(chart.Series8().count(), 2);
    QCOMPARE(chart.Series8().points[1].label, QStringLiteral("EP"));
    QCOMPARE(chart.model.circles.size(), 2);
    QCOMPARE(chart.model.circles[0].radius, 0.15);
    QCOMPARE(chart.Series7().count(), 1);
    QCOMPARE(chart.Series7().points[0].x, 0.0);   // used unchanged
    QCOMPARE(chart.Series7().points[0].y, 0.9);
    QCOMPARE(chart.Series7().points[0].label, QStringLiteral("NE"));
    // A water depth of 0 removes the water level.
    t->ProfNiveauEau = "0";
    DrawPenetrogram(chart, *m_job, 1);
    QCOMPARE(chart.Series7().count(), 0);
}

void TestPenetroChart::emptyGraphDepth()
{
    // An empty graph depth gives a y axis of 0 to 0.1.
    addTest("13")->ProfGraphique = "";
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);
    QCOMPARE(chart.model.yAxis.minimum, 0.0);
    QCOMPARE(chart.model.yAxis.maximum, 0.1);
}

void TestPenetroChart::noEventsRunWhileDrawing()
{
    addTest("14");
    bool ran = false;
    // The zero-delay timer waits in the event queue. If DrawPenetrogram processed events, ran
    // would already be true. QTRY_VERIFY then spins the loop to show that the timer does fire.
    QTimer::singleShot(0, this, [&] { ran = true; });
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);
    QVERIFY(!ran);
    QTRY_VERIFY(ran);
}

void TestPenetroChart::renderOnImageAndPdf()
{
    TTestPenetro* t = addTest("15");
    t->Zones = QStringList({"q3;0.5;Sable;B2;TSTq3", "q4;1.0;Grave;D1;TSTq3"});
    // With the first zone ending at 0.5 below the 0.2 m pre-hole, backfill stops at 0.7 m.
    t->LimiteRemblai = 1;
    t->Refus = 1;
    t->ProfCanalisation1 = "1.0";
    t->DiametreCanalisation1 = "300";
    t->ProfNiveauEau = "0.9";
    t->PosXNiveauEau = "5";
    // A lower bound of 0 on the log axis must still render.
    t->BorneMin = 0;   // on a log axis
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);

    plat::chart::RenderOptions o;
    o.logicalSize = QSizeF(500, 916);
    o.showTitle = false;
    QImage img(500, 916, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        plat::chart::paint(p, QRectF(0, 0, 500, 916), chart.model, o);
    }
    // Layout with the same size and options gives the pixel mapping that paint used.
    const auto g = plat::chart::layoutChart(chart.model, o.logicalSize, o);
    // 3 px inside the left edge, clear of the frame.
    const int cx = int(g.plot.left()) + 3;
    QCOMPARE(QColor(img.pixel(cx, int(g.yToPixel(0.45)))), CouleurRemblai);   // backfill above 0.7 m
    QCOMPARE(QColor(img.pixel(cx, int(g.yToPixel(1.35)))), CouleurEnrobage);
    // Pipe 1 has no position set and sits at the x of a position-0 pipe, 100 × 10^-0.1. Depth 1.0
    // plus radius 0.15 falls inside its circle.
    QCOMPARE(QColor(img.pixel(int(g.xToPixel(100 * std::pow(10, -0.1))), int(g.yToPixel(1.15)))),
             QColor(0xC0, 0xC0, 0xC0));   // the pipe's circle

    QTemporaryDir dir;
    const QString file = dir.filePath("p.pdf");
    {
        QPdfWriter pdf(file);
        QPainter p(&pdf);
        plat::chart::paint(p, QRectF(100, 100, 2000, 3664), chart.model, o);
    }
    // More than 1000 bytes shows that the page received drawing, not just an empty PDF.
    QVERIFY(QFileInfo(file).size() > 1000);
}

void TestPenetroChart::waterLevelAtPositionZeroInSight()
{
    // A water level left at position 0 on the log axis of function B shows at the axis minimum.
    TTestPenetro* t = addTest("17");
    t->LibeleNiveauEau = "NE";
    t->ProfNiveauEau = "0.9";
    t->PosXNiveauEau = "0";
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);
    const QSize size(500, 916);
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        plat::chart::paint(p, QRectF(QPointF(0, 0), QSizeF(size)), chart.model);
    }
    const auto g = plat::chart::layoutChart(chart.model, QSizeF(size));
    const double wx = g.xToPixel(0), wy = g.yToPixel(0.9);
    // On the inverted log axis, position 0 maps to the right edge.
    QCOMPARE(wx, g.plot.right());   // the inverted axis has its minimum on the right
    int blue = 0;
    // Scans a strip 5 to 26 px above the level, within 2 px of the edge, for marker blue (blue >
    // 150, red and green < 120). At least 10 such pixels are required.
    for (int y = int(wy) - 26; y < int(wy) - 5; ++y)
        for (int x = int(wx) - 2; x <= int(wx) + 1; ++x) {
            const QColor c(img.pixel(x, y));
            blue += c.blue() > 150 && c.red() < 120 && c.green() < 120;
        }
    QVERIFY(blue >= 10);
}

void TestPenetroChart::labelsReadableOnAFieldPenetrogram_data()
{
    QTest::addColumn<bool>("functionG");
    QTest::addColumn<QSize>("size");
    QTest::newRow("function B, report page") << false << QSize(500, 916);
    QTest::newRow("function B, small view") << false << QSize(300, 450);
    QTest::newRow("function G, report page") << true << QSize(500, 916);
    QTest::newRow("function G, small view") << true << QSize(300, 450);
}

void TestPenetroChart::labelsReadableOnAFieldPenetrogram()
{
    // Pipes and water level left at position 0, a refusal at the last blow, a pipe deeper than
    // the chart: every label inside the plot, the refusal off the curve and off the others.
    QFETCH(bool, functionG);
    QFETCH(QSize, size);
    TTestPenetro* t = addTest("21");
    if (functionG) {
        t->FonctionB = 0;
        t->FonctionG = 1;
        t->Norme = true;
        t->PasH = "0,10";
    }
    QStringList blows;
    for (int i = 0; i < 60; ++i)
        blows << QStringLiteral("%1=1").arg(10 + (i * 7) % 15);
    t->Mesures = blows;
    t->Refus = 1;
    setPipe(*t, 1, "Canalisation eaux usées DN 300", "1,1", "300", "0");
    setPipe(*t, 2, "EP", "0,6", "200", "0");
    setPipe(*t, 3, "Gaz", "1,8", "110", "0");   // below the 1.5 m drawn
    t->LibeleNiveauEau = "Nappe phréatique";
    t->ProfNiveauEau = "0,9";
    t->PosXNiveauEau = "0";
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);

    const auto g = plat::chart::layoutChart(chart.model, QSizeF(size));
    const QVector<QRectF> rects = plat::chart::pointLabelRects(chart.model, QSizeF(size));
    // The gas pipe lies below 1.5 m and gets no label, leaving refusal, water and two pipes.
    QCOMPARE(rects.size(), 4);   // refusal, water level, two pipes
    // The 1e-6 margin absorbs floating error on labels that touch the plot edge.
    for (const QRectF& r : rects)
        QVERIFY2(g.plot.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(r),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
    // The first rectangle is the refusal label's.
    const QRectF refus = rects[0];
    for (int i = 1; i < rects.size(); ++i)
        QVERIFY(!refus.intersects(rects[i]));
    const Series& curve = functionG ? chart.Series4() : chart.Series1();
    QVERIFY(curve.count() > 5);
    QPointF previous;
    bool first = true;
    for (const auto& p : curve.points) {
        if (p.isNull)
            continue;
        const QPointF here(g.xToPixel(p.x), g.yToPixel(p.y));
        if (!first) {
            // Stairs go down, then across.
            const QPointF corner = functionG ? QPointF(previous.x(), here.y()) : here;
            // Every curve segment is sampled at 101 points, and none may fall inside the refusal
            // label.
            for (const QLineF& l : {QLineF(previous, corner), QLineF(corner, here)})
                for (int k = 0; k <= 100; ++k)
                    QVERIFY2(!refus.contains(l.pointAt(k / 100.0)),
                             qPrintable(QStringLiteral("curve at %1,%2").arg(l.pointAt(k / 100.0).x()).arg(l.pointAt(k / 100.0).y())));
        }
        previous = here;
        first = false;
    }
}

void TestPenetroChart::pipesAtZeroAndBeyondTheAxisStayInThePlot_data()
{
    QTest::addColumn<int>("function");   // 0: B, 1: G in blows, 2: G in MPa, log, 3: G in MPa, linear
    QTest::addColumn<QStringList>("positions");   // three pipes, then the water level
    QTest::newRow("B, pipes at 0") << 0 << QStringList{"0", "0", "0", "0"};
    QTest::newRow("B, inside and beyond") << 0 << QStringList{"5", "5000", "0,001", "9000"};
    QTest::newRow("G blows, pipes at 40 to 80") << 1 << QStringList{"40", "60", "80", "20"};
    QTest::newRow("G blows, at 0") << 1 << QStringList{"0", "0", "0", "0"};
    QTest::newRow("G MPa log, at 0 and beyond") << 2 << QStringList{"0", "500", "3", "0"};
    QTest::newRow("G MPa linear, at 0 and beyond") << 3 << QStringList{"0", "3", "3", "50"};
}

void TestPenetroChart::pipesAtZeroAndBeyondTheAxisStayInThePlot()
{
    // Pipe circles and labels, and the water level, wherever their X position puts them: inside
    // the plot, clear of the axis labels, the labels apart. Their points stay where the job puts
    // them; only the labels move and the drawing is cut at the plot.
    QFETCH(int, function);
    QFETCH(QStringList, positions);
    TTestPenetro* t = addTest("22");
    if (function > 0) {
        t->FonctionB = 0;
        t->FonctionG = 1;
        t->Norme = function == 1;
        t->EchelleLog = function == 2;
        t->PasH = "0,10";
        // One drop height per blow for MPa mode. BorneMax 10 fixes the blows axis, while 0 lets
        // the values decide.
        t->HauteursChute = QStringList(60, "750");
        t->BorneMin = 0;
        t->BorneMax = function == 1 ? 10 : 0;
    }
    QStringList blows;
    for (int i = 0; i < 60; ++i)
        blows << QStringLiteral("%1=1").arg(10 + (i * 7) % 15);
    t->Mesures = blows;
    setPipe(*t, 1, "Canalisation eaux usées DN 800", "1,1", "800", positions[0]);
    setPipe(*t, 2, "EP DN 200", "0,6", "200", positions[1]);
    setPipe(*t, 3, "Gaz", "0,62", "110", positions[2]);
    t->LibeleNiveauEau = "Nappe phréatique";
    t->ProfNiveauEau = "0,64";
    t->PosXNiveauEau = positions[3];
    PenetroChart chart;
    DrawPenetrogram(chart, *m_job, 1);
    // The copy lacks the water level, pipe labels and circles, so the image difference isolates
    // what these draw.
    PenetroChart bare = chart;
    bare.Series7().clear();
    bare.Series8().clear();
    bare.model.circles.clear();

    for (const QSize size : {QSize(500, 916), QSize(300, 450)}) {
        const auto g = plat::chart::layoutChart(chart.model, QSizeF(size));
        const QVector<QRectF> rects = plat::chart::pointLabelRects(chart.model, QSizeF(size));
        // Refus is not set, so there is no refusal label.
        QCOMPARE(rects.size(), 4);   // water level, three pipes (no refusal)
        for (int i = 0; i < rects.size(); ++i) {
            // Labels must keep 2 px clear of the plot edge and must not overlap each other.
            QVERIFY2(g.plot.adjusted(2, 2, -2, -2).contains(rects[i]),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(rects[i].x()).arg(rects[i].y())
                                    .arg(rects[i].width()).arg(rects[i].height())));
            for (int j = 0; j < i; ++j)
                QVERIFY(!rects[i].intersects(rects[j]));
        }
        auto render = [&](const PenetroChart& c) {
            QImage img(size, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            plat::chart::paint(p, QRectF(QPointF(0, 0), QSizeF(size)), c.model);
            return img;
        };
        const QImage with = render(chart);
        const QImage without = render(bare);
        // Outside the plot only the water marker of a level on the frame may show.
        const QRectF keep = g.plot.adjusted(-1.5, -1.5, 1.5, 1.5);
        const double waterY = g.yToPixel(0.64);
        int changed = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (!keep.contains(QPointF(x + 0.5, y + 0.5)) && std::abs(y - waterY) >= 10
                    && with.pixel(x, y) != without.pixel(x, y))
                    ++changed;
        QCOMPARE(changed, 0);
    }
}

// QTEST_MAIN creates the full application object that font-backed painting on images and PDF
// needs.
QTEST_MAIN(TestPenetroChart)
#include "tst_penetro_chart.moc"
