/*
 * Builds the penetrogram of one test as a chart model: nineteen series in a fixed order, whose
 * positions SeriesPosition names, plus axes, background bands and pipe circles. BuildPenetrogram
 * picks function G or function B from the test, fills the matching curve and the refusal labels,
 * and adds each zone's reference and limit lines through ForEachZoneCurve. It then sets the axis
 * ranges and adds the zone boundaries, pipes and water level, and PaintBackgroundAndPipes turns
 * Series9 and Series6 into bands and circles. On an error the partly filled chart goes to the
 * caller and the error propagates; DrawPenetrogram swaps either result into the displayed chart.
 */
#include "view/penetro/PenetroChart.h"

#include "model/CourbeRef.h"
#include "model/TextNumbers.h"
#include "model/RapportPenetro.h"
#include "view/penetro/CourbesRef.h"
#include "view/penetro/PenetroCalc.h"

#include <cmath>
#include <limits>

namespace penetro {

using plat::chart::Series;
using plat::chart::SeriesStyle;

namespace {

// Shared by the reference curves (Series3) and the function G graph (Series4).
const QColor Green(0, 170, 0);

Series makeSeries(const QString& title, SeriesStyle style, const QColor& color, double width)
{
    Series s;
    s.title = title;
    s.style = style;
    s.color = color;
    s.penWidth = width;
    return s;
}

void setPoints(Series& s, const Points& pts)
{
    s.points = pts;
}

// The depth that BuildPenetrogram uses for the Y maximum: ProfGraphique run through
// FormatThousandths, then parsed.
double graphDepth(const TTestPenetro& test)
{
    return StrToFloatDot(FormatThousandths(test.ProfGraphique));
}

// The reference (green) or limit (red) curve of each zone; a zone whose key the table does not
// hold throws CurveKeyError. Raises maximum as the values are drawn, so that a drawing stopped by an error keeps the
// maximum of what it shows.
void plotCourbes(Series& series, const TTestPenetro& test, double& maximum, CurveLine line)
{
    series.clear();
    ForEachZoneCurve(test, line, [&](const ZoneCurve& zone) {
        // Zones before this one are already in the series, so a throw keeps their pieces on the
        // chart.
        if (zone.index < 0)
            throw CurveKeyError(
                QStringLiteral("Erreur : La courbe %1 n'existe pas dans la liste !").arg(zone.key).toStdString());
        // Each zone's piece starts apart from the piece of the zone above.
        if (!zone.points.isEmpty())
            series.addNullXY();
        for (const auto& p : zone.points) {
            // The running X maximum passes through DecadeRule with each drawn value, so setRanges
            // later sizes the axis to fit these curves.
            maximum = DecadeRule(maximum, p.x);
            series.addXY(p.x, p.y);
        }
    });
}

} // namespace

PenetroChart::PenetroChart()
{
    // The push order must match SeriesPosition, because Series1() to ZoneLine() reach the series
    // by index.
    auto& s = model.series;
    s.push_back(makeSeries(QStringLiteral("Series1 - Graphe fonction B"), SeriesStyle::Line, QColor(0, 0, 0), 1));
    s.push_back(makeSeries(QStringLiteral("Series2 - Courbe limite"), SeriesStyle::Line, QColor(255, 0, 0), 2));
    s.push_back(makeSeries(QStringLiteral("Series3 - Courbe de référence"), SeriesStyle::Line, Green, 2));
    s.push_back(makeSeries(QStringLiteral("Series4 - Graphe fonction G"), SeriesStyle::Line, Green, 2));
    Series refus = makeSeries(QStringLiteral("Series5 - Dessin label refus de battage"), SeriesStyle::Points,
                              QColor(0, 0, 0), 1);
    refus.labels.visible = true;
    refus.labels.bold = true;
    refus.labels.clearOfLines = true;   // below the last blow, off the curve that ends there
    s.push_back(refus);
    Series pipes = makeSeries(QStringLiteral("Series6 - Coordonnées Canalisations"), SeriesStyle::Points,
                              QColor(0, 0, 0), 1);
    pipes.active = false;
    s.push_back(pipes);
    Series water = makeSeries(QStringLiteral("Series7 - Dessin niveau eau"), SeriesStyle::Points,
                              QColor(0, 0, 255), 1);
    water.labels.visible = true;
    water.labels.offset = 27;
    water.labels.arrow = true;
    water.labels.pointTriangle = true;
    s.push_back(water);
    Series pipeLabels = makeSeries(QStringLiteral("Series8 - Dessin labels canalisations"), SeriesStyle::Points,
                                   QColor(0, 0, 0), 1);
    pipeLabels.labels.visible = true;
    pipeLabels.labels.offset = 6;
    s.push_back(pipeLabels);
    Series limit = makeSeries(QStringLiteral("Series9 - Position limite remblai-enrobage"), SeriesStyle::Points,
                              QColor(0, 0, 0), 1);
    limit.active = false;
    s.push_back(limit);
    for (int i = 1; i <= 10; ++i) {
        // i+9 numbers these Series10 to Series19, and the zone number is padded to two digits: i =
        // 3 gives "Series12 - Limite couche 03".
        Series z = makeSeries(QStringLiteral("Series%1 - Limite couche %2").arg(i + 9).arg(i, 2, 10, QChar(u'0')),
                              SeriesStyle::Line, QColor(255, 255, 255), 2);
        z.penStyle = Qt::DashLine;
        s.push_back(z);
    }

    auto& x = model.xAxis;
    x.minorGrid = true;
    // Default ranges, which setRanges replaces whenever BuildPenetrogram runs.
    x.setMinMax(1, 10);
    auto& y = model.yAxis;
    y.inverted = true;   // depth grows downward
    y.labelFormat = QStringLiteral("#,##0.0###");
    y.title = QStringLiteral("Profondeur (m)");
    y.setMinMax(0, 0.1);
}

bool ShowsZoneCurves(const TTestPenetro& test)
{
    // FonctionG equal to 1 selects a function G chart; any other value draws function B with zone
    // curves.
    return test.FonctionG != 1;
}

void ForEachZoneCurve(const TTestPenetro& test, CurveLine line, const std::function<void(const ZoneCurve&)>& visit)
{
    // The first zone starts 0.1 m below the pre-hole; each later zone starts at the bottom of the
    // one above (see the end of the loop).
    double top = 0.1;
    // Pre-hole depth divided by 1000, added to every zone depth so that points sit below ground.
    const double P = StrToFloatDot(test.ProfPreTrou) / 1000;
    for (int i = 0; i < test.Zones.count(); ++i) {
        QString objective, depthText, material, soilClass;
        ZoneCurve zone;
        zone.zone = i + 1;
        SplitZoneLine(test.Zones[i], objective, depthText, material, soilClass, zone.key);
        const double bottom = StrToFloatDot(depthText);
        zone.index = CurveTable::IndexOfCourbeRef(zone.key);
        if (zone.index >= 0) {
            const TCourbeRef& c = CourbesRef.at(zone.index);
            const bool ref = line == CurveLine::Reference;
            const double e20 = ref ? c.eR20 : c.eL20;
            const double e60 = ref ? c.eR60 : c.eL60;
            const double epr = ref ? c.eRpr : c.eLpr;
            // zD divided by 100 so it compares with the zone depths. The e lambda interpolates
            // between e20 and e60 through LogInterpolate.
            const double zD = (ref ? c.zDR : c.zDL) / 100;
            auto e = [&](double z) { return LogInterpolate(z, e20, e60); };
            auto add = [&](double x, double y) { zone.points.append({x, y, {}, false}); };
            // Zone wholly above zD: interpolated from top to bottom. Straddling zD: interpolated
            // down to zD, then vertical. Example: top 0.1, bottom 0.5, zD 0.3 gives (e(0.1),
            // P+0.1), (e(0.3), P+0.3), (e(0.3), P+0.5).
            if (bottom <= zD && e20 >= 1 && e60 >= 1) {
                add(e(top), P + top);
                add(e(bottom), P + bottom);
            } else if (top < zD && zD < bottom && e20 >= 1 && e60 >= 1) {
                add(e(top), P + top);
                add(e(zD), P + zD);
                add(e(zD), P + bottom);
            } else if (e20 > 0 && e60 > 0 && zD > 0) {
                add(e(zD), P + top);
                add(e(zD), P + bottom);
            } else if (epr > 0) {
                add(epr, P + top);
                add(epr, P + bottom);
            }
        }
        // Visited even with no points or an unknown key, so the caller decides whether that is an
        // error.
        visit(zone);
        top = bottom;
    }
}

void PlotPipes(Series& series, const TTestPenetro& test, double xMax)
{
    series.clear();
    // Each row is label, depth, diameter and X position of one of the three pipes.
    const QString* pipes[3][4] = {
        {&test.LibeleCanalisation1, &test.ProfCanalisation1, &test.DiametreCanalisation1, &test.PosXCanalisation1},
        {&test.LibeleCanalisation2, &test.ProfCanalisation2, &test.DiametreCanalisation2, &test.PosXCanalisation2},
        {&test.LibeleCanalisation3, &test.ProfCanalisation3, &test.DiametreCanalisation3, &test.PosXCanalisation3},
    };
    for (const auto& p : pipes) {
        const double depth = StrToFloatDot(*p[1]);
        // A depth of 0 means no pipe; it adds no points.
        if (depth == 0)
            continue;
        double x = StrToFloatDot(*p[3]);
        if (x == 0) {
            if (!(xMax > 0))
                RaiseInvalidOp();
            // With no X given, the pipe goes one tenth of a decade below the axis maximum: xMax
            // 100 gives 10^1.9, about 79.4. The log needs a positive xMax, hence the check above,
            // which also rejects NaN.
            x = std::pow(10.0, std::log10(xMax) - 0.1);
        }
        series.addXY(x, depth, *p[0]);
        series.addXY(x, StrToFloatDot(*p[2]) / 2000);
    }
}

void PlotWaterLevel(Series& series, const TTestPenetro& test)
{
    series.clear();
    // A depth of 0 means no water level is drawn.
    const double depth = StrToFloatDot(test.ProfNiveauEau);
    if (depth != 0)
        series.addXY(StrToFloatDot(test.PosXNiveauEau), depth, test.LibeleNiveauEau);
}

void PaintBackgroundAndPipes(PenetroChart& chart)
{
    const double inf = std::numeric_limits<double>::infinity();
    chart.model.bands.clear();
    if (chart.Series9().count() > 0) {
        // The backfill/bedding limit is read from the X of Series9's first point; the bands split
        // the whole plane at that value.
        const double limit = chart.Series9().points[0].x;
        chart.model.bands.append({-inf, limit, CouleurRemblai});
        chart.model.bands.append({limit, inf, CouleurEnrobage});
    }
    chart.model.circles.clear();
    // Cleared first so that repeated paints do not duplicate labels.
    chart.Series8().clear();
    const Series& pipes = chart.Series6();
    // Series6 holds pairs (top point, radius point); a trailing unpaired point is skipped. Each
    // pair gives one circle centred on the top point, with the second point's Y as radius.
    for (int k = 0; 2 * k + 1 < pipes.count(); ++k) {
        const auto& head = pipes.points[2 * k];
        chart.Series8().addXY(head.x, head.y, head.label);
        chart.model.circles.append({head.x, head.y, pipes.points[2 * k + 1].y, QColor(0x80, 0x80, 0x80), 2,
                                    QColor(0xC0, 0xC0, 0xC0)});
    }
}

PenetroChart BuildPenetrogram(TTestPenetro& test, PenetroChart* partial)
{
    PenetroChart chart;
    auto& xAxis = chart.model.xAxis;
    auto& yAxis = chart.model.yAxis;
    double xMax = StartXMax;
    // Function B or G points, filled as they are computed: a drawing stopped by an error still
    // shows the blows before it.
    PenetroPlot plot;
    Series* plotSeries = nullptr;
    // Copies the computed points into the chosen series and the refusal labels into Series5, and
    // takes the plot's X maximum. Clearing plotSeries makes a second call, such as the one in the
    // error handler, do nothing.
    auto takePlot = [&] {
        if (!plotSeries)
            return;
        setPoints(*plotSeries, plot.points);
        setPoints(chart.Series5(), plot.refus);
        xMax = plot.xMax;
        plotSeries = nullptr;
    };

    // X and depth ranges, also applied to a drawing stopped by an error so that what was drawn
    // shows at its place.
    auto setRanges = [&] {
        // A positive BorneMax overrides the computed maximum.
        if (test.BorneMax > 0)
            xMax = test.BorneMax;
        chart.BorneMaxAxe = xMax;
        double axisMax = xMax;
        // A lower bound at or above the maximum cannot be shown: one decade above it instead.
        if (test.BorneMin >= axisMax)
            axisMax = std::pow(10.0, std::floor(std::log10(test.BorneMin)) + 1);
        xAxis.setMinMax(test.BorneMin, axisMax);
        // At least 0.1 m deep, even when the graph depth is zero or negative.
        yAxis.setMinMax(0, std::max(graphDepth(test), 0.1));
        return axisMax;
    };

    try {
        chart.model.title = QStringLiteral("  PENETROGRAMME ") + test.NumEssai + QStringLiteral("  ");
        if (!ShowsZoneCurves(test)) {   // function G
            // The Norme variant (blow count) always uses a linear X axis.
            const bool log = test.EchelleLog && !test.Norme;
            xAxis.logarithmic = log;
            xAxis.minorTickCount = log ? 8 : 0;
            xAxis.increment = log ? 0 : 1.0;
            xAxis.inverted = false;
            const QString pas = FormatThousandths(test.ProfGraphique);
            // An empty ProfGraphique counts as 1, which takes the finest depth grid.
            const double d = test.ProfGraphique.isEmpty() ? 1.0 : StrToFloatDot(pas);
            if (d <= 10) {
                yAxis.increment = 0.2;
                yAxis.minorTickCount = 4;
            } else if (d <= 20) {
                yAxis.increment = 0.5;
                yAxis.minorTickCount = 1;
            } else {
                yAxis.increment = 1.0;
                yAxis.minorTickCount = 1;
            }
            xAxis.title = test.Norme ? QStringLiteral("Nombre de coups")
                                     : QStringLiteral("Résistance dynamique unitaire de pointe (MPa)");
            // Blow counts are drawn as steps, resistance as a line.
            chart.Series4().style = test.Norme ? SeriesStyle::Stairs : SeriesStyle::Line;
            plotSeries = &chart.Series4();
            PlotFonctionG(plot, test, test.Norme);
            takePlot();
        } else {
            xAxis.logarithmic = true;
            xAxis.minorTickCount = 8;
            xAxis.increment = 0;
            yAxis.increment = 0.1;
            yAxis.minorTickCount = 3;
            xAxis.title = QStringLiteral("Enfoncement (mm/coup)");
            xAxis.inverted = true;
            plotSeries = &chart.Series1();
            PlotFonctionB(plot, test);
            takePlot();
            // Both calls raise xMax after takePlot has set it from function B, so the axis covers
            // the curves as well.
            plotCourbes(chart.Series3(), test, xMax, CurveLine::Reference);
            plotCourbes(chart.Series2(), test, xMax, CurveLine::Limit);
        }
        // Runs after every curve, since it needs the final xMax; the pipe default position below
        // needs its result.
        const double axisMax = setRanges();

        if (test.FonctionB == 1) {
            const int z = test.Zones.count();
            const int L = test.LimiteRemblai;
            double limit = 0;
            // LimiteRemblai past the last zone puts the limit at the chart bottom; 0, a negative
            // value or no zones puts it at 0; otherwise at the bottom of zone L plus the pre-hole.
            // Example: three zones, L = 2 gives Zones[1]'s depth + P.
            if (L >= z + 1)
                limit = yAxis.maximum;
            else if (L <= 0 || z == 0)
                limit = 0;
            else
                limit = ZoneDepth(test.Zones[L - 1]) + StrToFloatDot(test.ProfPreTrou) / 1000;
            chart.Series9().addXY(limit, 0);
            // Only ten zone line series exist, so zones past the tenth get no line. Each line is
            // horizontal at the zone bottom, from X 0.01 to 100000.
            for (int i = 1; i <= std::min(z, 10); ++i) {
                const double y = ZoneDepth(test.Zones[i - 1]) + StrToFloatDot(test.ProfPreTrou) / 1000;
                chart.ZoneLine(i).addXY(0.01, y);
                chart.ZoneLine(i).addXY(100000, y);
            }
        }
        PlotPipes(chart.Series6(), test, axisMax);
        PlotWaterLevel(chart.Series7(), test);
        PaintBackgroundAndPipes(chart);
    } catch (...) {
        if (partial) {
            // Keeps the blows computed before the error, then ranges and bands. Errors from
            // setRanges are ignored here, so the original error is the one rethrown.
            takePlot();
            try {
                setRanges();
            } catch (...) {
            }
            PaintBackgroundAndPipes(chart);
            *partial = std::move(chart);
        }
        throw;
    }
    return chart;
}

void DrawPenetrogram(PenetroChart& chart, TRapportPenetro& job, int k)
{
    // Out-of-range k leaves the chart untouched.
    if (k < 1 || k > job.NbTests())
        return;
    TTestPenetro& test = *job.GetTest(k);
    PenetroChart fresh;
    try {
        // fresh is also the partial target: on an error BuildPenetrogram has moved the partial
        // drawing into it before rethrowing.
        fresh = BuildPenetrogram(test, &fresh);
    } catch (...) {
        chart = std::move(fresh);
        throw;
    }
    chart = std::move(fresh);
}

} // namespace penetro
