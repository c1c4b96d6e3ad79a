// Summary pages: the job's parties and test dates, three statements and the table of tests.
#include "report/pages/PageDrawers.h"

#include "model/Pictures.h"
#include "model/RapportPenetro.h"
#include "platform/Numbers.h"
#include "platform/DateTime.h"
#include "report/ReportLayout.h"
#include "report/SuperPrint.h"
#include "report/pages/PageParts.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace report;

namespace {

constexpr int TableTop = 760;
constexpr int HeaderBottom = 860;
constexpr int RowHeight = 44;   // (2650 - 860) / 40
constexpr int TableBottom = HeaderBottom + SummaryRowsPerPage * RowHeight;

// The six label-and-value lines of the heading, one under the other from y = 310 in steps of
// L, down to the rule under them. A value that needs more than its line pushes the next ones
// down, all set smaller so that they keep above the rule; at the smallest size the longest
// ones are cut with "…".
void headingLines(TSuperPrint& e, const QString (&lines)[6][2], int L)
{
    const int top = e.ToDeviceY(310);
    const int rule = e.ToDeviceY(320) + 6 * L - e.ToPenWidth(4) / 2 - 1;
    const int width = e.ToDeviceW(1900);
    const int gap = L - e.TextHeight(QStringLiteral("Ag"));
    e.SetFontStyle(fsBold);
    QVector<TFittedText> fitted(6);
    auto flow = [&](const QVector<int>& most) {
        const int lineHeight = e.TextHeight(QStringLiteral("Ag"));
        int y = top;
        for (int k = 0; k < 6; ++k) {
            TTextPlace place;
            place.label = lines[k][0];
            place.maxLines = most.isEmpty() ? 0 : most[k];
            const int room = place.maxLines > 0 ? place.maxLines : 1000;
            fitted[k] = e.FitText(QRect(e.ToDeviceX(0), y, width, room * lineHeight), lines[k][1], place);
            y += std::max(1, fitted[k].lineCount()) * (lineHeight + gap);
        }
        return y - gap;
    };
    const int nominal = e.FontHeight();
    e.ShrinkFont([&] { return flow({}) <= rule; });
    if (flow({}) > rule) {
        // Even the smallest size needs more lines than there are: the longest values give up
        // their last ones.
        QVector<int> most;
        for (const TFittedText& f : fitted)
            most << std::max(1, f.lineCount());
        const int lineHeight = e.TextHeight(QStringLiteral("Ag"));
        const int room = std::max(6, (rule - top + gap) / (lineHeight + gap));
        while (std::accumulate(most.begin(), most.end(), 0) > room)
            --*std::max_element(most.begin(), most.end());
        flow(most);
    }
    for (const TFittedText& f : fitted)
        e.DrawFitted(f);
    e.SetFontHeight(nominal);
    e.SetFontStyle(0);
}

// "SYNTHESE DES TESTS DE COMPACTAGE" and the file number, beside the logo.
void drawTitle(TSuperPrint& e, const TCartouche& c)
{
    auto X = [&e](int v) { return e.ToDeviceX(v); };
    auto Y = [&e](int v) { return e.ToDeviceY(v); };
    e.UseFont(QStringLiteral("Arial"), 55, fsBold, Black);
    e.SetTextAlign(2, 0);
    e.TextOut(X(950), Y(50), QStringLiteral("SYNTHESE DES TESTS DE COMPACTAGE"));
    // Beside the logo, above the rule.
    const int besideLogo = c.FichierLogo.isEmpty() ? X(0) : X(250) + e.ToDeviceW(20);
    e.TextInBox(X(950), Y(150), QStringLiteral("Dossier ") + c.NumDossier,
                RectLTRB(besideLogo, Y(150), X(1900), Y(300) - e.ToPenWidth(4)));
}

// The parties, the place and the test dates; gives the line step L the page is laid out by.
int drawParties(TSuperPrint& e, const TRapportPenetro& job)
{
    const TCartouche& c = job.Cartouche;
    e.SetFontHeight(e.ToFontHeight(37));
    e.SetFontStyle(0);
    e.SetTextAlign(0, 0);
    const int L = e.TextHeight(QStringLiteral("Ag")) + e.ToDeviceH(5);
    QStringList dates;
    for (int i = 1; i <= job.NbTests(); ++i)
        dates << plat::FormatDateTime(QStringLiteral("dd/mm/yyyy"), job.GetTest(i)->DateEssai);
    const QString lines[6][2] = {
        {c.IntituleOuvrage, c.MaitreOuvrage},
        {QStringLiteral("Maître d'Œuvre :"), c.MaitreOeuvre},
        {QStringLiteral("Entrepreneur(s) TP :"), c.Entreprise},
        {QStringLiteral("Commune :"), c.Commune},
        {QStringLiteral("Adresse :"), c.Adresse},
        {QStringLiteral("Date des tests :"), joinTestDates(dates)},
    };
    headingLines(e, lines, L);
    return L;
}

// The two sky-blue rules above and below the parties.
void drawRules(TSuperPrint& e, int L)
{
    e.SetPenColor(SkyBlue);
    e.SetPenWidth(e.ToPenWidth(4));
    e.Line(e.ToDeviceX(0), e.ToDeviceY(300), e.ToDeviceX(1900), e.ToDeviceY(300));
    e.Line(e.ToDeviceX(0), e.ToDeviceY(320) + 6 * L, e.ToDeviceX(1900), e.ToDeviceY(320) + 6 * L);
}

// A circle of side t at the left margin, crossed in red when the statement holds.
void drawCheckCircle(TSuperPrint& e, int y, int t, bool crossed)
{
    const int x0 = e.ToDeviceX(0);
    e.SetPenColor(Black);
    e.SetPenWidth(e.ToPenWidth(3));
    e.Ellipse(x0 + t / 8, y + t / 8, x0 + t - t / 8, y + t - t / 8);
    if (crossed) {
        e.SetPenColor(Red);
        e.SetPenWidth(e.ToPenWidth(5));
        e.Line(x0 + t / 10, y + t / 10, x0 + t - t / 10, y + t - t / 10);
        e.Line(x0 + t - t / 10, y + t / 10, x0 + t / 10, y + t - t / 10);
    }
}

// The three statements under the parties, the first two with their check circles.
void drawStatements(TSuperPrint& e, const TCartouche& c, int L)
{
    e.SetPenColor(Black);
    e.SetPenWidth(e.ToPenWidth(1));
    const int t = e.TextHeight(QStringLiteral("Ag"));
    const int x = e.ToDeviceX(50);
    const int y1 = e.ToDeviceY(320) + 7 * L;
    const int y2 = y1 + e.ToDeviceH(50);
    e.TextOut(x, y1, QStringLiteral("Points de contrôles tracés par le Maître d'oeuvre et finalisés avec le chef "
                                    "de chantier de l'entreprise"));
    e.TextOut(x, y2, QStringLiteral("Fiches matériaux non fournies (IPI, Proctor, granulométrie, densité, "
                                    "classification et/ou teneur en eau)"));
    e.TextOut(x, y2 + t, QStringLiteral("Les résultats des tests pourront être révisés dès l'obtention des "
                                        "fiches de matériaux"));
    drawCheckCircle(e, y1, t, c.PointsTraces);
    drawCheckCircle(e, y2, t, c.PasFiches);
    e.SetPenColor(Black);
    e.SetPenWidth(e.ToPenWidth(1));
}

// The table's frame, its row separators and the dotted lines of its columns.
void drawTableFrame(TSuperPrint& e)
{
    auto X = [&e](int v) { return e.ToDeviceX(v); };
    auto Y = [&e](int v) { return e.ToDeviceY(v); };
    e.SetPenWidth(e.ToPenWidth(4));
    e.Rectangle(X(0), Y(TableTop), X(1900), Y(TableBottom));
    e.Line(X(0), Y(HeaderBottom), X(1900), Y(HeaderBottom));
    e.Line(X(1410), Y(TableTop), X(1410), Y(TableBottom));
    e.Line(X(1810), Y(TableTop), X(1810), Y(TableBottom));
    e.SetPenWidth(1);
    for (int k = 1; k < SummaryRowsPerPage; ++k)
        e.Line(X(0), Y(HeaderBottom + RowHeight * k), X(1900), Y(HeaderBottom + RowHeight * k));
    e.SetPenStyle(2);
    for (int x : {120, 480, 670, 810})
        e.Line(X(x), Y(TableTop), X(x), Y(TableBottom));
    for (int x : {1050, 1290, 1710})
        e.Line(X(x), Y(HeaderBottom), X(x), Y(TableBottom));
    e.SetPenStyle(0);
}

// The column captions, each centred on its x and vertically on its y.
void drawTableHeaders(TSuperPrint& e)
{
    e.SetTextAlign(2, 0);
    const int half = e.TextHeight(QStringLiteral("Ag")) / 2;
    const struct {
        int x, y;
        const char16_t* text;
    } headers[] = {
        {60, 810, u"Num."},    {300, 810, u"Type de réseau"}, {575, 810, u"Date"},     {740, 810, u"Heure"},
        {1560, 810, u"Résultat"}, {1855, 810, u"Page"},       {1110, 790, u"Localisation"},
        {1745, 790, u"Type"},  {930, 830, u"De"},             {1170, 830, u"vers"},    {1350, 830, u"dist.(ml)"},
        {1745, 830, u"anomalie"},
    };
    for (const auto& h : headers)
        e.TextOut(e.ToDeviceX(h.x), e.ToDeviceY(h.y) - half, QString::fromUtf16(h.text));
}

// The row of a location that opens a group of tests: white, framed, the place in bold blue.
void drawLocationRow(TSuperPrint& e, const TTestPenetro& test, int r, int top, int textTop)
{
    e.SetBrushColor(White);
    e.SetBrushStyle(0);
    e.SetPenColor(Black);
    e.SetPenWidth(e.ToPenWidth(4));
    e.Rectangle(e.ToDeviceX(0), top, e.ToDeviceX(1900), e.ToDeviceY(HeaderBottom + RowHeight * (r + 1)));
    e.SetPenWidth(1);
    e.SetBrushStyle(1);
    e.UseFont(QStringLiteral("Arial"), 37, fsBold, Blue);
    e.SetTextAlign(0, 0);
    // A long address is set smaller, then cut, at the table's right edge.
    TTextPlace oneLine;
    oneLine.wrap = false;
    e.DrawFitted(e.FitText(RectLTRB(e.ToDeviceX(15), textTop, e.ToDeviceX(1900) - e.ToDeviceW(5),
                                    textTop + e.TextHeight(QStringLiteral("Ag"))),
                           test.Adresse.isEmpty() ? QStringLiteral("Lieu non défini...") : test.Adresse, oneLine));
    e.SetFontColor(Black);
    e.SetFontStyle(0);
}

// A free location text over the three location cells, hiding their dotted lines.
void drawFreeLocation(TSuperPrint& e, const TTestPenetro& test, int r, int top, int textTop, int textHeight)
{
    auto X = [&e](int v) { return e.ToDeviceX(v); };
    e.SetBrushColor(White);
    e.SetBrushStyle(0);
    e.SetPenStyle(5);
    e.Rectangle(X(815), top + e.ToDeviceH(2), X(1405), e.ToDeviceY(HeaderBottom + RowHeight * (r + 1)) - e.ToDeviceH(1));
    e.SetPenStyle(0);
    e.SetBrushStyle(1);
    TTextPlace oneLine;
    oneLine.wrap = false;
    e.DrawFitted(e.FitText(RectLTRB(X(820), textTop, X(1400), textTop + textHeight), test.LocalisAutre, oneLine));
}

// The row of one test: its number, network, date and time, location, verdict and page.
void drawTestRow(TSuperPrint& e, const TTestPenetro& test, int r, int top, int textTop)
{
    // Each text centred in its cell, and kept within it.
    const int textHeight = e.TextHeight(QStringLiteral("Ag"));
    TTextPlace centred;
    centred.align = 2;
    centred.wrap = false;
    auto cell = [&](int x1, int x2, const QString& text) {
        e.DrawFitted(e.FitText(RectLTRB(e.ToDeviceX(x1) + e.ToDeviceW(5), textTop,
                                        e.ToDeviceX(x2) - e.ToDeviceW(5), textTop + textHeight),
                               text, centred));
    };
    cell(0, 120, test.NumEssai);
    cell(120, 480, test.TypeOuvrage);
    cell(480, 670, plat::FormatDateTime(QStringLiteral("dd/mm/yyyy"), test.DateEssai));
    cell(670, 810, test.DateEssai - std::floor(test.DateEssai) != 0
                       ? plat::FormatDateTime(QStringLiteral("hh:nn"), test.DateEssai)
                       : QStringLiteral("-"));
    if (test.LocalisRegard) {
        cell(810, 1050, test.RegardAmont);
        cell(1050, 1290, test.RegardAval);
        cell(1290, 1410, test.Distance);
    } else if (!test.LocalisAutre.isEmpty()) {
        drawFreeLocation(e, test, r, top, textTop, textHeight);
    } else {
        cell(810, 1410, QStringLiteral("-"));
    }
    const Verdict v = summaryVerdict(test);
    e.SetFontColor(v.color);
    cell(1410, 1710, v.text);
    e.SetFontColor(Black);
    cell(1710, 1810, v.type);
    cell(1810, 1900, plat::IntToStr(test.PageRapport));
}

// The rows of the page from its first test: a location row opens each group of tests.
void drawRows(TSuperPrint& e, const TRapportPenetro& job, std::uint16_t firstTest)
{
    QStringList addresses;
    for (int i = 1; i <= job.NbTests(); ++i)
        addresses << job.GetTest(i)->Adresse;
    const QVector<SummaryRow> rows = summaryRows(addresses, firstTest);
    const int rowHeight = e.ToDeviceH(RowHeight);
    for (int r = 0; r < rows.size(); ++r) {
        const TTestPenetro& test = *job.GetTest(rows[r].test);
        const int top = e.ToDeviceY(HeaderBottom + RowHeight * r);
        const int textTop = top + (rowHeight - e.TextHeight(QStringLiteral("Ag"))) / 2;
        if (rows[r].location)
            drawLocationRow(e, test, r, top, textTop);
        else
            drawTestRow(e, test, r, top, textTop);
    }
}
} // namespace

void report::DrawSummaryPage(TSuperPrint& e, std::uint16_t page, std::uint16_t firstTest)
{
    if (!e.Document)
        return;
    const TRapportPenetro& job = *e.Document;
    const TCartouche& c = job.Cartouche;
    e.UseBlackPenClearBrush();
    drawTitle(e, c);
    const int L = drawParties(e, job);
    drawRules(e, L);
    drawStatements(e, c, L);
    drawTableFrame(e);
    drawTableHeaders(e);
    if (!c.FichierLogo.isEmpty())
        drawLogoFile(e, c.FichierLogo, RectLTRB(e.ToDeviceX(0), e.ToDeviceY(50), e.ToDeviceX(250), e.ToDeviceY(260)));
    drawRows(e, job, firstTest);
    e.UseFont(QStringLiteral("Arial"), 36, 0, Black);
    DrawPageFooter(e, page);
}
