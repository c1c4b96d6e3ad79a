// Summary pages: the job's parties and test dates, three statements and the table of tests.
#include "report/SuperPrint.h"

#include "model/Pictures.h"
#include "model/RapportPenetro.h"
#include "platform/Numbers.h"
#include "platform/DateTime.h"
#include "report/ReportLayout.h"

#include <cmath>

using namespace report;

namespace {

constexpr int TableTop = 760;
constexpr int HeaderBottom = 860;
// 44 is 1790 / 40 = 44.75 rounded down. TableBottom is derived from SummaryRowsPerPage, not from
// 2650.
constexpr int RowHeight = 44;   // (2650 - 860) / 40
// The outer frame and every column line end here, however many rows the page fills.
constexpr int TableBottom = HeaderBottom + SummaryRowsPerPage * RowHeight;
} // namespace

// firstTest goes to summaryRows, which decides which tests and which location rows this page
// shows.
void TSuperPrint::DrawSummaryPage(std::uint16_t page, std::uint16_t, std::uint16_t firstTest)
{
    if (!Document)
        return;
    const TRapportPenetro& job = *Document;
    const TCartouche& c = job.Cartouche;
    auto X = [this](int v) { return ToDeviceX(v); };
    auto Y = [this](int v) { return ToDeviceY(v); };
    auto H = [this](int v) { return ToDeviceH(v); };

    UseBlackPenClearBrush();

    // Heading.
    UseFont(QStringLiteral("Arial"), 55, fsBold, Black);
    SetTextAlign(2, 0);
    TextOut(X(950), Y(50), QStringLiteral("SYNTHESE DES TESTS DE COMPACTAGE"));
    TextOut(X(950), Y(150), QStringLiteral("Dossier ") + c.NumDossier);

    SetFontHeight(ToFontHeight(37));
    SetFontStyle(0);
    SetTextAlign(0, 0);
    // Pitch of the six heading lines: the text height plus 5 layout units.
    const int L = TextHeight(QStringLiteral("Ag")) + H(5);
    QStringList dates;
    // Collects the dates of every test in the job, from test 1 to NbTests, not only those on this
    // page; joinTestDates turns them into the one value shown.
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
    // One line each: a value that wraps (a long address, the dates of a long job) would run
    // into the next line and across the rule below them.
    const int oneLine = TextHeight(QStringLiteral("Ag"));
    // Line k starts at Y(310) + k·L, so the six lines end above the rule drawn at Y(320) + 6L.
    for (int k = 0; k < 6; ++k)
        LabelAndValue(X(0), Y(310) + k * L, ToDeviceW(1900), oneLine, lines[k][0], lines[k][1]);

    // Rules.
    SetPenColor(SkyBlue);
    SetPenWidth(ToPenWidth(4));
    Line(X(0), Y(300), X(1900), Y(300));
    Line(X(0), Y(320) + 6 * L, X(1900), Y(320) + 6 * L);

    // Statements and their check circles.
    SetPenColor(Black);
    SetPenWidth(ToPenWidth(1));
    const int t = TextHeight(QStringLiteral("Ag"));
    // The first statement starts one pitch below that rule and the second 50 layout units below
    // the first. The second's follow-up sentence sits one text height lower and has no circle of
    // its own.
    const int y1 = Y(320) + 7 * L;
    const int y2 = y1 + H(50);
    TextOut(X(50), y1, QStringLiteral("Points de contrôles tracés par le Maître d'oeuvre et finalisés avec le chef "
                                      "de chantier de l'entreprise"));
    TextOut(X(50), y2, QStringLiteral("Fiches matériaux non fournies (IPI, Proctor, granulométrie, densité, "
                                      "classification et/ou teneur en eau)"));
    TextOut(X(50), y2 + t, QStringLiteral("Les résultats des tests pourront être révisés dès l'obtention des "
                                          "fiches de matériaux"));
    const bool crossed[2] = {c.PointsTraces, c.PasFiches};
    const int ys[2] = {y1, y2};
    for (int i = 0; i < 2; ++i) {
        const int x0 = X(0);
        SetPenColor(Black);
        SetPenWidth(ToPenWidth(3));
        // The circle sits in a t-by-t square at the left margin, inset by t/8. The red cross uses
        // a t/10 inset, so it reaches a little past the circle. Example: t = 40 gives a circle
        // from 5 to 35 and a cross from 4 to 36.
        Ellipse(x0 + t / 8, ys[i] + t / 8, x0 + t - t / 8, ys[i] + t - t / 8);
        if (crossed[i]) {
            SetPenColor(Red);
            SetPenWidth(ToPenWidth(5));
            Line(x0 + t / 10, ys[i] + t / 10, x0 + t - t / 10, ys[i] + t - t / 10);
            Line(x0 + t - t / 10, ys[i] + t / 10, x0 + t / 10, ys[i] + t - t / 10);
        }
    }
    SetPenColor(Black);
    SetPenWidth(ToPenWidth(1));

    // Table frame.
    SetPenWidth(ToPenWidth(4));
    Rectangle(X(0), Y(TableTop), X(1900), Y(TableBottom));
    Line(X(0), Y(HeaderBottom), X(1900), Y(HeaderBottom));
    // Solid lines at 1410 and 1810 bound the result columns. Dotted lines at 120, 480, 670 and 810
    // also cross the header, while 1050, 1290 and 1710 start at HeaderBottom, so the headings
    // above them stay undivided.
    Line(X(1410), Y(TableTop), X(1410), Y(TableBottom));
    Line(X(1810), Y(TableTop), X(1810), Y(TableBottom));
    SetPenWidth(1);
    for (int k = 1; k < SummaryRowsPerPage; ++k)
        Line(X(0), Y(HeaderBottom + RowHeight * k), X(1900), Y(HeaderBottom + RowHeight * k));
    SetPenStyle(2);
    for (int x : {120, 480, 670, 810})
        Line(X(x), Y(TableTop), X(x), Y(TableBottom));
    for (int x : {1050, 1290, 1710})
        Line(X(x), Y(HeaderBottom), X(x), Y(TableBottom));
    SetPenStyle(0);

    // Header texts, vertically centred on their y.
    SetTextAlign(2, 0);
    // Half a text height is subtracted so that each header is centred on its y. 810 is midway
    // between TableTop and HeaderBottom, and two-line headers use 790 and 830.
    const int half = TextHeight(QStringLiteral("Ag")) / 2;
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
        TextOut(X(h.x), Y(h.y) - half, QString::fromUtf16(h.text));

    if (!c.FichierLogo.isEmpty())
        DrawLogoFile(c.FichierLogo, RectLTRB(X(0), Y(50), X(250), Y(260)));

    // Rows.
    QStringList addresses;
    for (int i = 1; i <= job.NbTests(); ++i)
        addresses << job.GetTest(i)->Adresse;
    // Each SummaryRow names a test by its number, counted from 1 as GetTest expects, and may be
    // marked as a location row drawn across the whole table.
    const QVector<SummaryRow> rows = summaryRows(addresses, firstTest);
    const int rowHeight = H(RowHeight);
    for (int r = 0; r < rows.size(); ++r) {
        const TTestPenetro& test = *job.GetTest(rows[r].test);
        const int top = Y(HeaderBottom + RowHeight * r);
        // Centres the text vertically in the row. Example: a row 44 high with text 30 high starts
        // the text 7 below the row's top.
        const int textTop = top + (rowHeight - TextHeight(QStringLiteral("Ag"))) / 2;
        // A location row is a framed white band showing the test's address in bold blue, or a
        // placeholder when the address is empty. continue skips the test cells after the font
        // colour and style are set back.
        if (rows[r].location) {
            SetBrushColor(White);
            SetBrushStyle(0);
            SetPenColor(Black);
            SetPenWidth(ToPenWidth(4));
            Rectangle(X(0), top, X(1900), Y(HeaderBottom + RowHeight * (r + 1)));
            SetPenWidth(1);
            SetBrushStyle(1);
            UseFont(QStringLiteral("Arial"), 37, fsBold, Blue);
            SetTextAlign(0, 0);
            // A long address is cut at the table's right edge.
            DrawTextRect(Canvas, RectLTRB(X(15), textTop, X(1900) - ToDeviceW(5), textTop + TextHeight(QStringLiteral("Ag"))),
                         test.Adresse.isEmpty() ? QStringLiteral("Lieu non défini...") : test.Adresse, false, false,
                         false, false);
            SetFontColor(Black);
            SetFontStyle(0);
            continue;
        }
        // Each text centred in its cell, and kept within it: a long one starts at the cell's
        // left edge and is cut at its right.
        const int textHeight = TextHeight(QStringLiteral("Ag"));
        auto cell = [&](int x1, int x2, const QString& text) {
            const QRect rect = RectLTRB(X(x1) + ToDeviceW(5), textTop, X(x2) - ToDeviceW(5), textTop + textHeight);
            // Example: a text 200 wide in an inner rect 230 wide is centred, while one 260 wide
            // starts at the rect's left edge.
            DrawTextRect(Canvas, rect, text, false, TextWidth(text) <= rect.width(), false, false);
        };
        cell(0, 120, test.NumEssai);
        cell(120, 480, test.TypeOuvrage);
        cell(480, 670, plat::FormatDateTime(QStringLiteral("dd/mm/yyyy"), test.DateEssai));
        // The time column shows hh:nn only when DateEssai has a fractional part; a whole value
        // shows a dash.
        cell(670, 810, test.DateEssai - std::floor(test.DateEssai) != 0
                           ? plat::FormatDateTime(QStringLiteral("hh:nn"), test.DateEssai)
                           : QStringLiteral("-"));
        // With LocalisRegard set, the three sub-columns hold RegardAmont, RegardAval and Distance.
        // Otherwise a non-empty LocalisAutre fills the whole span from 810 to 1410, and with
        // neither a single dash is centred across that span.
        if (test.LocalisRegard) {
            cell(810, 1050, test.RegardAmont);
            cell(1050, 1290, test.RegardAval);
            cell(1290, 1410, test.Distance);
        } else if (!test.LocalisAutre.isEmpty()) {
            // Hide the dotted sub-column lines under the free location text.
            SetBrushColor(White);
            SetBrushStyle(0);
            SetPenStyle(5);
            // The box is inset 5 units from the solid lines at 810 and 1410, and 2 and 1 units
            // from the row's rules, so those lines stay visible while the dotted ones under it are
            // covered.
            Rectangle(X(815), top + H(2), X(1405), Y(HeaderBottom + RowHeight * (r + 1)) - H(1));
            SetPenStyle(0);
            SetBrushStyle(1);
            DrawTextRect(Canvas, RectLTRB(X(820), textTop, X(1400), textTop + textHeight), test.LocalisAutre, false,
                         false, false, false);
        } else {
            cell(810, 1410, QStringLiteral("-"));
        }
        const Verdict v = summaryVerdict(test);
        // Only the result text takes the verdict's colour; the type and the page number go back to
        // black.
        SetFontColor(v.color);
        cell(1410, 1710, v.text);
        SetFontColor(Black);
        cell(1710, 1810, v.type);
        cell(1810, 1900, plat::IntToStr(test.PageRapport));
    }

    UseFont(QStringLiteral("Arial"), 36, 0, Black);
    DrawPageFooter(page);
}
