// The penetrogram page of a test: its chart, result bands and pipe diagram, the left column
// of its facts and the photo.
#include "report/pages/PageDrawers.h"

#include "model/TextNumbers.h"
#include "model/Pictures.h"
#include "model/RapportPenetro.h"
#include "platform/Numbers.h"
#include "platform/DateTime.h"
#include "platform/StringList.h"
#include "platform/chart/Chart.h"
#include "report/ReportLayout.h"
#include "report/SuperPrint.h"
#include "report/pages/PageParts.h"
#include "view/penetro/PenetroCalc.h"
#include "view/penetro/PenetroChart.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace report;

namespace {

const QString Times = QStringLiteral("Times New Roman");
// The photo of a crowded test keeps at least this height (tenths of a mm) of its 50 mm.
constexpr int PhotoLeastHeight = 200;

TColor windowsColor(const QColor& c)
{
    return TColor(c.red()) | TColor(c.green()) << 8 | TColor(c.blue()) << 16;
}

QString commaTextLines(const QString& commaText)
{
    plat::StringList list;
    list.setCommaText(commaText);
    return list.items().join(u'\n');
}

QString torqueText(const QString& line)
{
    QString text = line;
    const qsizetype eq = text.indexOf(u'=');
    if (eq >= 0)
        text.replace(eq, 1, QStringLiteral(" = "));
    return text + QStringLiteral(" N.m");
}


// The head of a penetrogram page's left column, laid out downwards from its top with a style.
// One pass draws only when asked, so the same steps measure the head and then draw it.
class ColumnHead {
public:
    ColumnHead(TSuperPrint& engine, const TTestPenetro& shown, const ColumnStyle& style, int top, bool drawing)
        : e(engine), test(shown), st(style), draw(drawing), y(top), end(top)
    {
        e.UseFont(Times, st.zoneFont, 0, Black);
        zs = e.TextHeight(ag) + H(5);
        e.UseFont(Times, st.textFont, 0, Black);
        e.SetTextAlign(0, 0);
        ts = e.TextHeight(ag) + H(st.textGap);
    }

    // Lays out (and draws) every item; returns where its last text ends.
    int run()
    {
        const bool fonctionB = test.FonctionB == 1;
        identification(fonctionB);
        function();
        if (fonctionB)
            zones();
        depths();
        torques(fonctionB);
        accreditation();
        observations();
        e.SetFontStyle(0);
        return end;
    }

private:
    int X(int v) const { return e.ToDeviceX(v); }
    int H(int v) const { return e.ToDeviceH(v); }

    // A text word-wrapped from x1 to x2 at the position, in lines of the given step: all of
    // it, or at most maxLines when a count is given (set smaller, or cut with "…", when it
    // needs more). Returns the lines it takes.
    int block(int at, int step, const QString& value, int x1, int x2, int maxLines = 0)
    {
        const int lineHeight = e.TextHeight(ag);
        TTextPlace place;
        place.maxLines = maxLines;
        const int room = maxLines > 0 ? maxLines : 100000;
        const TFittedText fitted = e.FitText(RectLTRB(X(x1), at, X(x2), at + room * lineHeight), value, place);
        if (draw)
            e.DrawFitted(fitted);
        const int lines = std::max(1, fitted.lineCount());
        end = std::max(end, at + (lines - 1) * step + lineHeight);
        return lines;
    }
    void text(const QString& value, int maxLines = 0) { y += block(y, ts, value, 10, 690, maxLines) * ts; }
    void heading(const QString& value)
    {
        e.SetFontStyle(fsUnderline);
        text(value);
        e.SetFontStyle(0);
    }
    void rule()
    {
        if (draw)
            e.Line(X(0), y, X(700), y);
    }
    void separator()
    {
        y += H(st.ruleSpace);
        rule();
        y += H(st.ruleSpace);
    }

    // Identification, each text in the lines it is given.
    void identification(bool fonctionB)
    {
        text(QStringLiteral("Adresse : ") + test.Adresse, 2);
        text(QStringLiteral("Date : ") + testDate(test.DateEssai), 1);
        text(QStringLiteral("Type d'ouvrage : ") + test.TypeOuvrage, 2);
        if (fonctionB)
            text(QStringLiteral("Origine de la classification : ") + test.OriginesClassif, 3);
        if (!test.LocalisRegard && !test.LocalisAutre.isEmpty())
            text(QStringLiteral("Localisation : ") + test.LocalisAutre, 3);
        if (test.Latitude == 0 && test.Longitude == 0)
            text(QStringLiteral("Coord. GPS du point : Non déterminées"), 3);
        else
            text(QStringLiteral("Coord. GPS du point : ") + formatNumber(QStringLiteral("0.00000000"), test.Latitude)
                     + QStringLiteral(" / ") + formatNumber(QStringLiteral("0.00000000"), test.Longitude),
                 3);
    }

    void function()
    {
        separator();
        heading(QStringLiteral("Fonction utilisée :"));
        if (test.FonctionB == 1)
            text(QStringLiteral("Fonction B - conforme à la norme NF P94-063"));
        if (test.FonctionG == 1)
            text(QStringLiteral("Fonction G - conforme à la norme NF EN ISO 22476-2"));
        y += H(st.ruleSpace);
    }

    // Homogeneous zones (function B), at least 15 of the table's lines.
    void zones()
    {
        const int start = y;
        e.UseFont(Times, st.zoneFont, 0, Black);
        if (test.Zones.count() == 0) {
            rule();
            y += H(st.ruleSpace);
            e.SetFontStyle(fsUnderline);
            y += block(y, zs, QStringLiteral("Objectifs de densification et classification des matériaux :"), 10,
                       690) * zs;
            e.SetFontStyle(0);
            y += block(y, zs, QStringLiteral("NON DEFINIS"), 10, 690) * zs;
        } else {
            zoneTable();
        }
        y = std::max(y, start + 15 * zs);
        y += H(st.ruleSpace);
        e.UseFont(Times, st.textFont, 0, Black);
    }

    void zoneTable()
    {
        y += zs;
        const int gridTop = y - H(3);
        if (draw) {
            e.SetBrushColor(LightGrey);
            e.SetBrushStyle(0);
            e.Rectangle(X(0), gridTop, X(700) + 1, gridTop + 2 * zs);
            e.SetBrushStyle(1);
            e.SetTextAlign(2, 0);
            e.TextOut(X(80), y, QStringLiteral("Profondeur"));
            e.TextOut(X(190), y, QStringLiteral("Obj"));
            e.TextOut(X(280), y, QStringLiteral("Classe"));
            e.TextOut(X(520), y, QStringLiteral("Matériau"));
            e.TextOut(X(80), y + zs, QStringLiteral("couche (m)"));
            e.SetTextAlign(0, 0);
        }
        y += 2 * zs;
        end = std::max(end, y);
        double previous = 0;
        for (int i = 0; i < test.Zones.count(); ++i) {
            QString objective, depthText, material, soilClass, key;
            SplitZoneLine(test.Zones[i], objective, depthText, material, soilClass, key);
            const double depth = StrToFloatDot(depthText);
            if (draw) {
                // Each centred in its cell of the row.
                auto cell = [&](int x1, int x2) { return RectLTRB(X(x1) + H(5), y, X(x2) - H(5), y + zs); };
                e.SetTextAlign(2, 0);
                e.TextInBox(X(80), y, formatNumber(QStringLiteral("0.00"), previous) + QStringLiteral(" à ")
                                          + formatNumber(QStringLiteral("0.00"), depth), cell(0, 160));
                e.TextInBox(X(190), y, objective, cell(160, 220));
                e.TextInBox(X(280), y, key.left(std::max<qsizetype>(0, key.size() - objective.size())), cell(220, 340));
                e.SetTextAlign(0, 0);
            }
            // The whole material, however many lines it takes.
            y += block(y, zs, material, 350, 695) * zs;
            if (draw)
                e.Line(X(0), y - H(3), X(700), y - H(3));
            previous = depth;
        }
        if (draw)
            for (int x : {160, 220, 340})
                e.Line(X(x), gridTop, X(x), y - H(3));
    }

    void depths()
    {
        rule();
        y += H(st.ruleSpace);
        text(QStringLiteral("Profondeur visée : ") + FormatThousandths(test.ProfVisee) + QStringLiteral(" m"));
        text(QStringLiteral("Profondeur atteinte : ") + FormatThousandths(test.ProfAtteinte) + QStringLiteral(" m"));
        text(QStringLiteral("Nombre de coups : ") + test.NbrCoups);
        separator();
    }

    // Torques in two columns; a row is as high as the longer of its two readings.
    void torques(bool fonctionB)
    {
        heading(fonctionB ? QStringLiteral("Couples de frottement (Max=32,8 N.m) :")
                          : QStringLiteral("Couples de frottement :"));
        const int n = test.Couples.count();
        if (n == 0) {
            text(QStringLiteral("Non mesurés"));
        } else {
            const int rows = (n + 1) / 2;
            for (int k = 0; k < rows; ++k) {
                int lines = block(y, ts, torqueText(test.Couples[k]), 10, 330);
                if (rows + k < n)
                    lines = std::max(lines, block(y, ts, torqueText(test.Couples[rows + k]), 350, 690));
                y += lines * ts;
            }
        }
        separator();
    }

    void accreditation()
    {
        if (test.Accreditation.isEmpty())
            return;
        heading(QStringLiteral("Accréditation :"));
        text(commaTextLines(test.Accreditation));
        separator();
    }

    // All the observations, above the foot part.
    void observations()
    {
        heading(QStringLiteral("Observations :"));
        if (!test.Observations.isEmpty())
            block(y, ts, commaTextLines(test.Observations), 10, 690);
    }

    const QString ag = QStringLiteral("Ag");
    TSuperPrint& e;
    const TTestPenetro& test;
    const ColumnStyle& st;
    const bool draw;
    int y;
    int end;
    int zs = 0;   // line step of the zone table
    int ts = 0;   // line step of the other items
};

// A penetrogram page: the chart with its title and verdict on the right, the test's facts in
// the left column, its photo and calibration at the column's foot.
class PenetrogramPage {
public:
    PenetrogramPage(TSuperPrint& engine, TTestPenetro& shown)
        : e(engine), test(shown), fonctionB(shown.FonctionB == 1),
          pipeDiagram(shown.LocalisRegard
                      && (!shown.RegardAmont.isEmpty() || !shown.RegardAval.isEmpty() || !shown.Distance.isEmpty())),
          m(pipeDiagram ? 791 : 916), h(Y(pipeDiagram ? 2300 : 2600) - Y(400)), w(500 * h / m),
          centre(X(700) + w / 2)
    {
    }

    void draw(std::uint16_t page)
    {
        frame();
        chart();
        titleBand();
        if (fonctionB)
            resultBands();
        if (pipeDiagram)
            pipe();
        PageFooter footer(e, page);
        const int lowerLimit = foot(footer);
        head(lowerLimit);
        // One that does not decode leaves its box empty.
        if (!photoBox.isNull())
            e.DrawBitmapFile(test.Photo, e.Canvas, photoBox, true, false);
        e.SetFontStyle(0);
        footer.draw();
    }

private:
    int X(int v) const { return e.ToDeviceX(v); }
    int Y(int v) const { return e.ToDeviceY(v); }
    int H(int v) const { return e.ToDeviceH(v); }

    // The frame and the divider of the left column.
    void frame()
    {
        e.SetPenColor(Black);
        e.SetPenStyle(0);
        e.SetBrushColor(White);
        e.SetBrushStyle(1);
        e.Rectangle(X(0), Y(200), X(1900), Y(2601));
        e.Line(X(700), Y(200), X(700), Y(2600));
    }

    // Built for this test alone and drawn straight onto the page, stretched from its 500 x m
    // layout.
    void chart()
    {
        const penetro::PenetroChart built = penetro::BuildPenetrogram(test);
        if (QPainter* p = e.canvas()) {
            plat::chart::RenderOptions options;
            options.showTitle = false;
            options.logicalSize = QSizeF(500, m);
            plat::chart::paint(*p, QRectF(RectLTRB(X(710), Y(410), X(690) + w, Y(390) + h)), built.model, options);
        }
    }

    void titleBand()
    {
        e.UseFont(Times, 55, fsBold, White);
        e.SetTextAlign(2, 0);
        const int t = Y(400) - H(fonctionB ? 190 : 100);
        // Over the chart, clear of the left column; above the verdict of a function B test.
        drawTitleBand(e, titleText(test), centre, t,
                      RectLTRB(X(710), t, X(1890), fonctionB ? Y(400) - H(130) : Y(400)));
    }

    // The verdict and the two result bands (function B).
    void resultBands()
    {
        const std::int32_t r = std::max(test.ResultatRemblai, test.ResultatEnrobage);
        e.UseFont(Times, 60, fsBold, r <= 0 ? Black : r <= 3 ? Green : Red);
        if (r < 0 || r >= resultItems().size())
            e.SetFontColor(Black);
        e.TextOut(centre, Y(400) - H(130), resultItem(r));

        e.UseFont(Times, 43, fsBold, Black);
        e.SetTextAlign(0, 0);
        const int s = e.TextHeight(QStringLiteral("Ag")) + H(5);
        const int y1 = Y(400) - H(70);
        const int valueX = X(1010) + e.TextWidth(QStringLiteral("Enrobage-:-"));
        const struct {
            QColor color;
            QString label;
            std::int32_t code;
        } bands[] = {{CouleurRemblai, QStringLiteral("Remblai :"), test.ResultatRemblai},
                     {CouleurEnrobage, QStringLiteral("Enrobage :"), test.ResultatEnrobage}};
        for (int i = 0; i < 2; ++i) {
            e.SetBrushColor(windowsColor(bands[i].color));
            e.SetBrushStyle(0);
            e.Rectangle(X(1000), y1 + i * s, X(400) + w, y1 + (i + 1) * s);
            e.SetBrushStyle(1);
            e.TextOut(X(1010), y1 + i * s, bands[i].label);
            // Kept inside its band where the device draws the type wider.
            e.TextInBox(valueX, y1 + i * s, resultItem(bands[i].code).toLower(),
                        RectLTRB(valueX, y1 + i * s, X(400) + w - e.ToDeviceW(10), y1 + (i + 1) * s));
        }
    }

    // The pipe between the two manholes, under the chart.
    void pipe()
    {
        int dx = 0, dy = 0;
        switch (test.PositionTest) {
        case 0: dx = -60; break;
        case 1: dy = -60; break;
        case 2: dx = 60; break;
        default: dy = -50; break;
        }
        e.SetPenColor(Black);
        e.SetBrushColor(Grey);
        e.SetBrushStyle(0);
        e.SetPenWidth(e.ToPenWidth(2));
        e.Rectangle(X(900), Y(2490), X(1450), Y(2550));
        e.Rectangle(X(850), Y(2350), X(950), Y(2550));
        e.Rectangle(X(1400), Y(2350), X(1500), Y(2550));
        e.Ellipse(X(1670), Y(2490), X(1730), Y(2550));
        e.SetPenWidth(e.ToPenWidth(1));
        e.Line(X(920), Y(2420), X(1180), Y(2420));
        e.Line(X(1700 + dx), Y(2520 + dy - 10), X(1700 + dx), Y(2520 + dy - 80));
        e.SetBrushColor(Red);
        auto triangle = [&](int x1, int y1, int x2, int y2, int x3, int y3) {
            e.Polygon(QPolygon({QPoint(X(x1), Y(y1)), QPoint(X(x2), Y(y2)), QPoint(X(x3), Y(y3)),
                                QPoint(X(x1), Y(y1))}));
        };
        triangle(900, 2420, 940, 2400, 940, 2440);
        triangle(1200, 2420, 1160, 2400, 1160, 2440);
        triangle(1700 + dx, 2520 + dy, 1700 + dx - 15, 2520 + dy - 30, 1700 + dx + 15, 2520 + dy - 30);
        e.SetPenStyle(3);
        e.SetBrushStyle(1);
        e.Line(X(900), Y(2330), X(900), Y(2550));
        e.Line(X(1200), Y(2330), X(1200), Y(2550));
        e.SetPenStyle(0);
        e.UseFont(Times, 37, 0, Black);
        // Each name over its manhole, within its half of the diagram and under the chart; the
        // distance between the manholes.
        e.SetTextAlign(2, 1);
        const int chartBottom = Y(390) + h;
        e.TextInBox(X(1050), Y(2415), test.Distance + QStringLiteral("m"), RectLTRB(X(905), Y(2330), X(1395), Y(2415)));
        e.TextInBox(X(900), Y(2325), test.RegardAmont, RectLTRB(X(710), chartBottom, X(1175), Y(2325)));
        e.TextInBox(X(1450), Y(2325), test.RegardAval, RectLTRB(X(1175), chartBottom, X(1890), Y(2325)));
        e.SetTextAlign(2, 0);
        e.TextInBox(X(1175), Y(2555),
                    QStringLiteral("Diam. %1mm / Prof. %2m").arg(test.DiametreCanalisation1, test.ProfCanalisation1),
                    RectLTRB(X(710), Y(2555), X(1890), Y(2600)));
    }

    // The calibration statement under the frame, the equipment lines written upwards from
    // the column's foot and the photo's box above them. Returns the top of the foot part.
    int foot(const PageFooter& footer)
    {
        e.SetPenColor(Black);
        e.SetPenWidth(e.ToPenWidth(1));
        e.SetBrushStyle(1);
        e.UseFont(Times, 37, 0, Black);
        e.SetTextAlign(0, 0);
        const int s = e.TextHeight(QStringLiteral("Ag")) + H(5);
        // Under the frame, on a second line where the footer leaves one free, set smaller or
        // cut only when it needs more.
        TTextPlace place;
        place.maxLines = 2;
        place.span = [&](int top, int bottom) { return footer.freeSpan(top, bottom, X(0), X(1900)); };
        e.DrawFitted(e.FitText(RectLTRB(X(0), Y(2610), X(1900), Y(2850)),
                               QStringLiteral("Matériel étalonné par : ") + e.CalibrationStatement, place));
        int y = Y(2590);
        for (const QString& line : equipmentLines()) {
            y -= s;
            if (!line.isEmpty())
                columnText(e, y, 1, line);
        }
        y -= H(10);
        e.Line(X(0), y, X(700), y);
        y -= H(10);
        photoBottom = y;
        return test.Photo.isEmpty() ? y : y - H(520);
    }

    QStringList equipmentLines() const
    {
        QStringList lines;
        if (fonctionB)
            lines << QStringLiteral("Masse d'une tige : ") + test.MasseTige + QStringLiteral(" kg")
                  << QStringLiteral("Longueur d'une tige : 1 m") << QStringLiteral("Surface de pointe : 20 cm²");
        else
            lines << QStringLiteral("Surface de la pointe : ") + test.SurfacePointe + QStringLiteral(" cm²")
                  << QStringLiteral("Masse de la pointe : ") + test.MassePointe + QStringLiteral(" kg")
                  << QStringLiteral("Masse d'une tige : ") + test.MasseTige + QStringLiteral(" kg")
                  << QStringLiteral("Masse de l'enclume : ") + test.PoidsEnclume + QStringLiteral(" kg");
        lines << QStringLiteral("Hauteur de chute : ") + plat::IntToStr(test.EtalonHauteur) + QStringLiteral(" mm")
              << QStringLiteral("Masse du mouton : ") + formatNumber(QStringLiteral("0.0"), test.EtalonMasse)
                     + QStringLiteral(" kg")
              << QString() << QStringLiteral("KELDORANE ") + test.EtalonReference;
        return lines;
    }

    // The column's head, from y = 210 down to the foot. Every value is printed: a head that
    // would run into the foot is set smaller, the zone table (the part that grows) first, then
    // the other items.
    void head(int lowerLimit)
    {
        const int top = Y(210);
        auto bottom = [&](const ColumnStyle& style) { return ColumnHead(e, test, style, top, false).run(); };
        ColumnFit fit = fitColumn(bottom, top, lowerLimit);
        if (fit.scale < 1) {
            // The photo gives up its height before any text goes below 6 points; past that
            // only more than a test's forms let a user enter is set smaller still.
            const int need = bottom(fit.style) - lowerLimit;
            const int most = test.Photo.isEmpty() ? 0 : H(500 - PhotoLeastHeight);
            photoGiven = std::min(need, most);
            fit = need <= most ? ColumnFit{fit.style, 1.0}
                               : fitColumn(bottom, top, lowerLimit + photoGiven, crampedColumnStyles());
        }
        QPainter* const p = fit.scale < 1 ? e.canvas() : nullptr;
        if (p) {
            // Beyond what any real test holds: drawn smaller still rather than losing a value.
            p->save();
            p->translate(X(0), top);
            p->scale(fit.scale, fit.scale);
            p->translate(-X(0), -top);
        }
        ColumnHead(e, test, fit.style, top, true).run();
        if (p)
            p->restore();
        if (!test.Photo.isEmpty()) {
            const int photoTop = photoBottom - H(500) + photoGiven;
            photoBox = RectLTRB(X(10), photoTop, X(690), photoBottom);
            e.Line(X(0), photoTop - H(10), X(700), photoTop - H(10));
        }
    }

    TSuperPrint& e;
    TTestPenetro& test;   // not const: the chart builder writes a zero PasH back as "0,10"
    const bool fonctionB;
    const bool pipeDiagram;
    const int m;        // the chart's logical height
    const int h, w;     // the chart's size on the page
    const int centre;   // of the chart, where its title goes
    QRect photoBox;
    int photoBottom = 0;
    int photoGiven = 0;   // of the photo's height, to a crowded column
};

} // namespace

void report::DrawPenetrogramPage(TSuperPrint& e, TTestPenetro& test, std::uint16_t page)
{
    PenetrogramPage(e, test).draw(page);
}
