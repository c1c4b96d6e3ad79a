// The report's page table and the page dispatch to the page drawers.
#include "report/SuperPrint.h"

#include "model/Pictures.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "report/ReportLayout.h"
#include "report/pages/PageDrawers.h"
#include "report/pages/PageParts.h"
#include "view/penetro/PenetroCalc.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <stdexcept>

using namespace report;

// Shifts by the job's first page number: with PremierePage 5, page 1 prints as 5. Without a
// document, numbers stay as they are.
qint64 TSuperPrint::PrintedNumber(qint64 n) const
{
    return n + (Document ? Document->Entete.PremierePage : 1) - 1;
}

// Gives "p3" when both numbers agree, else "p3 (7)" with the printed number in brackets.
QString TSuperPrint::PageLabel(int n) const
{
    if (PrintedNumber(n) == n)
        return QStringLiteral("p%1").arg(n);
    return QStringLiteral("p%1 (%2)").arg(n).arg(PrintedNumber(n));
}

// Rebuilds the table from scratch, and it stays empty without a document or when TypeRapport is
// not 4. Pages come in order: cover, criteria, summary pages, then each test's penetrogram page
// followed by its table pages.
void TSuperPrint::BuildPages()
{
    PageCount = 0;
    forgetRunData();
    CalibrationStatement = ConfigurationDlg().EtalonnePar;
    if (!Document)
        return;
    TRapportPenetro& job = *Document;
    const TEnteteRapport& head = job.Entete;
    if (head.TypeRapport != 4)
        return;

    // Entries in Pages are 1-based. Past MaxPages the build throws, leaving PageCount at the
    // entries already made. The entry is returned so the caller can fill further fields.
    auto add = [&](std::uint8_t type, const QString& caption, std::uint8_t level, int test,
                   int sub) -> TPageEntry& {
        if (PageCount >= MaxPages)
            throw std::runtime_error(
                QStringLiteral("Le rapport dépasse %1 pages.").arg(MaxPages).toStdString());
        ++PageCount;
        TPageEntry& e = Pages[PageCount];
        e = TPageEntry();
        e.Caption = PageLabel(PageCount) + caption;
        e.Level = level;
        e.TestIndex = std::uint16_t(test);
        e.PageType = type;
        e.SubIndex = std::uint16_t(sub);
        return e;
    };

    if (head.AvecPageGarde)
        add(28, QStringLiteral(" : Page de garde"), 0, 0, 0);
    if (head.AvecCriteres)
        add(31, QStringLiteral(" : Critères d'acceptation"), 0, 0, 0);
    const int n = job.NbTests();
    if (head.AvecSynthese && n > 0) {
        QStringList addresses;
        for (int i = 1; i <= n; ++i)
            addresses << job.GetTest(i)->Adresse;
        // One summary page per start; FirstRow holds the 1-based test that opens it, and SubIndex
        // holds the page's rank among the summary pages.
        const QVector<int> starts = summaryPageStarts(addresses);
        for (int k = 1; k <= starts.size(); ++k)
            add(9, QStringLiteral(" : Récapitulatif des essais %1").arg(k), 0, 0, k).FirstRow =
                std::uint16_t(starts[k - 1]);
    }
    if (head.AvecPenetrogrammes && n > 0) {
        for (int i = 1; i <= n; ++i) {
            TTestPenetro& test = *job.GetTest(i);
            add(30, QStringLiteral(" : Essai ") + test.NumEssai, 0, i, 0);
            // The test keeps the number of its penetrogram page.
            test.PageRapport = PageCount;
            if (test.FonctionG != 1 || !head.AvecTableauxMesures)
                continue;
            // The rows are the points of the function G plot itself, so the table pages hold
            // exactly what the tables print.
            const int rows = int(penetro::PlotFonctionG(test, true).points.size());
            // Every table page of a test stores the number of the first of them in SubIndex.
            const int first = PageCount + 1;
            for (int p = tablePageCount(rows); p > 0; --p)
                add(33, QStringLiteral(" : Tableau de mesures"), 1, i, first);
        }
    }
}


void TSuperPrint::DrawPage(std::uint16_t page, bool& last)
{
    // Set before the range check, so a call beyond the table still reports the end of the report.
    last = page >= PageCount;
    if (page < 1 || page > PageCount)
        return;
    ClearTaken();
    if (Watermark)
        drawWatermark(*this);
    const TPageEntry& e = Pages[page];
    // An index outside the job's tests leaves test pages with nothing but the watermark.
    TTestPenetro* test = Document && e.TestIndex >= 1 && e.TestIndex <= Document->NbTests()
                             ? Document->GetTest(e.TestIndex)
                             : nullptr;
    switch (e.PageType) {
    case 28: DrawCoverPage(*this, page); break;
    case 31: DrawCriteriaPage(*this, page); break;
    case 9: DrawSummaryPage(*this, page, e.FirstRow); break;
    case 30:
        if (test) {
            DrawTestHeader(*this, *test);
            DrawPenetrogramPage(*this, *test, page);
        }
        break;
    case 33:
        if (test) {
            DrawTestHeader(*this, *test);
            DrawMeasuresPage(*this, *test, e.SubIndex, page);
        }
        break;
    default: break;
    }
    last = page == PageCount;
}



