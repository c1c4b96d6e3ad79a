#pragma once
// The numbers behind a penetrogram: corrected penetration per blow, blow counts or dynamic point
// resistance per depth interval, the X-axis maximum and the log-linear curve interpolation.
// No widget: the chart builder and the report call these, tests drive them directly.
#include "platform/chart/Chart.h"

#include <QString>
#include <QVector>
#include <stdexcept>

class TTestPenetro;

namespace penetro {

// A floating-point fault (zero divisor, log of a non-positive number), with the French text the
// user sees. Raised instead of drawing inf or NaN. A missing list line raises the string list's
// own index error (std::out_of_range).
class CalcError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// "Division de virgule flottante par zéro"
[[noreturn]] void RaiseZeroDivide();
// "Opération en virgule flottante incorrecte"
[[noreturn]] void RaiseInvalidOp();

constexpr double Gravity = 9.80665;           // m/s2
constexpr double StartXMax = 10;              // X-axis maximum before any value
constexpr double SmallestGValue = 0.1;        // smallest function G value plotted
constexpr double DepthTolerance = 1e-9;       // mm: sums of decimal penetrations drift in binary

const QString RefusLabel = QStringLiteral("REFUS DE BATTAGE");

using Points = QVector<plat::chart::ChartPoint>;

struct PenetroPlot {
    Points points;          // in insertion order
    Points refus;           // the refusal label's point, when the test ends in refusal
    double xMax = StartXMax;
};

// Ec = Xc (n m + M) / (M + m) as "0.000" with a point. The rods text is read as a whole number.
// Throws plat::ConvertError on a text that is no number, CalcError when M + m is 0.
QString CorrectedPenetration(const TTestPenetro& test, const QString& xcText, const QString& rodsText);

// The X-axis maximum after plotting v: when v is above it, the next power of ten above v.
double DecadeRule(double maximum, double v);

// Function B: one point (Ec, depth after the blow in m) per non-empty blow line. The plot is
// filled as the blows are read, so an error leaves it with what was added before.
void PlotFonctionB(PenetroPlot& plot, const TTestPenetro& test);
PenetroPlot PlotFonctionB(const TTestPenetro& test);

// The interval h in whole millimetres; 0 or less gives 100 and rewrites PasH as "0,10"
// (without marking the job modified).
int IntervalH(TTestPenetro& test);

// Function G: one value per interval of h mm, as blows per interval (norme) or as qd in MPa.
// Filled as it goes, like function B.
void PlotFonctionG(PenetroPlot& plot, TTestPenetro& test, bool norme);
PenetroPlot PlotFonctionG(TTestPenetro& test, bool norme);

// qd in MPa by the Dutch driving formula, as "0.000" with a point, with the masses and the
// point surface of the test. Throws CalcError on a zero divisor.
QString DynamicResistance(const TTestPenetro& test, double rods, double blows, double dropHeightM,
                          double intervalM);

// e20 (e60 / e20) ^ ((z - 0.2) / 0.4). Both values must be positive, else CalcError.
double LogInterpolate(double z, double e20, double e60);

// The graph depth (m) that shows every pipe whole: the greatest of depth and each pipe's depth
// plus its diameter (mm). anyPipe, when given, tells whether a pipe has a depth other than 0.
// Throws plat::ConvertError on a field that is no number.
double DepthShowingPipes(const TTestPenetro& test, double depth, bool* anyPipe = nullptr);

} // namespace penetro
