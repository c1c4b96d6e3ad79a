// Test pages: the header band, the penetrogram page and the measurement-table pages.
#include "report/SuperPrint.h"

#include "model/TextNumbers.h"
#include "model/Pictures.h"
#include "model/RapportPenetro.h"
#include "platform/Numbers.h"
#include "platform/DateTime.h"
#include "platform/StringList.h"
#include "platform/chart/Chart.h"
#include "report/ReportLayout.h"
#include "view/penetro/PenetroCalc.h"
#include "view/penetro/PenetroChart.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace report;

namespace {


const QString Times = QStringLiteral("Times New Roman");

TColor windowsColor(const QColor& c)
{
    return TColor(c.red()) | TColor(c.green()) << 8 | TColor(c.blue()) << 16;
}

// The printf-style numbers of the test pages follow the user's regional settings, as the
// rest of the user interface does.
QChar decimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

QString formatNumber(const QString& pattern, double value)
{
    return plat::FormatFloat(pattern, value, decimalSeparator());
}

// "02/05/2023 à 14h30", or the date alone at midnight.
QString testDate(plat::TDateTime value)
{
    if (value - std::floor(value) != 0)
        return plat::FormatDateTime(QStringLiteral("dd/mm/yyyy à hh\"h\"nn"), value);
    return plat::FormatDateTime(QStringLiteral("dd/mm/yyyy"), value);
}

QString commaTextLines(const QString& commaText)
{
    plat::StringList list;
    list.setCommaText(commaText);
    return list.items().join(u'\n');
}

QString titleText(const TTestPenetro& test)
{
    return QStringLiteral("  PENETROGRAMME ") + test.NumEssai + QStringLiteral("  ");
}

// A text kept to one line of the given width, in the engine's current face and style at report
// height h: too wide, it is set smaller, down to three quarters of h; still too wide, it is cut
// with "…" so that the reader sees it goes on. The engine keeps the font found; the caller sets
// h back.
QString fitLine(TSuperPrint& e, const QString& text, int width, int h)
{
    for (int height = h; e.TextWidth(text) > width && height > h * 3 / 4;)
        e.SetFontHeight(e.ToFontHeight(--height));
    if (e.TextWidth(text) <= width)
        return text;
    const QString more = QStringLiteral("…");
    QString cut = text;
    while (!cut.isEmpty() && e.TextWidth(cut + more) > width)
        cut.chop(1);
    while (cut.endsWith(u' '))
        cut.chop(1);
    return cut + more;
}

QString torqueText(const QString& line)
{
    QString text = line;
    const qsizetype eq = text.indexOf(u'=');
    if (eq >= 0)
        text.replace(eq, 1, QStringLiteral(" = "));
    return text + QStringLiteral(" N.m");
}

} // namespace

int TSuperPrint::ColumnText(int y, int s, int maxLines, const QString& text, int x1, int x2)
{
    // The rectangle holds whole lines only, so no sliver of a cut line shows below it.
    const int bottom = y + maxLines * std::min(s, TextHeight(QStringLiteral("Ag")));
    const int lines = TextInRect(ToDeviceX(x1), y, ToDeviceX(x2), bottom, text);
    // A text cut by its rectangle advances by the lines shown, leaving no blank line.
    return std::clamp(lines, 1, maxLines);
}

void TSuperPrint::DrawTestHeader(std::uint16_t index, std::uint16_t)
{
    if (!Document || index < 1 || index > Document->NbTests())
        return;
    const TCartouche& c = Document->Cartouche;
    const TTestPenetro& test = *Document->GetTest(index);
    auto X = [this](int v) { return ToDeviceX(v); };
    auto Y = [this](int v) { return ToDeviceY(v); };

    SetPenColor(Black);
    SetBrushColor(Black);
    SetBrushStyle(1);
    if (!c.FichierLogo.isEmpty())
        DrawLogoFile(c.FichierLogo, RectLTRB(X(5), Y(5), X(405), Y(195)));

    UseFont(QStringLiteral("Arial"), 38, 0, Black);
    SetTextAlign(0, 0);
    Rectangle(X(0), Y(0), X(1900), Y(200) + 1);
    Line(X(410), Y(0), X(410), Y(200));

    // Right block, right-aligned as a whole on x = 1890.
    const QString dossier = QStringLiteral("Dossier : ");
    const QString operateur = QStringLiteral("Opérateur : ");
    const int d = TextWidth(dossier);
    const int o = TextWidth(operateur);
    const int blank = TextWidth(QStringLiteral(" "));
    SetFontStyle(fsBold);
    const int w = std::max({d + TextWidth(c.NumDossier), blank, o + TextWidth(test.Operateur)});
    const int left = X(1890) - w;

    // The texts on the right block's lines stop short of it instead of running under it.
    const int lineHeight = TextHeight(QStringLiteral("Ag"));
    // A long one is set smaller to keep it whole on its line.
    auto headerText = [&](int y, int right, const QString& text) {
        DrawTextRect(Canvas, RectLTRB(X(430), Y(y), right, Y(y) + lineHeight), fitLine(*this, text, right - X(430), 38),
                     false, false, false, false);
        SetFontHeight(ToFontHeight(38));
    };
    headerText(20, left - ToDeviceW(20), c.Commune);
    headerText(60, X(1890), test.Adresse);
    const bool withCaption = c.IntituleOuvrage == QLatin1String("Donneur d'ordre :")
                             || c.IntituleOuvrage == QLatin1String("Pour le compte de :")
                             || c.IntituleOuvrage == QLatin1String("Client :");
    headerText(100, X(1890), withCaption ? c.IntituleOuvrage + u' ' + c.MaitreOuvrage : c.MaitreOuvrage);
    headerText(140, left - ToDeviceW(20), QStringLiteral("Entreprise de pose : ") + c.Entreprise);

    TextOut(left + d, Y(20), c.NumDossier);
    TextOut(left + o, Y(140), test.Operateur);
    SetFontStyle(0);
    TextOut(left, Y(20), dossier);
    TextOut(left, Y(140), operateur);
}

void TSuperPrint::DrawPenetrogramPage(std::uint16_t index, std::uint16_t page)
{
    if (!Document || index < 1 || index > Document->NbTests())
        return;
    TTestPenetro& test = *Document->GetTest(index);
    auto X = [this](int v) { return ToDeviceX(v); };
    auto Y = [this](int v) { return ToDeviceY(v); };
    auto H = [this](int v) { return ToDeviceH(v); };
    const bool fonctionB = test.FonctionB == 1;

    // 1. Frame and the divider of the left column.
    SetPenColor(Black);
    SetPenStyle(0);
    SetBrushColor(White);
    SetBrushStyle(1);
    Rectangle(X(0), Y(200), X(1900), Y(2601));
    Line(X(700), Y(200), X(700), Y(2600));

    // 2. The chart, built for this test alone and drawn straight onto the page, stretched from
    // its 500 x m layout.
    const bool pipeDiagram = test.LocalisRegard
                             && (!test.RegardAmont.isEmpty() || !test.RegardAval.isEmpty()
                                 || !test.Distance.isEmpty());
    const int m = pipeDiagram ? 791 : 916;
    const int h = Y(pipeDiagram ? 2300 : 2600) - Y(400);
    const int w = 500 * h / m;
    {
        const penetro::PenetroChart chart = penetro::BuildPenetrogram(test);
        if (QPainter* p = canvas()) {
            plat::chart::RenderOptions options;
            options.showTitle = false;
            options.logicalSize = QSizeF(500, m);
            plat::chart::paint(*p, QRectF(RectLTRB(X(710), Y(410), X(690) + w, Y(390) + h)),
                               chart.model, options);
        }
    }

    // 3. Title band over the chart.
    UseFont(Times, 55, fsBold, White);
    SetTextAlign(2, 0);
    SetBrushColor(Black);
    SetBrushStyle(0);
    const int s55 = TextHeight(QStringLiteral("Ag")) + H(5);
    const int c = X(700) + w / 2;
    const int t = Y(400) - H(fonctionB ? 190 : 100);
    const QString title = titleText(test);
    const int tw = TextWidth(title);
    Rectangle(c - tw / 2, t, c + tw - tw / 2, t + s55);
    SetBrushStyle(1);
    TextOut(c, t, title);

    // 4. Verdict and the two result bands.
    if (fonctionB) {
        const std::int32_t r = std::max(test.ResultatRemblai, test.ResultatEnrobage);
        UseFont(Times, 60, fsBold, r <= 0 ? Black : r <= 3 ? Green : Red);
        if (r < 0 || r >= resultItems().size())
            SetFontColor(Black);
        TextOut(c, Y(400) - H(130), resultItem(r));

        UseFont(Times, 43, fsBold, Black);
        SetTextAlign(0, 0);
        const int s = TextHeight(QStringLiteral("Ag")) + H(5);
        const int y1 = Y(400) - H(70);
        const int valueX = X(1010) + TextWidth(QStringLiteral("Enrobage-:-"));
        const struct {
            QColor color;
            QString label;
            std::int32_t code;
        } bands[] = {{CouleurRemblai, QStringLiteral("Remblai :"), test.ResultatRemblai},
                     {CouleurEnrobage, QStringLiteral("Enrobage :"), test.ResultatEnrobage}};
        for (int i = 0; i < 2; ++i) {
            SetBrushColor(windowsColor(bands[i].color));
            SetBrushStyle(0);
            Rectangle(X(1000), y1 + i * s, X(400) + w, y1 + (i + 1) * s);
            SetBrushStyle(1);
            TextOut(X(1010), y1 + i * s, bands[i].label);
            // Kept inside its band where the device draws the type wider.
            TextOut(valueX, y1 + i * s,
                    fitLine(*this, resultItem(bands[i].code).toLower(), X(400) + w - ToDeviceW(10) - valueX, 43));
            SetFontHeight(ToFontHeight(43));
        }
    }

    // 5. Pipe diagram between the two manholes.
    if (pipeDiagram) {
        int dx = 0, dy = 0;
        switch (test.PositionTest) {
        case 0: dx = -60; break;
        case 1: dy = -60; break;
        case 2: dx = 60; break;
        default: dy = -50; break;
        }
        SetPenColor(Black);
        SetBrushColor(Grey);
        SetBrushStyle(0);
        SetPenWidth(ToPenWidth(2));
        Rectangle(X(900), Y(2490), X(1450), Y(2550));
        Rectangle(X(850), Y(2350), X(950), Y(2550));
        Rectangle(X(1400), Y(2350), X(1500), Y(2550));
        Ellipse(X(1670), Y(2490), X(1730), Y(2550));
        SetPenWidth(ToPenWidth(1));
        Line(X(920), Y(2420), X(1180), Y(2420));
        Line(X(1700 + dx), Y(2520 + dy - 10), X(1700 + dx), Y(2520 + dy - 80));
        SetBrushColor(Red);
        auto triangle = [&](int x1, int y1, int x2, int y2, int x3, int y3) {
            Polygon(QPolygon({QPoint(X(x1), Y(y1)), QPoint(X(x2), Y(y2)), QPoint(X(x3), Y(y3)),
                              QPoint(X(x1), Y(y1))}));
        };
        triangle(900, 2420, 940, 2400, 940, 2440);
        triangle(1200, 2420, 1160, 2400, 1160, 2440);
        triangle(1700 + dx, 2520 + dy, 1700 + dx - 15, 2520 + dy - 30, 1700 + dx + 15, 2520 + dy - 30);
        SetPenStyle(3);
        SetBrushStyle(1);
        Line(X(900), Y(2330), X(900), Y(2550));
        Line(X(1200), Y(2330), X(1200), Y(2550));
        SetPenStyle(0);
        UseFont(Times, 37, 0, Black);
        SetTextAlign(2, 1);
        TextOut(X(1050), Y(2415), test.Distance + QStringLiteral("m"));
        TextOut(X(900), Y(2325), test.RegardAmont);
        TextOut(X(1450), Y(2325), test.RegardAval);
        SetTextAlign(2, 0);
        TextOut(X(1175), Y(2555), QStringLiteral("Diam. %1mm / Prof. %2m")
                                      .arg(test.DiametreCanalisation1, test.ProfCanalisation1));
    }

    // 6. Left column, foot, written upwards.
    SetPenColor(Black);
    SetPenWidth(ToPenWidth(1));
    SetBrushStyle(1);
    UseFont(Times, 37, 0, Black);
    SetTextAlign(0, 0);
    const int s = TextHeight(QStringLiteral("Ag")) + H(5);
    // The statement keeps to its one line under the frame: a long one is set smaller.
    TextOut(X(0), Y(2610),
            fitLine(*this, QStringLiteral("Matériel étalonné par : ") + CalibrationStatement, X(1900) - X(0), 37));
    SetFontHeight(ToFontHeight(37));
    QStringList foot;
    if (fonctionB)
        foot << QStringLiteral("Masse d'une tige : ") + test.MasseTige + QStringLiteral(" kg")
             << QStringLiteral("Longueur d'une tige : 1 m") << QStringLiteral("Surface de pointe : 20 cm²");
    else
        foot << QStringLiteral("Surface de la pointe : ") + test.SurfacePointe + QStringLiteral(" cm²")
             << QStringLiteral("Masse de la pointe : ") + test.MassePointe + QStringLiteral(" kg")
             << QStringLiteral("Masse d'une tige : ") + test.MasseTige + QStringLiteral(" kg")
             << QStringLiteral("Masse de l'enclume : ") + test.PoidsEnclume + QStringLiteral(" kg");
    foot << QStringLiteral("Hauteur de chute : ") + plat::IntToStr(test.EtalonHauteur) + QStringLiteral(" mm")
         << QStringLiteral("Masse du mouton : ") + formatNumber(QStringLiteral("0.0"), test.EtalonMasse)
                + QStringLiteral(" kg")
         << QString()
         << QStringLiteral("KELDORANE ") + test.EtalonReference;
    int y = Y(2590);
    for (const QString& line : foot) {
        y -= s;
        if (!line.isEmpty())
            ColumnText(y, s, 1, line);
    }
    y -= H(10);
    Line(X(0), y, X(700), y);
    y -= H(10);
    QRect photoBox;
    if (!test.Photo.isEmpty()) {
        photoBox = RectLTRB(X(10), y - H(500), X(690), y);
        Line(X(0), y - H(510), X(700), y - H(510));
        y -= H(520);
    }
    const int lowerLimit = y;

    // 7 to 13. Left column, head, written downwards from y = 210 to the foot. Every value is
    // printed: a head that would run into the foot is set smaller, the zone table (the part
    // that grows) first, then the other items.
    const int top = Y(210);
    const QString ag = QStringLiteral("Ag");
    // One pass lays the head out with a style; it draws only when asked, and returns where its
    // last text ends.
    auto head = [&](const ColumnStyle& st, bool draw) -> int {
        int y = top;
        int end = top;
        UseFont(Times, st.zoneFont, 0, Black);
        const int zs = TextHeight(ag) + H(5);
        UseFont(Times, st.textFont, 0, Black);
        SetTextAlign(0, 0);
        const int ts = TextHeight(ag) + H(st.textGap);
        // A text word-wrapped from x1 to x2 at the position, in lines of the given step: all
        // of it, or at most maxLines when a count is given. Returns the lines it takes.
        auto block = [&](int at, int step, const QString& value, int x1, int x2, int maxLines = 0) {
            const int lineHeight = TextHeight(ag);
            const int room = at + (maxLines > 0 ? maxLines : 100000) * lineHeight;
            int lines = std::max(1, draw ? TextInRect(X(x1), at, X(x2), room, value)
                                         : DrawTextRect(Canvas, RectLTRB(X(x1), at, X(x2), at), value, true,
                                                        false, false, true));
            if (maxLines > 0)
                lines = std::min(lines, maxLines);
            end = std::max(end, at + (lines - 1) * step + lineHeight);
            return lines;
        };
        auto text = [&](const QString& value, int maxLines = 0) {
            y += block(y, ts, value, 10, 690, maxLines) * ts;
        };
        auto heading = [&](const QString& value) {
            SetFontStyle(fsUnderline);
            text(value);
            SetFontStyle(0);
        };
        auto rule = [&] {
            if (draw)
                Line(X(0), y, X(700), y);
        };
        auto separator = [&] {
            y += H(st.ruleSpace);
            rule();
            y += H(st.ruleSpace);
        };

        // 7. Identification, each text in the lines it is given.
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

        // 8. The function used.
        separator();
        heading(QStringLiteral("Fonction utilisée :"));
        if (test.FonctionB == 1)
            text(QStringLiteral("Fonction B - conforme à la norme NF P94-063"));
        if (test.FonctionG == 1)
            text(QStringLiteral("Fonction G - conforme à la norme NF EN ISO 22476-2"));
        y += H(st.ruleSpace);

        // 9. Homogeneous zones (function B), at least 15 of the table's lines.
        if (fonctionB) {
            const int start = y;
            UseFont(Times, st.zoneFont, 0, Black);
            if (test.Zones.count() == 0) {
                rule();
                y += H(st.ruleSpace);
                SetFontStyle(fsUnderline);
                y += block(y, zs, QStringLiteral("Objectifs de densification et classification des matériaux :"),
                           10, 690) * zs;
                SetFontStyle(0);
                y += block(y, zs, QStringLiteral("NON DEFINIS"), 10, 690) * zs;
            } else {
                y += zs;
                const int gridTop = y - H(3);
                if (draw) {
                    SetBrushColor(LightGrey);
                    SetBrushStyle(0);
                    Rectangle(X(0), gridTop, X(700) + 1, gridTop + 2 * zs);
                    SetBrushStyle(1);
                    SetTextAlign(2, 0);
                    TextOut(X(80), y, QStringLiteral("Profondeur"));
                    TextOut(X(190), y, QStringLiteral("Obj"));
                    TextOut(X(280), y, QStringLiteral("Classe"));
                    TextOut(X(520), y, QStringLiteral("Matériau"));
                    TextOut(X(80), y + zs, QStringLiteral("couche (m)"));
                    SetTextAlign(0, 0);
                }
                y += 2 * zs;
                end = std::max(end, y);
                double previous = 0;
                for (int i = 0; i < test.Zones.count(); ++i) {
                    QString objective, depthText, material, soilClass, key;
                    SplitZoneLine(test.Zones[i], objective, depthText, material, soilClass, key);
                    const double depth = StrToFloatDot(depthText);
                    if (draw) {
                        SetTextAlign(2, 0);
                        TextOut(X(80), y, formatNumber(QStringLiteral("0.00"), previous) + QStringLiteral(" à ")
                                              + formatNumber(QStringLiteral("0.00"), depth));
                        TextOut(X(190), y, objective);
                        TextOut(X(280), y, key.left(std::max<qsizetype>(0, key.size() - objective.size())));
                        SetTextAlign(0, 0);
                    }
                    // The whole material, however many lines it takes.
                    y += block(y, zs, material, 350, 695) * zs;
                    if (draw)
                        Line(X(0), y - H(3), X(700), y - H(3));
                    previous = depth;
                }
                if (draw)
                    for (int x : {160, 220, 340})
                        Line(X(x), gridTop, X(x), y - H(3));
            }
            y = std::max(y, start + 15 * zs);
            y += H(st.ruleSpace);
            UseFont(Times, st.textFont, 0, Black);
        }

        // 10. Depths and blow count.
        rule();
        y += H(st.ruleSpace);
        text(QStringLiteral("Profondeur visée : ") + FormatThousandths(test.ProfVisee) + QStringLiteral(" m"));
        text(QStringLiteral("Profondeur atteinte : ") + FormatThousandths(test.ProfAtteinte) + QStringLiteral(" m"));
        text(QStringLiteral("Nombre de coups : ") + test.NbrCoups);
        separator();

        // 11. Torques in two columns; a row is as high as the longer of its two readings.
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

        // 12. Accreditation, all its lines.
        if (!test.Accreditation.isEmpty()) {
            heading(QStringLiteral("Accréditation :"));
            text(commaTextLines(test.Accreditation));
            separator();
        }

        // 13. Observations, all of them, above the foot part.
        heading(QStringLiteral("Observations :"));
        if (!test.Observations.isEmpty())
            block(y, ts, commaTextLines(test.Observations), 10, 690);
        SetFontStyle(0);
        return end;
    };
    const ColumnFit fit = fitColumn([&](const ColumnStyle& st) { return head(st, false); }, top, lowerLimit);
    QPainter* const p = fit.scale < 1 ? canvas() : nullptr;
    if (p) {
        // Beyond what any real test holds: drawn smaller still rather than losing a value.
        p->save();
        p->translate(X(0), top);
        p->scale(fit.scale, fit.scale);
        p->translate(-X(0), -top);
    }
    head(fit.style, true);
    if (p)
        p->restore();

    // 14. The photo; one that does not decode leaves its box empty.
    if (!photoBox.isNull())
        DrawBitmapFile(test.Photo, Canvas, photoBox, true, false);

    SetFontStyle(0);
    DrawPageFooter(page);
}

void TSuperPrint::DrawMeasuresPage(std::uint16_t index, std::uint16_t firstTablePage, std::uint16_t page)
{
    if (!Document || index < 1 || index > Document->NbTests())
        return;
    TTestPenetro& test = *Document->GetTest(index);
    auto X = [this](int v) { return ToDeviceX(v); };
    auto Y = [this](int v) { return ToDeviceY(v); };
    auto H = [this](int v) { return ToDeviceH(v); };

    // The rows are the points of the function G plot, from the routine that counted the pages.
    const penetro::Points points = penetro::PlotFonctionG(test, test.Norme).points;
    const int N = int(points.size());
    const int q = std::max(0, page - int(firstTablePage));
    Q_ASSERT(q < tablePageCount(N));

    SetPenColor(Black);
    SetPenStyle(0);
    SetBrushColor(White);
    SetBrushStyle(1);

    // Title band and subtitle, centred over the tables.
    UseFont(Times, 55, fsBold, White);
    SetTextAlign(2, 0);
    const int c = X(1300);
    const QString title = titleText(test);
    const int tw = TextWidth(title);
    SetBrushColor(Black);
    SetBrushStyle(0);
    Rectangle(c - tw / 2, Y(210), c + tw - tw / 2, Y(210) + TextHeight(QStringLiteral("Ag")) + H(5));
    SetBrushStyle(1);
    TextOut(c, Y(210), title);
    SetFontColor(Black);
    TextOut(c, Y(270), test.Norme ? QStringLiteral("Nombre de coups pour un enfoncement de ") + test.PasH
                                        + QStringLiteral(" m")
                                  : QStringLiteral("Tableau des mesures de résistance de pointe"));

    // Identification block. Each text starts below the lines of the one before, so a long
    // address never runs into the date.
    UseFont(Times, 37, 0, Black);
    SetTextAlign(0, 0);
    const int s = TextHeight(QStringLiteral("Ag")) + H(5);
    const int y0 = Y(210);
    int y = y0;
    y += ColumnText(y, s, 2, QStringLiteral("Adresse : ") + test.Adresse) * s;
    y += ColumnText(y, s, 1, QStringLiteral("Date : ") + testDate(test.DateEssai)) * s;
    y += ColumnText(y, s, 2, QStringLiteral("Type d'ouvrage : ") + test.TypeOuvrage) * s;
    const int blockBottom = std::max(y, y0 + 3 * s);
    Rectangle(X(0), Y(200), X(1900), blockBottom);
    Line(X(700), Y(200), X(700), blockBottom);

    static const struct {
        int frame1, frame2, div1, div2, numRight, depthRight, valueRight;
    } blocks[3] = {{0, 600, 200, 400, 120, 330, 550},
                   {650, 1250, 850, 1050, 770, 980, 1200},
                   {1300, 1900, 1500, 1700, 1420, 1630, 1850}};
    const MeasureGeometry geometry = measureGeometry(N, q);

    // Headers.
    const int yh = blockBottom + H(30);
    SetFontStyle(fsBold);
    SetTextAlign(2, 0);
    const QString valueHeader = test.Norme ? QStringLiteral("Nbre de coups") : QStringLiteral("Resistance (MPa)");
    for (int b = 0; b < 3; ++b) {
        if (!geometry.block[b].header)
            continue;
        const auto& k = blocks[b];
        TextInRect(X(k.frame1 + 10), yh, X(k.div1 - 10), yh + 2 * s, QStringLiteral("Indice"));
        TextInRect(X(k.div1 + 10), yh, X(k.div2 - 10), yh + 2 * s, QStringLiteral("Profondeur (m)"));
        TextInRect(X(k.div2 + 10), yh, X(k.frame2 - 10), yh + 2 * s, valueHeader);
    }

    // Rows.
    const int yb = yh + 2 * s;
    const double pitch = double(Y(2601) - yb) / TableRowsPerBlock;
    auto rowTop = [&](int k) { return yb + roundEven(k * pitch); };
    SetFontStyle(0);
    SetTextAlign(1, 0);
    for (int k = 0; k < TableRowsPerBlock; ++k)
        for (int b = 0; b < 3; ++b) {
            if (k >= geometry.block[b].rows)
                continue;
            const int i = TableRowsPerPage * q + TableRowsPerBlock * b + k;
            const auto& point = points[i];
            const auto& col = blocks[b];
            Line(X(col.frame1), rowTop(k), X(col.frame2), rowTop(k));
            TextOut(X(col.numRight), rowTop(k), plat::IntToStr(i + 1));
            TextOut(X(col.depthRight), rowTop(k), FormatFloatDot(QStringLiteral("0.00"), point.y));
            TextOut(X(col.valueRight), rowTop(k), FormatFloatDot(QStringLiteral("0.000"), point.x));
        }

    // Frames down to the foot of the table when full, else to the last used row.
    for (int b = 0; b < 3; ++b) {
        if (!geometry.block[b].header)
            continue;
        const auto& col = blocks[b];
        const int rows = geometry.block[b].rows;
        const int bottom = rows == TableRowsPerBlock ? Y(2601) : rowTop(rows);
        Rectangle(X(col.frame1), yh, X(col.frame2), bottom);
        Line(X(col.div1), yb, X(col.div1), bottom);
        Line(X(col.div2), yb, X(col.div2), bottom);
    }

    SetTextAlign(0, 0);
    DrawPageFooter(page);
}
