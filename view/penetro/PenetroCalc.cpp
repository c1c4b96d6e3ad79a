/*
 * Computes the points of the two penetrogram curves from a test's blow lines. Function B plots
 * each blow's corrected penetration against the depth reached. Function G groups the blows into
 * intervals of h millimetres and plots blows per interval, or the dynamic resistance qd. Each
 * division goes through divide, so a zero divisor or a non-finite result becomes a CalcError with
 * a French text instead of an inf or NaN point. Both plotters reset the plot, then append as they
 * go, and DecadeRule raises xMax to the next power of ten whenever a value passes it.
 */
#include "view/penetro/PenetroCalc.h"

#include "model/TextNumbers.h"
#include "model/RapportPenetro.h"
#include "platform/Numbers.h"

#include <cmath>

namespace penetro {

void RaiseZeroDivide()
{
    throw CalcError(QStringLiteral("Division de virgule flottante par zéro").toStdString());
}

void RaiseInvalidOp()
{
    throw CalcError(QStringLiteral("Opération en virgule flottante incorrecte").toStdString());
}

namespace {

// a / b with floating-point faults raised as errors, never inf or NaN.
double divide(double a, double b)
{
    if (b == 0) {
        // 0/0 and NaN/0 are invalid operations and any other numerator over 0 is a zero division;
        // a nonzero divisor can still overflow, as in 1e308 / 1e-10, which the check below reports
        // as an invalid operation.
        if (a == 0 || std::isnan(a))
            RaiseInvalidOp();
        RaiseZeroDivide();
    }
    const double r = a / b;
    if (!std::isfinite(r))
        RaiseInvalidOp();
    return r;
}

// The two texts of a blow line "Xc=rods", split as NameAsFloat and ValueAsFloat split it.
QString xcText(const QString& line)
{
    const qsizetype p = line.indexOf(u'=');
    // A line without "=" has no Xc text and is all rods text.
    return p < 0 ? QString() : line.left(p);
}

QString rodsText(const QString& line)
{
    const qsizetype p = line.indexOf(u'=');
    return p < 0 ? line : line.mid(p + 1);
}

} // namespace

QString CorrectedPenetration(const TTestPenetro& test, const QString& xcText, const QString& rods)
{
    const double xc = StrToFloatDot(xcText);
    const int n = plat::StrToInt(rods);
    const double M = StrToFloatDot(test.PoidsMouton);
    const double m = StrToFloatDot(test.MasseTige);
    // Example: Xc 10, n = 2 rods of m 5, M 20 gives 10 × (10 + 20) / 25 = 12, returned as
    // "12.000".
    const double ec = divide(xc * (n * m + M), M + m);
    return FormatFloatDot(QStringLiteral("0.000"), ec);
}

double DecadeRule(double maximum, double v)
{
    if (v > maximum) {
        // A v above maximum that is not positive means maximum is zero or negative, where log10
        // would give -inf or NaN, so it is refused.
        if (!(v > 0))
            RaiseInvalidOp();
        // log10 is exact on powers of ten, so 100 gives 1000 and 99.9 gives 100.
        return std::pow(10.0, std::floor(std::log10(v)) + 1);
    }
    return maximum;
}

void PlotFonctionB(PenetroPlot& r, const TTestPenetro& test)
{
    r = PenetroPlot();
    // Depth is in mm: it starts at the pre-hole depth and grows by each blow's raw Xc, while the
    // plotted x is the corrected Ec; points divide it by 1000 to give metres.
    double depth = StrToFloatDot(test.ProfPreTrou);
    double x = 0;
    for (int i = 0; i < test.Mesures.count(); ++i) {
        const QString& line = test.Mesures[i];
        if (line.isEmpty())
            continue;
        const double xc = StrToFloatDot(xcText(line));
        // Ec passes through its "0.000" text, so the plotted value is rounded to three decimals.
        x = StrToFloatDot(CorrectedPenetration(test, xcText(line), rodsText(line)));
        r.xMax = DecadeRule(r.xMax, x);
        depth += xc;
        r.points.append({x, depth / 1000, {}, false});
    }
    // The refusal label sits at the last blow's Ec and the final depth; with no non-empty line, x
    // is 0 and the depth is the pre-hole.
    if (test.Refus != 0)
        r.refus.append({x, depth / 1000, RefusLabel, false});
}

PenetroPlot PlotFonctionB(const TTestPenetro& test)
{
    PenetroPlot r;
    PlotFonctionB(r, test);
    return r;
}

int IntervalH(TTestPenetro& test)
{
    // A hair above so that "1.001" gives 1001 and not 1000.
    const double h = std::floor(StrToFloatDot(test.PasH) * 1000 + 1e-9);
    // PasH in metres becomes mm, so "0.25" gives 250; zero, a negative value or NaN falls back to
    // 100 mm.
    if (!(h > 0)) {
        test.PasH = QStringLiteral("0,10");
        return 100;
    }
    return plat::ClampToInt(h);
}

QString DynamicResistance(const TTestPenetro& test, double rods, double blows, double dropHeightM,
                          double intervalM)
{
    const double M = StrToFloatDot(test.PoidsMouton);
    const double m = StrToFloatDot(test.MasseTige);
    const double A = StrToFloatDot(test.SurfacePointe) * 0.0001;
    const double P = StrToFloatDot(test.MassePointe) + rods * m + StrToFloatDot(test.PoidsEnclume);
    // qd = (blows / interval) M² g H / ((M + P) A), then divided by 1000000; A is SurfacePointe
    // times 0.0001.
    const double qd = divide(divide(blows, intervalM) * M * M * Gravity * dropHeightM, (M + P) * A) / 1000000;
    return FormatFloatDot(QStringLiteral("0.000"), qd);
}

double LogInterpolate(double z, double e20, double e60)
{
    if (e20 == 0 || e60 == 0)
        RaiseZeroDivide();
    if (!(e20 > 0) || !(e60 > 0))
        RaiseInvalidOp();
    // A straight line in log10 between z 0.2 and z 0.6: z 0.2 gives e20, z 0.6 gives e60, and z
    // 0.4 gives their geometric mean, e.g. 10 and 1000 give 100.
    return std::pow(10.0, std::log10(e20) + std::log10(e60 / e20) * (z - 0.2) / 0.4);
}

void PlotFonctionG(PenetroPlot& r, TTestPenetro& test, bool norme)
{
    r = PenetroPlot();
    const int hInt = IntervalH(test);
    const double h = hInt;
    const double pre = StrToFloatDot(test.ProfPreTrou);
    double depth = pre;
    double start = pre;
    double N = 0;
    double value = 0;
    double total = 0;

    // The first multiple of h above start: start + h once intervals are aligned on the surface,
    // but the first interval may begin at a pre-hole that is not a multiple of h.
    auto endOf = [&](double s) { return (std::floor((s + DepthTolerance) / h) + 1) * h; };
    // For the norme curve the blows per interval are plotted as they are; otherwise they become
    // qd, using the rods and drop height of line lineIndex.
    auto valueFor = [&](double p, int lineIndex) {
        if (norme)
            return p;
        // A missing line raises the list's own index error.
        const double rods = ValueAsFloat(test.Mesures.at(lineIndex));
        const double H = StrToFloatDot(test.HauteursChute.at(lineIndex)) / 1000;
        return StrToFloatDot(DynamicResistance(test, rods, p, H, h / 1000));
    };

    for (int i = 0; i < test.Mesures.count(); ++i) {
        const QString& line = test.Mesures[i];
        if (line.isEmpty())
            continue;
        N += 1;
        const double xc = NameAsFloat(line);
        depth += xc;
        // Because of i > 0, the first line never closes an interval, whatever its penetration.
        if (depth + DepthTolerance >= endOf(start) && i > 0) {
            // Blows are scaled to a full interval: 5 blows over 125 mm with h 100 gives 5 × 100 /
            // 125 = 4.
            const double p = divide(N * h, depth - start);
            value = valueFor(p, i - 1);
            r.xMax = DecadeRule(r.xMax, value);
            if (value < SmallestGValue)
                value = SmallestGValue;
            r.points.append({value, start / 1000, {}, false});
            // Carry only the blows that lie past the new start: a blow that crossed several
            // boundaries, or a first interval cut short by the pre-hole, must not count twice.
            const double newStart = std::floor((depth + DepthTolerance) / h) * h;
            // Example with h 100: start 0, depth 125 after N = 5 gives newStart 100, and 5 × 25 /
            // 125 = 1 blow is carried into the next interval.
            N = std::max(0.0, divide(N * (depth - newStart), depth - start));
            start = newStart;
        }
        total += xc;
    }

    // A partial last interval, longer than the tolerance and short of its end, is drawn as a step
    // from start to depth, using the last line's rods and drop height; otherwise one closing point
    // repeats the last value at start.
    if (depth - start > DepthTolerance && endOf(start) - depth > DepthTolerance && test.Mesures.count() >= 1) {
        const double p = divide(N * h, depth - start);
        value = valueFor(p, test.Mesures.count() - 1);
        r.xMax = DecadeRule(r.xMax, value);
        if (value < SmallestGValue)
            value = SmallestGValue;
        r.points.append({value, start / 1000, {}, false});
        r.points.append({value, depth / 1000, {}, false});
    } else {
        r.points.append({value, start / 1000, {}, false});
    }
    if (test.Refus != 0)
        r.refus.append({value, (pre + total) / 1000, RefusLabel, false});
}

PenetroPlot PlotFonctionG(TTestPenetro& test, bool norme)
{
    PenetroPlot r;
    PlotFonctionG(r, test, norme);
    return r;
}

double DepthShowingPipes(const TTestPenetro& test, double depth, bool* anyPipe)
{
    // The three pipes as depth and diameter text pairs, so the loop treats them alike.
    const QString* const pipes[3][2] = {{&test.ProfCanalisation1, &test.DiametreCanalisation1},
                                        {&test.ProfCanalisation2, &test.DiametreCanalisation2},
                                        {&test.ProfCanalisation3, &test.DiametreCanalisation3}};
    bool any = false;
    for (const auto& p : pipes) {
        const double top = StrToFloatDot(*p[0]);
        // Only the depth decides anyPipe, but a diameter alone still counts: depth 2.5 and a pipe
        // at 3 with diameter 200 give 3.2.
        any = any || top != 0;
        depth = std::max(depth, top + StrToFloatDot(*p[1]) / 1000);
    }
    if (anyPipe)
        *anyPipe = any;
    return depth;
}

} // namespace penetro
