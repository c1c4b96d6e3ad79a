// The parts several report pages share.
#include "report/pages/PageParts.h"

#include "model/Pictures.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/Numbers.h"
#include "report/ReportLayout.h"
#include "report/SuperPrint.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// The footer's accreditation logo and mention lines.
void drawAccreditation(TSuperPrint& e, bool first)
{
    const TCartouche& c = e.Document->Cartouche;
    // The accreditation logo may be JPEG or BMP bytes: decoded by content; bytes that do not
    // decode draw nothing.
    const QRect rect = first ? RectLTRB(e.ToDeviceX(1657), e.ToDeviceY(0), e.ToDeviceX(1850), e.ToDeviceY(300))
                             : RectLTRB(e.ToDeviceX(0), e.ToDeviceY(2650), e.ToDeviceX(102), e.ToDeviceY(2810));
    e.DrawKeptPicture(c.LogoSuppl, rect);

    const int n = c.MentionsCofrac.count();
    if (n == 0)
        return;
    e.UseFont(QStringLiteral("Arial"), first ? 25 : 16, fsBold, Black);
    const int s = e.TextHeight(QStringLiteral("Ag"));
    const QString number = QStringLiteral("ACCREDITATION N° ") + c.NumCofrac;
    if (first) {
        e.SetTextAlign(2, 0);
        for (int i = 0; i < n; ++i)
            e.TextOut(e.ToDeviceX(1754), e.ToDeviceY(300) + (i + 1) * s, c.MentionsCofrac[i]);
        e.TextOut(e.ToDeviceX(1754), e.ToDeviceY(300), number);
        return;
    }
    e.SetTextAlign(0, 0);
    for (int i = 0; i < n; ++i)
        e.TextOut(e.ToDeviceX(112), e.ToDeviceY(2800) - (n - i) * s, c.MentionsCofrac[i]);
    e.TextOut(e.ToDeviceX(112), e.ToDeviceY(2800) - (n + 1) * s, number);
}

} // namespace

void drawWatermark(TReportCanvas& e)
{
    e.UseFont(QStringLiteral("Arial"), 500, fsBold, 0xF0F0F0);
    e.SetTextAlign(2, 0);
    // One anchor on every target: the same drawing path rotates alike everywhere.
    e.TextOutAngle(e.ToDeviceX(700), e.ToDeviceY(1300), QStringLiteral("PROVISOIRE"), 60);
    e.SetFontColor(Black);
}

void drawLogoFile(TReportCanvas& e, const QString& fileName, const QRect& rect)
{
    if (e.Mode > 2 || !e.Canvas || !e.Canvas->isActive())
        return;
    const QString path = ConfigurationDlg().RepertoireBase + fileName;
    const QString ext = QFileInfo(fileName).suffix().left(3).toUpper();
    if (ext == QLatin1String("JPG") || ext == QLatin1String("BMP")) {
        // Read once per run and decoded by content; a missing or damaged logo draws nothing
        // and the page goes on.
        if (!e.DrawKeptPictureFile(path, rect) && ext == QLatin1String("JPG"))
            e.DrawKeptPictureFile(PhotoFallbackPath(), rect);
        return;
    }
    try {
        e.DrawImageFile(path, e.Canvas, rect, true, false);
    } catch (const std::exception&) {
        // A damaged metafile logo: the report goes on without it.
    }
}

void drawPageFooter(TSuperPrint& e, std::uint16_t page)
{
    if (!e.Document)
        return;
    const TEnteteRapport& head = e.Document->Entete;
    const TCartouche& c = e.Document->Cartouche;
    const qint64 printed = e.PrintedNumber(page);
    const qint64 total = e.PrintedNumber(e.PageCount);
    const bool first = printed == 1;

    e.SetPenColor(Black);
    e.SetPenStyle(0);
    e.SetBrushColor(0xC0C0C0);
    e.SetBrushStyle(1);
    e.UseFont(QStringLiteral("Arial"), 39, 0, Black);
    e.SetTextAlign(2, 0);
    if (first) {
        e.TextOut(e.ToDeviceX(900), e.ToDeviceY(2680), head.Cartouche1);
        e.TextOut(e.ToDeviceX(900), e.ToDeviceY(2720), head.Cartouche2);
        e.TextOut(e.ToDeviceX(900), e.ToDeviceY(2760), head.Cartouche3);
    } else {
        e.TextOut(e.ToDeviceX(900), e.ToDeviceY(2720), head.Pages1);
        e.TextOut(e.ToDeviceX(900), e.ToDeviceY(2760), head.Pages2);
    }
    e.SetFontHeight(e.ToFontHeight(42));
    // A first page number from a job file may be long: the text then moves left to stay 5 mm
    // inside the paper's right edge.
    const QString number = QStringLiteral("Page : %1/%2").arg(printed).arg(total);
    const int paperRight = e.ToDeviceX(2050 - 10 * int(e.LeftMargin));
    e.TextOut(std::min(e.ToDeviceX(1800), paperRight - e.TextWidth(number) / 2), e.ToDeviceY(2720), number);

    // Off the first page the accreditation block takes the bottom left corner, where the
    // confidentiality mark would lie under its logo: the mark then goes to the right, above
    // the page number.
    const bool accreditation = c.Cofrac && !c.LogoSuppl.isEmpty();
    if (accreditation)
        drawAccreditation(e, first);
    if (head.Confidentiel) {
        e.UseFont(QStringLiteral("Times New Roman"), 60, 0, Red);
        if (accreditation && !first) {
            e.SetTextAlign(1, 0);
            e.TextOut(e.ToDeviceX(1900), e.ToDeviceY(2650), QStringLiteral("CONFIDENTIEL"));
        } else {
            e.SetTextAlign(0, 0);
            e.TextOut(e.ToDeviceX(10), e.ToDeviceY(2700), QStringLiteral("CONFIDENTIEL"));
        }
        e.SetFontColor(Black);
    }
    e.SetFontName(QStringLiteral("Times New Roman"));
    e.SetFontStyle(0);
    e.SetTextAlign(0, 0);
}

void drawTestHeader(TSuperPrint& e, const TTestPenetro& test)
{
    const TCartouche& c = e.Document->Cartouche;
    auto X = [&e](int v) { return e.ToDeviceX(v); };
    auto Y = [&e](int v) { return e.ToDeviceY(v); };

    e.SetPenColor(Black);
    e.SetBrushColor(Black);
    e.SetBrushStyle(1);
    if (!c.FichierLogo.isEmpty())
        drawLogoFile(e, c.FichierLogo, RectLTRB(X(5), Y(5), X(405), Y(195)));

    e.UseFont(QStringLiteral("Arial"), 38, 0, Black);
    e.SetTextAlign(0, 0);
    e.Rectangle(X(0), Y(0), X(1900), Y(200) + 1);
    e.Line(X(410), Y(0), X(410), Y(200));

    // Right block, right-aligned as a whole on x = 1890.
    const QString dossier = QStringLiteral("Dossier : ");
    const QString operateur = QStringLiteral("Opérateur : ");
    const int d = e.TextWidth(dossier);
    const int o = e.TextWidth(operateur);
    const int blank = e.TextWidth(QStringLiteral(" "));
    e.SetFontStyle(fsBold);
    const int w = std::max({d + e.TextWidth(c.NumDossier), blank, o + e.TextWidth(test.Operateur)});
    const int left = X(1890) - w;

    // The texts on the right block's lines stop short of it instead of running under it.
    const int lineHeight = e.TextHeight(QStringLiteral("Ag"));
    // A long one is set smaller to keep it whole on its line.
    auto headerText = [&](int y, int right, const QString& text) {
        e.DrawTextRect(e.Canvas, RectLTRB(X(430), Y(y), right, Y(y) + lineHeight), fitLine(e, text, right - X(430), 38),
                     false, false, false, false);
        e.SetFontHeight(e.ToFontHeight(38));
    };
    headerText(20, left - e.ToDeviceW(20), c.Commune);
    headerText(60, X(1890), test.Adresse);
    const bool withCaption = c.IntituleOuvrage == QLatin1String("Donneur d'ordre :")
                             || c.IntituleOuvrage == QLatin1String("Pour le compte de :")
                             || c.IntituleOuvrage == QLatin1String("Client :");
    headerText(100, X(1890), withCaption ? c.IntituleOuvrage + u' ' + c.MaitreOuvrage : c.MaitreOuvrage);
    headerText(140, left - e.ToDeviceW(20), QStringLiteral("Entreprise de pose : ") + c.Entreprise);

    e.TextOut(left + d, Y(20), c.NumDossier);
    e.TextOut(left + o, Y(140), test.Operateur);
    e.SetFontStyle(0);
    e.TextOut(left, Y(20), dossier);
    e.TextOut(left, Y(140), operateur);
}

int columnText(TReportCanvas& e, int y, int s, int maxLines, const QString& text, int x1, int x2)
{
    // The rectangle holds whole lines only, so no sliver of a cut line shows below it.
    const int bottom = y + maxLines * std::min(s, e.TextHeight(QStringLiteral("Ag")));
    const int lines = e.TextInRect(e.ToDeviceX(x1), y, e.ToDeviceX(x2), bottom, text);
    // A text cut by its rectangle advances by the lines shown, leaving no blank line.
    return std::clamp(lines, 1, maxLines);
}

QString formatNumber(const QString& pattern, double value)
{
    return plat::FormatFloat(pattern, value, plat::DecimalSeparator());
}

QString testDate(plat::TDateTime value)
{
    if (value - std::floor(value) != 0)
        return plat::FormatDateTime(QStringLiteral("dd/mm/yyyy à hh\"h\"nn"), value);
    return plat::FormatDateTime(QStringLiteral("dd/mm/yyyy"), value);
}

QString titleText(const TTestPenetro& test)
{
    return QStringLiteral("  PENETROGRAMME ") + test.NumEssai + QStringLiteral("  ");
}

QString fitLine(TReportCanvas& e, const QString& text, int width, int h)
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

} // namespace report
