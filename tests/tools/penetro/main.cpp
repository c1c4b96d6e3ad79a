// penetro FILE                       prints, for each test of a job file, Ec per blow line, the
//                                    function B and function G points with their X maxima, the
//                                    X maximum of the test's chart and, per zone (numbered from
//                                    1), its curve key, the table index the lookup gives and the
//                                    points of the limit and reference lines drawn, as JSON.
//                                    The curve table is built as the program builds it at start:
//                                    the built-in rows, then the user curves of the data folder.
// penetro FILE --png N OUT [W H]     renders the penetrogram of test N (1-based) to a PNG file,
//                                    W x H pixels (default 500 x 916)
#include "model/TextNumbers.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "view/penetro/CourbesRef.h"
#include "view/penetro/CourbesRefFile.h"
#include "view/penetro/PenetroCalc.h"
#include "view/penetro/PenetroChart.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

int usage()
{
    std::fputs("usage: penetro FILE\n       penetro FILE --png N OUT [WIDTH HEIGHT]\n", stderr);
    return 2;
}

void warn(const QString& text)
{
    std::fprintf(stderr, "penetro: %s\n", text.toLocal8Bit().constData());
}

int fail(const QString& text)
{
    warn(text);
    return 1;
}

QJsonArray pointsJson(const penetro::Points& points)
{
    QJsonArray out;
    for (const auto& p : points) {
        QJsonArray a{p.x, p.y};
        if (!p.label.isEmpty())
            a.append(p.label);
        out.append(a);
    }
    return out;
}

QJsonObject plotJson(const penetro::PenetroPlot& plot)
{
    return QJsonObject{{"points", pointsJson(plot.points)}, {"refus", pointsJson(plot.refus)}, {"xMax", plot.xMax}};
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Per zone, the lines the chart draws: none for a chart that shows no zone curve.
QJsonArray curvesJson(const TTestPenetro& test)
{
    const bool shown = penetro::ShowsZoneCurves(test);
    QJsonArray zones;
    penetro::ForEachZoneCurve(test, penetro::CurveLine::Limit, [&](const penetro::ZoneCurve& z) {
        zones.append(QJsonObject{{"zone", z.zone}, {"key", z.key}, {"index", z.index},
                                 {"limit", shown ? pointsJson(z.points) : QJsonArray()}});
    });
    qsizetype i = 0;
    penetro::ForEachZoneCurve(test, penetro::CurveLine::Reference, [&](const penetro::ZoneCurve& z) {
        QJsonObject o = zones.at(i).toObject();
        o.insert("reference", shown ? pointsJson(z.points) : QJsonArray());
        zones[i++] = o;
    });
    return zones;
}

// As the program's start: a user-curve file that cannot be read leaves the user curves out.
void loadCurveTable()
{
    QList<CurveTable::CurveRow> rows;
    const QString path = CurveFile::FileToRead();
    if (!path.isEmpty()) {
        try {
            rows = CurveFile::Read(path);
        } catch (const std::exception& e) {
            warn(QStringLiteral("%1: %2").arg(path, errorText(e)));
        }
    }
    const int leftOut = CurveTable::LoadCourbesRef(rows);
    if (leftOut > 0)
        warn(QStringLiteral("%1 user curve(s) left out of the full table").arg(leftOut));
}

QJsonObject testJson(TTestPenetro& test, int index)
{
    QJsonObject o{{"index", index}, {"NumEssai", test.NumEssai}, {"FonctionB", test.FonctionB},
                  {"FonctionG", test.FonctionG}, {"Norme", test.Norme}, {"PasH", test.PasH}};
    try {
        QJsonArray ec;
        for (const QString& line : test.Mesures.items()) {
            // As the measures grid: an empty line is a row of zeros.
            ec.append(penetro::CorrectedPenetration(test, FloatToStrDot(NameAsFloat(line)),
                                                    FloatToStrDot(ValueAsFloat(line))));
        }
        o.insert("ec", ec);
    } catch (const std::exception& e) {
        o.insert("ecError", errorText(e));
    }
    try {
        o.insert("fonctionB", plotJson(penetro::PlotFonctionB(test)));
    } catch (const std::exception& e) {
        o.insert("fonctionBError", errorText(e));
    }
    try {
        TTestPenetro copy = test;   // function G may rewrite PasH
        o.insert("fonctionG", plotJson(penetro::PlotFonctionG(copy, test.Norme)));
    } catch (const std::exception& e) {
        o.insert("fonctionGError", errorText(e));
    }
    try {
        // The X maximum of the test's chart: curves and the fixed upper bound included.
        TTestPenetro copy = test;
        o.insert("xMax", penetro::BuildPenetrogram(copy).BorneMaxAxe);
    } catch (const std::exception& e) {
        o.insert("chartError", errorText(e));
    }
    try {
        o.insert("curves", curvesJson(test));
    } catch (const std::exception& e) {
        o.insert("curvesError", errorText(e));
    }
    return o;
}

int renderPng(TRapportPenetro& job, int index, const QString& out, int width, int height)
{
    if (index < 1 || index > job.NbTests())
        return fail(QStringLiteral("no test %1").arg(index));
    penetro::PenetroChart chart;
    QString error;
    try {
        penetro::DrawPenetrogram(chart, job, index);
    } catch (const std::exception& e) {
        error = errorText(e);   // still render what was drawn
    }
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        plat::chart::paint(p, QRectF(0, 0, width, height), chart.model);
    }
    if (!img.save(out, "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(out));
    if (!error.isEmpty())
        return fail(error);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    try {
        loadCurveTable();
    } catch (const std::exception& e) {
        return fail(errorText(e));
    }
    Settings settings;
    TRapportPenetro job(settings);
    if (job.LoadFromFile(args[0]) != LoadResult::Loaded)
        return fail(QStringLiteral("cannot read %1").arg(args[0]));

    if (args.size() >= 2) {
        if (args[1] != QLatin1String("--png") || (args.size() != 4 && args.size() != 6))
            return usage();
        bool ok = true;
        const int index = args[2].toInt(&ok);
        if (!ok)
            return usage();
        int width = 500, height = 916;
        if (args.size() == 6) {
            width = args[4].toInt(&ok);
            if (ok)
                height = args[5].toInt(&ok);
            if (!ok || width < 50 || height < 50 || width > 20000 || height > 20000)
                return usage();
        }
        return renderPng(job, index, args[3], width, height);
    }

    QJsonArray tests;
    for (int i = 1; i <= job.NbTests(); ++i)
        tests.append(testJson(*job.GetTest(i), i));
    const QByteArray text = QJsonDocument(QJsonObject{{"tests", tests}}).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    return 0;
}
