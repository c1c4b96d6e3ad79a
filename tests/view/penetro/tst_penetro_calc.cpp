// Penetrogram numbers: Ec, the decade rule, functions B and G, qd and the curve interpolation.
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "view/penetro/PenetroCalc.h"

#include <QtTest>
#include <cmath>
#include <memory>

using namespace penetro;

namespace {

// Builds a test with fixed masses (M 64, rod 6, point 1.5, anvil 14.1), point surface 20 and
// interval "0,10". Only the measurements and the pre-hole depth vary, so every expected number
// below follows from these values.
std::unique_ptr<TTestPenetro> makeTest(const QStringList& mesures = {}, const QString& pre = "0")
{
    // One Settings instance is built once and shared by every test this helper makes.
    static const Settings settings;
    auto t = std::make_unique<TTestPenetro>(settings);
    t->PoidsMouton = "64";
    t->MasseTige = "6";
    t->MassePointe = "1.5";
    t->PoidsEnclume = "14.1";
    t->SurfacePointe = "20";
    t->ProfPreTrou = pre;
    t->PasH = "0,10";
    t->Mesures = mesures;
    return t;
}

// Measurement lines read "Xc=rods", the penetration in mm and then the rod count. For example,
// blows(2, "30") gives {"30=1", "30=1"}.
QStringList blows(int count, const QString& xc, const QString& rods = "1")
{
    QStringList l;
    for (int i = 0; i < count; ++i)
        l << xc + u'=' + rods;
    return l;
}

using PointList = QList<QPointF>;

// Keeps only x and y so that results can be compared with plain QPointF literals.
PointList xy(const Points& pts)
{
    PointList out;
    for (const auto& p : pts)
        out << QPointF(p.x, p.y);
    return out;
}

// X may differ by tol because expected values are rounded to three decimals, while y must match to
// 1e-9. A tol of 0, as in fonctionB, demands the exact Ec text values. Both failure paths print
// the two lists so that a failing QVERIFY shows the difference.
bool samePoints(const PointList& got, const PointList& want, double tol = 5e-4)
{
    if (got.size() != want.size()) {
        qWarning() << "got" << got << "want" << want;
        return false;
    }
    for (int i = 0; i < got.size(); ++i)
        if (std::abs(got[i].x() - want[i].x()) > tol || std::abs(got[i].y() - want[i].y()) > 1e-9) {
            qWarning() << "got" << got << "want" << want;
            return false;
        }
    return true;
}

} // namespace

// Registers PointList so that it can be a QTest data column in fonctionGBlows_data.
Q_DECLARE_METATYPE(PointList)

class TestPenetroCalc : public QObject {
    Q_OBJECT
private slots:
    void correctedPenetration_data();
    void correctedPenetration();
    void correctedPenetrationErrors();
    void decadeRule_data();
    void decadeRule();
    void fonctionB();
    void intervalH_data();
    void intervalH();
    void fonctionGBlows_data();
    void fonctionGBlows();
    void fonctionGDecimalDepthsCloseOnTime();
    void fonctionGRefusal();
    void dynamicResistance_data();
    void dynamicResistance();
    void fonctionGMpaReadsBackText();
    void divisorErrors_data();
    void divisorErrors();
    void logInterpolate_data();
    void logInterpolate();
    void logInterpolateRefusesNonPositive();
};

// The rows expect Ec = Xc × (M + rods × m) / (M + m), with M 64 and m 6. One rod gives 70/70 and
// keeps Xc, and three rods give 10 × 82/70 = 11.714. Results are text with three decimals.
void TestPenetroCalc::correctedPenetration_data()
{
    QTest::addColumn<QString>("xc");
    QTest::addColumn<QString>("rods");
    QTest::addColumn<QString>("ec");
    QTest::newRow("one rod keeps Xc") << "10" << "1" << "10.000";
    QTest::newRow("three rods") << "10" << "3" << "11.714";
    // A zero rod count raises no error and gives 0.000.
    QTest::newRow("empty line: zeros") << "0" << "0" << "0.000";
    QTest::newRow("comma decimal") << "12,5" << "1" << "12.500";
    // An exact half at the third decimal rounds away from zero, so 0.0015 gives 0.002 and not
    // 0.001.
    QTest::newRow("half rounds away from zero") << "0.0015" << "1" << "0.002";
}

void TestPenetroCalc::correctedPenetration()
{
    QFETCH(QString, xc);
    QFETCH(QString, rods);
    QFETCH(QString, ec);
    const auto t = makeTest();
    QCOMPARE(CorrectedPenetration(*t, xc, rods), ec);
}

// A rod count must be a plain integer, so "3.0" fails just like "3.5". A letter O in place of a
// zero makes Xc unreadable. All three cases raise plat::ConvertError, not CalcError.
void TestPenetroCalc::correctedPenetrationErrors()
{
    const auto t = makeTest();
    QVERIFY_THROWS_EXCEPTION(plat::ConvertError, CorrectedPenetration(*t, "10", "3.5"));
    QVERIFY_THROWS_EXCEPTION(plat::ConvertError, CorrectedPenetration(*t, "10", "3.0"));
    QVERIFY_THROWS_EXCEPTION(plat::ConvertError, CorrectedPenetration(*t, "1O", "1"));
}

// When value exceeds maximum, the result is the next power of ten strictly above value: 99.9 gives
// 100, 10.5 gives 100, 100 gives 1000 and 250 gives 1000. Otherwise maximum is returned unchanged,
// so an equal or smaller value never moves it.
void TestPenetroCalc::decadeRule_data()
{
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("99.9") << 10.0 << 99.9 << 100.0;
    QTest::newRow("100 keeps 100") << 100.0 << 100.0 << 100.0;
    QTest::newRow("equal keeps") << 10.0 << 10.0 << 10.0;
    QTest::newRow("10.5") << 10.0 << 10.5 << 100.0;
    QTest::newRow("250") << 10.0 << 250.0 << 1000.0;
    QTest::newRow("100 from 10") << 10.0 << 100.0 << 1000.0;
    QTest::newRow("smaller never lowers") << 1000.0 << 5.0 << 1000.0;
}

void TestPenetroCalc::decadeRule()
{
    QFETCH(double, maximum);
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(DecadeRule(maximum, value), expected);
}

void TestPenetroCalc::fonctionB()
{
    // With a 100 mm pre-hole, each depth is 0.1 m plus the running sum of raw Xc: 10 mm gives
    // 0.11, the empty line adds nothing and makes no point, 20 mm gives 0.13 and 150 mm gives
    // 0.28. X uses Ec instead of Xc.
    auto t = makeTest({"10=1", "", "20=3", "150=3"}, "100");
    PenetroPlot r = PlotFonctionB(*t);
    // Ec of (20, 3 rods) = 20 * 82 / 70 = 23.428571 -> "23.429"; 150 mm -> "175.714".
    QVERIFY(samePoints(xy(r.points), {{10, 0.11}, {23.429, 0.13}, {175.714, 0.28}}, 0));
    // The largest Ec, 175.714, is above 100, so the decade rule lifts the axis to 1000.
    QCOMPARE(r.xMax, 1000.0);
    QVERIFY(r.refus.isEmpty());
    // With Refus set, a single refusal marker sits on the last plotted point.
    t->Refus = 1;
    r = PlotFonctionB(*t);
    QCOMPARE(r.refus.size(), 1);
    QCOMPARE(r.refus[0].x, 175.714);
    QCOMPARE(r.refus[0].y, 0.28);
    QCOMPARE(r.refus[0].label, QStringLiteral("REFUS DE BATTAGE"));
    // No blow: no point, maximum 10, refusal at the pre-hole.
    t->Mesures.clear();
    r = PlotFonctionB(*t);
    QVERIFY(r.points.isEmpty());
    QCOMPARE(r.xMax, 10.0);
    QVERIFY(samePoints(xy(r.refus), {{0, 0.1}}, 0));
}

// PasH is in metres and the result is in whole millimetres. Empty, zero, negative or
// sub-millimetre values fall back to 100 mm and rewrite PasH as "0,10".
void TestPenetroCalc::intervalH_data()
{
    QTest::addColumn<QString>("pasH");
    QTest::addColumn<int>("h");
    QTest::addColumn<QString>("after");
    QTest::newRow("empty") << "" << 100 << "0,10";
    QTest::newRow("zero") << "0" << 100 << "0,10";
    QTest::newRow("below a millimetre") << "0.0005" << 100 << "0,10";
    QTest::newRow("negative counts as 0") << "-0.05" << 100 << "0,10";
    QTest::newRow("0.01") << "0.01" << 10 << "0.01";
    QTest::newRow("0.05") << "0.05" << 50 << "0.05";
    QTest::newRow("0,20") << "0,20" << 200 << "0,20";
    // 1.001 has no exact binary form, yet the millimetre value must still come out as 1001.
    QTest::newRow("1.001 not floored to 1000") << "1.001" << 1001 << "1.001";
}

void TestPenetroCalc::intervalH()
{
    QFETCH(QString, pasH);
    QFETCH(int, h);
    QFETCH(QString, after);
    // IntervalH rewrites PasH in place, so the field is checked after the call.
    auto t = makeTest();
    t->PasH = pasH;
    QCOMPARE(IntervalH(*t), h);
    QCOMPARE(t->PasH, after);
}

// The rows expect function G to count blows per interval h, scaled to a full interval. Each count
// sits at the depth where its interval starts, and one closing point at the final depth repeats
// the last count.
void TestPenetroCalc::fonctionGBlows_data()
{
    QTest::addColumn<QStringList>("mesures");
    QTest::addColumn<QString>("pre");
    QTest::addColumn<QString>("pasH");
    QTest::addColumn<PointList>("points");
    QTest::addColumn<double>("xMax");
    // 30 mm blows give 100/30 = 10/3 blows per 100 mm. Seven blows reach 210 mm, so intervals
    // start at 0, 0.1 and 0.2, and the closing point is at 0.21.
    const double third = 10.0 / 3;
    QTest::newRow("30 mm blows") << blows(7, "30") << "0" << "0,10"
                                 << PointList{{third, 0}, {third, 0.1}, {third, 0.2}, {third, 0.21}} << 10.0;
    QTest::newRow("no blow") << QStringList() << "250" << "0,10" << PointList{{0, 0.25}} << 10.0;
    // The same 150 mm blow placed after an empty line in a later row closes an interval at 100/150
    // = 2/3. Here, on the first line, it yields only a zero count at depth 0.
    QTest::newRow("one 150 mm blow never closes") << blows(1, "150") << "0" << "0,10" << PointList{{0, 0}}
                                                  << 10.0;
    // Two blows spread over 3000 mm would give about 0.067 per 100 mm, and the row expects this to
    // be raised to 0.1. The closing point at 3.0 m is still listed.
    QTest::newRow("small value floored, closing point kept")
        << QStringList{"10=1", "2990=1"} << "0" << "0,10" << PointList{{0.1, 0}, {0.1, 3.0}} << 10.0;
    QTest::newRow("empty first line: index 1 closes")
        << QStringList{"", "150=1"} << "0" << "0,10"
        << PointList{{2.0 / 3, 0}, {2.0 / 3, 0.1}, {2.0 / 3, 0.15}} << 10.0;
    // 100 blows per interval is not below 100, so the decade rule from 10 gives 1000.
    QTest::newRow("100 blows of 1 mm set the axis to 1000")
        << blows(100, "1") << "0" << "0,10" << PointList{{100, 0}, {100, 0.1}} << 1000.0;
    // Uniform soil: k blows per interval everywhere, whatever the pre-hole.
    QTest::newRow("uniform, aligned pre-hole")
        << blows(40, "10") << "100" << "0,10"
        << PointList{{10, 0.1}, {10, 0.2}, {10, 0.3}, {10, 0.4}, {10, 0.5}} << 10.0;
    // The first interval stops at 0.1 m, so its 5 blows over 50 mm scale to 10. 40 blows of 10 mm
    // end at 0.05 + 0.4 = 0.45.
    QTest::newRow("uniform, pre-hole 50 mm")
        << blows(40, "10") << "50" << "0,10"
        << PointList{{10, 0.05}, {10, 0.1}, {10, 0.2}, {10, 0.3}, {10, 0.4}, {10, 0.45}} << 10.0;
    // With h = 50 mm and a 30 mm pre-hole, the first 20 mm take 4 blows, which scale to 10 per 50
    // mm. 20 blows of 5 mm end at 0.03 + 0.1 = 0.13.
    QTest::newRow("uniform, pre-hole 30 mm, h 50")
        << blows(20, "5") << "30" << "0.05"
        << PointList{{10, 0.03}, {10, 0.05}, {10, 0.1}, {10, 0.13}} << 10.0;
    // The 250 mm blow passes both 0.1 and 0.2, so no point is made at 0.1. The two blows over 260
    // mm give 2 × 100 / 260 per interval, listed at 0 and 0.2 and closing at 0.26.
    QTest::newRow("a blow across two boundaries")
        << QStringList{"250=1", "10=1"} << "0" << "0,10"
        << PointList{{200.0 / 260, 0}, {200.0 / 260, 0.2}, {200.0 / 260, 0.26}} << 10.0;
}

void TestPenetroCalc::fonctionGBlows()
{
    QFETCH(QStringList, mesures);
    QFETCH(QString, pre);
    QFETCH(QString, pasH);
    QFETCH(PointList, points);
    QFETCH(double, xMax);
    auto t = makeTest(mesures, pre);
    t->PasH = pasH;
    // true asks for blow counts rather than MPa.
    const PenetroPlot r = PlotFonctionG(*t, true);
    QVERIFY(samePoints(xy(r.points), points));
    QCOMPARE(r.xMax, xMax);
    QVERIFY(r.refus.isEmpty());
}

void TestPenetroCalc::fonctionGDecimalDepthsCloseOnTime()
{
    // 100 blows of 0.1 mm sum to 9.99999999999998 in binary: the interval must still close at
    // the 100th blow, not one blow later.
    auto t = makeTest(blows(100, "0.1") << "5=1");
    t->PasH = "0.01";
    const PenetroPlot r = PlotFonctionG(*t, true);
    // The 100 blows fill the 10 mm interval for a count of 100. The 5 mm blow then scales to 2 per
    // 10 mm and ends at 0.015.
    QVERIFY(samePoints(xy(r.points), {{100, 0}, {2, 0.01}, {2, 0.015}}, 1e-6));
}

void TestPenetroCalc::fonctionGRefusal()
{
    // A 100 mm pre-hole plus 210 mm puts the refusal at 0.31, on the closing point whose count is
    // 10/3.
    auto t = makeTest(blows(7, "30"), "100");
    t->Refus = 1;
    const PenetroPlot r = PlotFonctionG(*t, true);
    QCOMPARE(r.refus.size(), 1);
    QVERIFY(std::abs(r.refus[0].x - 10.0 / 3) < 1e-9);
    QCOMPARE(r.refus[0].y, 0.31);
    QCOMPARE(r.refus[0].label, QStringLiteral("REFUS DE BATTAGE"));
}

void TestPenetroCalc::dynamicResistance_data()
{
    QTest::addColumn<double>("rods");
    QTest::addColumn<double>("blows");
    QTest::addColumn<QString>("qd");
    // M 64 kg, H 0.75 m, A 20 cm2, point 1.5 kg, anvil 14.1 kg, rods of 6 kg, interval 0.1 m.
    QTest::newRow("3 rods, 10/3 blows") << 3.0 << 10.0 / 3 << "5.144";
    // The rows match qd = M² g H / (A e (M + P)), where e = interval / blows, P = point + anvil +
    // rods × 6, and g = 9.80665. For one rod and one blow: 64² × 9.80665 × 0.75 / (0.002 × 0.1 ×
    // 85.6) ≈ 1.760e6 Pa, that is 1.760 MPa.
    QTest::newRow("1 rod, 1 blow") << 1.0 << 1.0 << "1.760";
    // Zero blows gives 0.000 rather than a CalcError.
    QTest::newRow("no blow") << 1.0 << 0.0 << "0.000";
}

void TestPenetroCalc::dynamicResistance()
{
    QFETCH(double, rods);
    QFETCH(double, blows);
    QFETCH(QString, qd);
    const auto t = makeTest();
    // 0.75 is the drop height in metres and 0.1 the interval in metres.
    QCOMPARE(DynamicResistance(*t, rods, blows, 0.75, 0.1), qd);
}

void TestPenetroCalc::fonctionGMpaReadsBackText()
{
    // Three rods and 750 mm drops reproduce the "3 rods, 10/3 blows" qd row.
    auto t = makeTest(blows(7, "30", "3"));
    t->HauteursChute = QStringList(7, "750");
    const PenetroPlot r = PlotFonctionG(*t, false);
    QCOMPARE(r.points.size(), 4);
    const double third = 10.0 / 3;
    // Each MPa point is DynamicResistance's three-decimal text read back as a double, so it equals
    // 5.144 exactly.
    QCOMPARE(r.points[0].x, DynamicResistance(*t, 3, third, 0.75, 0.1).toDouble());
    QCOMPARE(r.points[0].x, 5.144);
    // The closing point repeats the value of the last interval.
    QCOMPARE(r.points[3].x, r.points[2].x);
    // A missing drop-height line raises the list's index error instead of reading past the end.
    t->HauteursChute = QStringList(2, "750");
    try {
        PlotFonctionG(*t, false);
        QFAIL("no error");
    } catch (const std::out_of_range& e) {
        QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("Index de liste hors limites (2)"));
    }
    // Blows mode never reads the drop heights.
    QCOMPARE(PlotFonctionG(*t, true).points.size(), 4);
}

void TestPenetroCalc::divisorErrors_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("M + m = 0") << "Ec";
    QTest::newRow("zero point surface") << "A";
    QTest::newRow("M + P = 0") << "P";
}

// Each row zeroes one divisor: M + m for Ec, the point surface A, or M + P for qd. Every case must
// raise CalcError rather than divide.
void TestPenetroCalc::divisorErrors()
{
    QFETCH(QString, what);
    auto t = makeTest(blows(7, "30"));
    t->HauteursChute = QStringList(7, "750");
    if (what == "Ec") {
        // An empty PoidsMouton counts as zero here, so a CalcError is expected and not a
        // ConvertError.
        t->PoidsMouton = "";
        t->MasseTige = "0";
        QVERIFY_THROWS_EXCEPTION(CalcError, CorrectedPenetration(*t, "10", "1"));
        QVERIFY_THROWS_EXCEPTION(CalcError, PlotFonctionB(*t));
    } else {
        if (what == "A") {
            t->SurfacePointe = "0";
        } else {
            t->PoidsMouton = "0";
            t->MasseTige = "0";
            t->MassePointe = "0";
            t->PoidsEnclume = "0";
        }
        QVERIFY_THROWS_EXCEPTION(CalcError, DynamicResistance(*t, 1, 1, 0.75, 0.1));
        QVERIFY_THROWS_EXCEPTION(CalcError, PlotFonctionG(*t, false));
    }
}

void TestPenetroCalc::logInterpolate_data()
{
    QTest::addColumn<double>("z");
    QTest::addColumn<double>("expected");
    QTest::newRow("at 0.2") << 0.2 << 44.5;
    QTest::newRow("at 0.6") << 0.6 << 24.5;
    QTest::newRow("at 0.4: geometric mean") << 0.4 << std::sqrt(44.5 * 24.5);
    QTest::newRow("0.1, above the span") << 0.1 << 51.660;
    QTest::newRow("0.807, below the span") << 0.807 << 17.990;
}

void TestPenetroCalc::logInterpolate()
{
    QFETCH(double, z);
    QFETCH(double, expected);
    const double v = LogInterpolate(z, 44.5, 24.5);
    QVERIFY2(std::abs(v - expected) < 5e-4, qPrintable(QString::number(v, 'f', 6)));
    // The geometric mean √(44.5 × 24.5) prints as "33.019" to three decimals.
    QCOMPARE(QString::number(LogInterpolate(0.4, 44.5, 24.5), 'f', 3), QStringLiteral("33.019"));
}

// A zero or negative end value has no logarithm, so both calls must raise CalcError.
void TestPenetroCalc::logInterpolateRefusesNonPositive()
{
    QVERIFY_THROWS_EXCEPTION(CalcError, LogInterpolate(0.3, 0, 10));
    QVERIFY_THROWS_EXCEPTION(CalcError, LogInterpolate(0.3, 10, -1));
}

QTEST_GUILESS_MAIN(TestPenetroCalc)
#include "tst_penetro_calc.moc"
