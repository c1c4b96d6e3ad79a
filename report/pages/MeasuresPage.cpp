// The measurement-table pages of a function G test: three blocks of rows per page.
#include "report/pages/PageDrawers.h"

#include "model/Pictures.h"
#include "model/RapportPenetro.h"
#include "model/TextNumbers.h"
#include "platform/Numbers.h"
#include "report/ReportLayout.h"
#include "report/SuperPrint.h"
#include "report/pages/PageParts.h"
#include "view/penetro/PenetroCalc.h"

#include <algorithm>

using namespace report;

namespace {

// The one font family of every text on these pages.
const QString Times = QStringLiteral("Times New Roman");

} // namespace

void report::DrawMeasuresPage(TSuperPrint& e, TTestPenetro& test, std::uint16_t firstTablePage, std::uint16_t page)
{
    auto X = [&e](int v) { return e.ToDeviceX(v); };
    auto Y = [&e](int v) { return e.ToDeviceY(v); };
    auto H = [&e](int v) { return e.ToDeviceH(v); };

    // The rows are the points of the function G plot, from the routine that counted the pages.
    const penetro::Points points = penetro::PlotFonctionG(test, test.Norme).points;
    const int N = int(points.size());
    // q is this page's index among the test's table pages, held at 0 for a page before
    // firstTablePage: firstTablePage 5 and page 7 give q = 2.
    const int q = std::max(0, page - int(firstTablePage));
    // The page must fall within the count of table pages that N rows need.
    Q_ASSERT(q < tablePageCount(N));

    e.SetPenColor(Black);
    e.SetPenStyle(0);
    e.SetBrushColor(White);
    e.SetBrushStyle(1);

    // Title band and subtitle, centred over the tables.
    e.UseFont(Times, 55, fsBold, White);
    e.SetTextAlign(2, 0);
    // c = 1300 is the middle of the 710..1890 title box.
    const int c = X(1300);
    drawTitleBand(e, titleText(test), c, Y(210), RectLTRB(X(710), Y(210), X(1890), Y(270)));
    e.SetFontColor(Black);

    // Identification block. Each text starts below the lines of the one before, so a long
    // address never runs into the date.
    e.UseFont(Times, 37, 0, Black);
    e.SetTextAlign(0, 0);
    // s, the line step, is the height of "Ag" plus 5 units.
    const int s = e.TextHeight(QStringLiteral("Ag")) + H(5);
    const int y0 = Y(210);
    int y = y0;
    // columnText returns at least 1, so each text moves y down by the lines it took; the caps are
    // 2, 1 and 2 lines.
    y += columnText(e, y, 2, QStringLiteral("Adresse : ") + test.Adresse) * s;
    y += columnText(e, y, 1, QStringLiteral("Date : ") + testDate(test.DateEssai)) * s;
    y += columnText(e, y, 2, QStringLiteral("Type d'ouvrage : ") + test.TypeOuvrage) * s;
    // The block is never shorter than three lines: three one-line texts give y0 + 3s either way.
    const int blockBottom = std::max(y, y0 + 3 * s);

    // The subtitle under the title, over the tables.
    e.UseFont(Times, 55, fsBold, Black);
    e.SetTextAlign(2, 0);
    // The subtitle's box ends at blockBottom, so it stays within the identification block's
    // height.
    e.TextInBox(c, Y(270),
                test.Norme ? QStringLiteral("Nombre de coups pour un enfoncement de ") + test.PasH + QStringLiteral(" m")
                           : QStringLiteral("Tableau des mesures de résistance de pointe"),
                RectLTRB(X(710), Y(270), X(1890), blockBottom));
    e.UseFont(Times, 37, 0, Black);
    e.SetTextAlign(0, 0);
    e.Rectangle(X(0), Y(200), X(1900), blockBottom);
    e.Line(X(700), Y(200), X(700), blockBottom);

    // Each block, in page units, gives its outer edges, its two dividers and the anchors of the
    // index, depth and value texts; the blocks are 600 wide and 50 apart.
    static const struct {
        int frame1, frame2, div1, div2, numRight, depthRight, valueRight;
    } blocks[3] = {{0, 600, 200, 400, 120, 330, 550},
                   {650, 1250, 850, 1050, 770, 980, 1200},
                   {1300, 1900, 1500, 1700, 1420, 1630, 1850}};
    // For page q, each block says whether it is shown (header) and how many rows it holds.
    const MeasureGeometry geometry = measureGeometry(N, q);

    // Headers.
    const int yh = blockBottom + H(30);
    e.SetFontStyle(fsBold);
    e.SetTextAlign(2, 0);
    const QString valueHeader = test.Norme ? QStringLiteral("Nbre de coups") : QStringLiteral("Resistance (MPa)");
    for (int b = 0; b < 3; ++b) {
        // A block with no header on this page is skipped, and its frame is skipped below too.
        if (!geometry.block[b].header)
            continue;
        const auto& k = blocks[b];
        e.TextInRect(X(k.frame1 + 10), yh, X(k.div1 - 10), yh + 2 * s, QStringLiteral("Indice"));
        e.TextInRect(X(k.div1 + 10), yh, X(k.div2 - 10), yh + 2 * s, QStringLiteral("Profondeur (m)"));
        e.TextInRect(X(k.div2 + 10), yh, X(k.frame2 - 10), yh + 2 * s, valueHeader);
    }

    // Rows.
    const int yb = yh + 2 * s;
    // The height from the headers down to Y(2601) is shared evenly among TableRowsPerBlock rows;
    // rowTop rounds k * pitch from yb each time, so rounding never adds up down the column.
    const double pitch = double(Y(2601) - yb) / TableRowsPerBlock;
    auto rowTop = [&](int k) { return yb + roundEven(k * pitch); };
    e.SetFontStyle(0);
    e.SetTextAlign(1, 0);
    for (int k = 0; k < TableRowsPerBlock; ++k)
        for (int b = 0; b < 3; ++b) {
            if (k >= geometry.block[b].rows)
                continue;
            // Blocks fill in order, then pages: q = 1, b = 2, k = 3 gives i = TableRowsPerPage + 2
            // * TableRowsPerBlock + 3, printed as i + 1.
            const int i = TableRowsPerPage * q + TableRowsPerBlock * b + k;
            const auto& point = points[i];
            const auto& col = blocks[b];
            // Each row gets a rule above it; the depth comes from point.y and the value from
            // point.x.
            e.Line(X(col.frame1), rowTop(k), X(col.frame2), rowTop(k));
            e.TextOut(X(col.numRight), rowTop(k), plat::IntToStr(i + 1));
            e.TextOut(X(col.depthRight), rowTop(k), FormatFloatDot(QStringLiteral("0.00"), point.y));
            e.TextOut(X(col.valueRight), rowTop(k), FormatFloatDot(QStringLiteral("0.000"), point.x));
        }

    // Frames down to the foot of the table when full, else to the last used row.
    for (int b = 0; b < 3; ++b) {
        if (!geometry.block[b].header)
            continue;
        const auto& col = blocks[b];
        const int rows = geometry.block[b].rows;
        // A full block's frame reaches the table's foot; a partial one stops at the top of its
        // first unused row, so 0 rows gives a frame around the header alone.
        const int bottom = rows == TableRowsPerBlock ? Y(2601) : rowTop(rows);
        e.Rectangle(X(col.frame1), yh, X(col.frame2), bottom);
        e.Line(X(col.div1), yb, X(col.div1), bottom);
        e.Line(X(col.div2), yb, X(col.div2), bottom);
    }

    e.SetTextAlign(0, 0);
    DrawPageFooter(e, page);
}
