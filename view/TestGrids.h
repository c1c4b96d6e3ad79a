#pragma once
// The texts of the test view's three grids (blows, rod torques, homogeneous zones) and of the
// backfill/bedding gauge, computed from a test without any widget.
#include <QString>
#include <QStringList>
#include <QVector>

class TTestPenetro;

namespace penetro {

// One row per blow line, empty lines included: rods, depth (m, four decimals with the user's
// decimal separator, carried from row to row as text), Xc "0.0", Ec "0.000", drop height
// H / 1000 "0.000". Rows are appended as they are computed: a line that cannot be read, or a
// missing drop-height line, throws and leaves the rows before it.
void FillMeasuresRows(const TTestPenetro& test, QVector<QStringList>& rows);

// One row per torque line: the band (text before the first "="; empty without "=") and
// FloatToStrDot of the value, empty when it is no number.
QVector<QStringList> TorqueRows(const TTestPenetro& test);

// The zone grid's rows (one empty row when there is no zone) and the gauge.
struct ZonesGrid {
    QVector<QStringList> rows;   // five fields per zone, in stored order
    int gaugeMaximum = 0;        // zones + 1; unchanged (-1) when there is no zone
    int gaugeHeight = 0;         // 21 pixels per gauge step
    int gaugeValue = 0;          // LimiteRemblai
};
constexpr int GaugeRowHeight = 21;
ZonesGrid ZoneRows(const TTestPenetro& test);

// The depth text of the measures grid: value with four decimals, the user's decimal separator,
// at least six characters.
QString MeasureDepthText(double metres);

} // namespace penetro
