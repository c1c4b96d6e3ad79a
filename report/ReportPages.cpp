// The report's page table, the page dispatch, the watermark and the footer of every page.
#include "report/SuperPrint.h"
#include "platform/Files.h"

#include "model/Pictures.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "report/ReportLayout.h"
#include "view/penetro/PenetroCalc.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <stdexcept>

using namespace report;

namespace {

// A logo file's bytes; empty when it is missing or cannot be read.
QByteArray pictureFileBytes(const QString& path)
{
    try {
        return plat::readWholeFile(path);
    } catch (const std::exception&) {
        return {};
    }
}
} // namespace

qint64 TSuperPrint::PrintedNumber(qint64 n) const
{
    return n + (Document ? Document->Entete.PremierePage : 1) - 1;
}

QString TSuperPrint::PageLabel(int n) const
{
    if (PrintedNumber(n) == n)
        return QStringLiteral("p%1").arg(n);
    return QStringLiteral("p%1 (%2)").arg(n).arg(PrintedNumber(n));
}

void TSuperPrint::BuildPages()
{
    PageCount = 0;
    forgetPictures();
    CalibrationStatement = ConfigurationDlg().EtalonnePar;
    if (!Document)
        return;
    TRapportPenetro& job = *Document;
    const TEnteteRapport& head = job.Entete;
    if (head.TypeRapport != 4)
        return;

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
        const QVector<int> starts = summaryPageStarts(addresses);
        for (int k = 1; k <= starts.size(); ++k)
            add(9, QStringLiteral(" : Récapitulatif des essais %1").arg(k), 0, 0, k).FirstRow =
                std::uint16_t(starts[k - 1]);
    }
    if (head.AvecPenetrogrammes && n > 0) {
        for (int i = 1; i <= n; ++i) {
            TTestPenetro& test = *job.GetTest(i);
            add(30, QStringLiteral(" : Essai ") + test.NumEssai, 0, i, 0);
            test.PageRapport = PageCount;
            if (test.FonctionG != 1 || !head.AvecTableauxMesures)
                continue;
            // The rows are the points of the function G plot itself, so the table pages hold
            // exactly what the tables print.
            const int rows = int(penetro::PlotFonctionG(test, true).points.size());
            const int first = PageCount + 1;
            for (int p = tablePageCount(rows); p > 0; --p)
                add(33, QStringLiteral(" : Tableau de mesures"), 1, i, first);
        }
    }
}

void TSuperPrint::DrawWatermark()
{
    UseFont(QStringLiteral("Arial"), 500, fsBold, 0xF0F0F0);
    SetTextAlign(2, 0);
    // One anchor on every target: the same drawing path rotates alike everywhere.
    TextOutAngle(ToDeviceX(700), ToDeviceY(1300), QStringLiteral("PROVISOIRE"), 60);
    SetFontColor(Black);
}

void TSuperPrint::DrawPage(std::uint16_t page, bool& last)
{
    last = page >= PageCount;
    if (page < 1 || page > PageCount)
        return;
    if (Watermark)
        DrawWatermark();
    const TPageEntry& e = Pages[page];
    switch (e.PageType) {
    case 28: DrawCoverPage(page); break;
    case 31: DrawCriteriaPage(page); break;
    case 9: DrawSummaryPage(page, e.SubIndex, e.FirstRow); break;
    case 30:
        DrawTestHeader(e.TestIndex, page);
        DrawPenetrogramPage(e.TestIndex, page);
        break;
    case 33:
        DrawTestHeader(e.TestIndex, page);
        DrawMeasuresPage(e.TestIndex, e.SubIndex, page);
        break;
    default: break;
    }
    last = page == PageCount;
}

void TSuperPrint::UseFont(const QString& face, int height, TFontStyles style, TColor color)
{
    SetFontName(face);
    SetFontHeight(ToFontHeight(height));
    SetFontStyle(style);
    SetFontColor(color);
}

void TSuperPrint::UseBlackPenClearBrush()
{
    SetPenColor(Black);
    SetPenStyle(0);
    SetBrushColor(Black);
    SetBrushStyle(1);
    SetTextAlign(0, 0);
}

int TSuperPrint::WholeLines(int top, int bottom)
{
    const int line = TextHeight(QStringLiteral("Ag"));
    if (line <= 0 || bottom - top < line)
        return bottom;
    return top + (bottom - top) / line * line;
}

TSuperPrint::Picture& TSuperPrint::logoFile(const QString& path)
{
    auto it = m_logoFiles.find(path);
    if (it == m_logoFiles.end())
        it = m_logoFiles.insert(path, Picture{pictureFileBytes(path), QImage(), false});
    return *it;
}

void TSuperPrint::DrawLogoFile(const QString& fileName, const QRect& rect)
{
    if (Mode > 2 || !Canvas || !Canvas->isActive())
        return;
    const QString path = ConfigurationDlg().RepertoireBase + fileName;
    const QString ext = QFileInfo(fileName).suffix().left(3).toUpper();
    if (ext == QLatin1String("JPG") || ext == QLatin1String("BMP")) {
        // Read once per run and decoded by content; a missing or damaged logo draws nothing
        // and the page goes on.
        if (!drawPicture(logoFile(path), Canvas, rect, true) && ext == QLatin1String("JPG"))
            drawPicture(logoFile(PhotoFallbackPath()), Canvas, rect, true);
        return;
    }
    try {
        DrawImageFile(path, Canvas, rect, true, false);
    } catch (const std::exception&) {
        // A damaged metafile logo: the report goes on without it.
    }
}

void TSuperPrint::DrawPageFooter(std::uint16_t page)
{
    if (!Document)
        return;
    const TEnteteRapport& head = Document->Entete;
    const TCartouche& c = Document->Cartouche;
    const qint64 printed = PrintedNumber(page);
    const qint64 total = PrintedNumber(PageCount);
    const bool first = printed == 1;

    SetPenColor(Black);
    SetPenStyle(0);
    SetBrushColor(0xC0C0C0);
    SetBrushStyle(1);
    UseFont(QStringLiteral("Arial"), 39, 0, Black);
    SetTextAlign(2, 0);
    if (first) {
        TextOut(ToDeviceX(900), ToDeviceY(2680), head.Cartouche1);
        TextOut(ToDeviceX(900), ToDeviceY(2720), head.Cartouche2);
        TextOut(ToDeviceX(900), ToDeviceY(2760), head.Cartouche3);
    } else {
        TextOut(ToDeviceX(900), ToDeviceY(2720), head.Pages1);
        TextOut(ToDeviceX(900), ToDeviceY(2760), head.Pages2);
    }
    SetFontHeight(ToFontHeight(42));
    // A first page number from a job file may be long: the text then moves left to stay 5 mm
    // inside the paper's right edge.
    const QString number = QStringLiteral("Page : %1/%2").arg(printed).arg(total);
    const int paperRight = ToDeviceX(2050 - 10 * int(LeftMargin));
    TextOut(std::min(ToDeviceX(1800), paperRight - TextWidth(number) / 2), ToDeviceY(2720), number);

    // Off the first page the accreditation block takes the bottom left corner, where the
    // confidentiality mark would lie under its logo: the mark then goes to the right, above
    // the page number.
    const bool accreditation = c.Cofrac && !c.LogoSuppl.isEmpty();
    if (accreditation)
        DrawAccreditation(first);
    if (head.Confidentiel) {
        UseFont(QStringLiteral("Times New Roman"), 60, 0, Red);
        if (accreditation && !first) {
            SetTextAlign(1, 0);
            TextOut(ToDeviceX(1900), ToDeviceY(2650), QStringLiteral("CONFIDENTIEL"));
        } else {
            SetTextAlign(0, 0);
            TextOut(ToDeviceX(10), ToDeviceY(2700), QStringLiteral("CONFIDENTIEL"));
        }
        SetFontColor(Black);
    }
    SetFontName(QStringLiteral("Times New Roman"));
    SetFontStyle(0);
    SetTextAlign(0, 0);
}

void TSuperPrint::DrawAccreditation(bool first)
{
    const TCartouche& c = Document->Cartouche;
    // The accreditation logo may be JPEG or BMP bytes: decoded by content; bytes that do not
    // decode draw nothing.
    const QRect rect = first ? RectLTRB(ToDeviceX(1657), ToDeviceY(0), ToDeviceX(1850), ToDeviceY(300))
                             : RectLTRB(ToDeviceX(0), ToDeviceY(2650), ToDeviceX(102), ToDeviceY(2810));
    DrawBitmapFile(c.LogoSuppl, Canvas, rect, true, false);

    const int n = c.MentionsCofrac.count();
    if (n == 0)
        return;
    UseFont(QStringLiteral("Arial"), first ? 25 : 16, fsBold, Black);
    const int s = TextHeight(QStringLiteral("Ag"));
    const QString number = QStringLiteral("ACCREDITATION N° ") + c.NumCofrac;
    if (first) {
        SetTextAlign(2, 0);
        for (int i = 0; i < n; ++i)
            TextOut(ToDeviceX(1754), ToDeviceY(300) + (i + 1) * s, c.MentionsCofrac[i]);
        TextOut(ToDeviceX(1754), ToDeviceY(300), number);
        return;
    }
    SetTextAlign(0, 0);
    for (int i = 0; i < n; ++i)
        TextOut(ToDeviceX(112), ToDeviceY(2800) - (n - i) * s, c.MentionsCofrac[i]);
    TextOut(ToDeviceX(112), ToDeviceY(2800) - (n + 1) * s, number);
}
