#pragma once
// The penetrogram of a test as a chart model: the test view shows it, the report draws it on a
// page and prints the points of its function G series. No widget here.
#include "platform/chart/Chart.h"
#include "view/penetro/PenetroCalc.h"

#include <QString>
#include <functional>
#include <stdexcept>

class TTestPenetro;
class TRapportPenetro;

namespace penetro {

// Positions of the series in the chart's list.
enum SeriesPosition {
    PosSeries1 = 0,   // function B
    PosSeries2,       // limit curves
    PosSeries3,       // reference curves
    PosSeries4,       // function G
    PosSeries5,       // refusal label
    PosSeries6,       // pipe coordinates (data only)
    PosSeries7,       // water level
    PosSeries8,       // pipe labels
    PosSeries9,       // backfill/bedding limit (data only)
    PosSeries10,      // first of the ten zone limit lines
    SeriesCount = PosSeries10 + 10,
};

// A curve key missing from the reference-curve table.
class CurveKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PenetroChart {
public:
    PenetroChart();   // empty, with the series' kinds, colours and titles set

    plat::chart::ChartModel model;
    double BorneMaxAxe = 0;   // X maximum of the last drawing

    plat::chart::Series& series(int position) { return model.series.at(position); }
    const plat::chart::Series& series(int position) const { return model.series.at(position); }
    plat::chart::Series& Series1() { return series(PosSeries1); }
    plat::chart::Series& Series2() { return series(PosSeries2); }
    plat::chart::Series& Series3() { return series(PosSeries3); }
    plat::chart::Series& Series4() { return series(PosSeries4); }
    plat::chart::Series& Series5() { return series(PosSeries5); }
    plat::chart::Series& Series6() { return series(PosSeries6); }
    plat::chart::Series& Series7() { return series(PosSeries7); }
    plat::chart::Series& Series8() { return series(PosSeries8); }
    plat::chart::Series& Series9() { return series(PosSeries9); }
    plat::chart::Series& ZoneLine(int zone) { return series(PosSeries10 + zone - 1); }   // 1..10
};

// Rebuilds the chart for test k (1-based) of the job; k outside 1..NbTests leaves it as it was.
// The drawing is built apart and then swapped in, so the chart never mixes two tests: on an
// error the chart shows what was drawn of test k, and the error propagates.
void DrawPenetrogram(PenetroChart& chart, TRapportPenetro& job, int k);

// The chart of one test. Writes PasH back as "0,10" when it reads 0 (function G). Throws on an
// unreadable number, a zero divisor or a curve key that the table does not hold; partial, when
// given, then receives what was drawn.
PenetroChart BuildPenetrogram(TTestPenetro& test, PenetroChart* partial = nullptr);

enum class CurveLine { Reference, Limit };

// True when the test's chart shows the zones' reference and limit lines (function B);
// a function G chart shows none.
bool ShowsZoneCurves(const TTestPenetro& test);

// One zone's piece of a reference or limit line, as the chart draws it.
struct ZoneCurve {
    int zone = 0;     // 1-based, in the order the test holds its zones
    QString key;      // the zone's curve key
    int index = -1;   // the table entry the lookup gives; -1 when the table does not hold the key
    Points points;    // (value on the X axis, depth in m below ground); none when nothing is drawn
};

// Hands each zone's piece of the line to visit, in stored order; each zone starts where the one
// above ends, the first 0.1 m below the pre-hole. A number that cannot be read throws, after
// the zones before it were visited.
void ForEachZoneCurve(const TTestPenetro& test, CurveLine line, const std::function<void(const ZoneCurve&)>& visit);

// Two points per pipe: (x, top depth, label) then (x, radius in m).
void PlotPipes(plat::chart::Series& series, const TTestPenetro& test, double xMax);
void PlotWaterLevel(plat::chart::Series& series, const TTestPenetro& test);

// What the test view paints around the series at each drawing: the backfill/bedding bands from
// Series9, the pipe circles and their labels (Series8) from Series6.
void PaintBackgroundAndPipes(PenetroChart& chart);

} // namespace penetro
