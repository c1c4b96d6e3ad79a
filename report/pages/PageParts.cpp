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

PageFooter::PageFooter(TSuperPrint& engine, std::uint16_t page) : e(engine)
{
    if (!e.Document)
        return;
    auto X = [this](int v) { return e.ToDeviceX(v); };
    auto Y = [this](int v) { return e.ToDeviceY(v); };
    const TEnteteRapport& head = e.Document->Entete;
    const TCartouche& c = e.Document->Cartouche;
    printed = e.PrintedNumber(page);
    total = e.PrintedNumber(e.PageCount);
    first = printed == 1;
    accreditation = c.Cofrac && !c.LogoSuppl.isEmpty();

    // Clear of what the page holds already.
    taken = e.Taken();

    // The accreditation logo, its number and its mention lines: at the top right of the first
    // page, under the logo and beside what the page shows there; at the bottom left of the
    // others, beside the logo. Lines too long wrap onto the next ones.
    if (accreditation) {
        logoBox = first ? RectLTRB(X(1657), Y(0), X(1850), Y(300)) : RectLTRB(X(0), Y(2650), X(102), Y(2810));
        taken << logoBox;
        if (c.MentionsCofrac.count() > 0) {
            e.UseFont(QStringLiteral("Arial"), first ? 25 : 16, fsBold, Black);
            const QString block = (QStringList{QStringLiteral("ACCREDITATION N° ") + c.NumCofrac}
                                   + c.MentionsCofrac.items()).join(u'\n');
            TTextPlace place;
            place.point = true;
            if (first) {
                place.align = 2;
                place.x = X(1754);
                place.y = Y(300);
                place.span = [this, X](int top, int bottom) {
                    return spanAround(top, bottom, X(950), X(1900), X(1754));
                };
                texts << e.FitText(RectLTRB(X(950), Y(300), X(1900), Y(470)), block, place);
            } else {
                place.x = X(112);
                place.y = Y(2800);
                place.bottom = true;
                texts << e.FitText(RectLTRB(X(112), Y(2650), X(900), Y(2800)), block, place);
            }
            taken << texts.last().bounds();
        }
    }
    // Off the first page the accreditation block takes the bottom left corner, where the
    // confidentiality mark would lie under its logo: the mark then goes to the right, above
    // the page number.
    if (head.Confidentiel) {
        e.UseFont(QStringLiteral("Times New Roman"), 60, 0, Red);
        const QString mark = QStringLiteral("CONFIDENTIEL");
        const int w = e.TextWidth(mark);
        const int h = e.TextHeight(mark);
        confidential = accreditation && !first ? QRect(X(1900) - w, Y(2650), w, h) : QRect(X(10), Y(2700), w, h);
        taken << confidential;
    }

    // A first page number from a job file may be long: the text then moves left to stay 5 mm
    // inside the paper's right edge.
    e.UseFont(QStringLiteral("Arial"), 42, 0, Black);
    const QString number = QStringLiteral("Page : %1/%2").arg(printed).arg(total);
    const int paperRight = X(2050 - 10 * int(e.LeftMargin));
    TTextPlace numberPlace;
    numberPlace.point = true;
    numberPlace.wrap = false;
    numberPlace.align = 2;
    numberPlace.x = std::min(X(1800), paperRight - e.TextWidth(number) / 2);
    numberPlace.y = Y(2720);
    texts << e.FitText(RectLTRB(X(0), Y(2720), paperRight, Y(2760)), number, numberPlace);
    taken << texts.last().bounds();

    // The address lines, each centred on its line between what the footer holds beside it.
    e.UseFont(QStringLiteral("Arial"), 39, 0, Black);
    const struct {
        int y;
        const QString& text;
    } lines[] = {{2680, head.Cartouche1}, {2720, head.Cartouche2}, {2760, head.Cartouche3},
                 {2720, head.Pages1},     {2760, head.Pages2}};
    QVector<QRect> addresses;
    for (int i = first ? 0 : 3; i < (first ? 3 : 5); ++i) {
        if (lines[i].text.isEmpty())
            continue;
        TTextPlace place;
        place.point = true;
        place.wrap = false;
        place.align = 2;
        place.x = X(900);
        place.y = Y(lines[i].y);
        place.span = [this, X](int top, int bottom) { return spanAround(top, bottom, X(0), X(1900), X(900)); };
        texts << e.FitText(RectLTRB(X(0), Y(lines[i].y), X(1900), Y(lines[i].y + 40)), lines[i].text, place);
        addresses << texts.last().bounds();
    }
    taken << addresses;
}

std::pair<int, int> PageFooter::spanAround(int top, int bottom, int x1, int x2, int anchor) const
{
    const int gap = e.ToDeviceW(20);
    // The free stretches of x1..x2 between the rectangles that reach into top..bottom.
    QVector<std::pair<int, int>> free = {{x1, x2}};
    for (const QRect& r : taken) {
        if (r.isEmpty() || r.top() >= bottom || r.top() + r.height() <= top)
            continue;
        QVector<std::pair<int, int>> rest;
        for (const auto& [l, rr] : free) {
            if (r.left() - gap > l)
                rest.append({l, std::min(rr, r.left() - gap)});
            if (r.left() + r.width() + gap < rr)
                rest.append({std::max(l, r.left() + r.width() + gap), rr});
        }
        free = rest;
    }
    std::pair<int, int> widest = {x1, x1};
    for (const auto& f : free) {
        if (f.first <= anchor && anchor <= f.second)
            return f;
        if (f.second - f.first > widest.second - widest.first)
            widest = f;
    }
    return widest;
}

std::pair<int, int> PageFooter::freeSpan(int top, int bottom, int x1, int x2) const
{
    return spanAround(top, bottom, x1, x2, x1 - 1);
}

void PageFooter::draw()
{
    if (!e.Document)
        return;
    e.SetPenColor(Black);
    e.SetPenStyle(0);
    e.SetBrushColor(0xC0C0C0);
    e.SetBrushStyle(1);
    e.SetFontColor(Black);
    if (accreditation)
        e.DrawKeptPicture(e.Document->Cartouche.LogoSuppl, logoBox);
    for (const TFittedText& t : texts)
        e.DrawFitted(t);
    if (!confidential.isNull()) {
        e.UseFont(QStringLiteral("Times New Roman"), 60, 0, Red);
        e.SetTextAlign(0, 0);
        e.TextOut(confidential.left(), confidential.top(), QStringLiteral("CONFIDENTIEL"));
        e.SetFontColor(Black);
    }
    e.SetFontName(QStringLiteral("Times New Roman"));
    e.SetFontStyle(0);
    e.SetTextAlign(0, 0);
}

void DrawPageFooter(TSuperPrint& e, std::uint16_t page)
{
    PageFooter(e, page).draw();
}

void DrawTestHeader(TSuperPrint& e, const TTestPenetro& test)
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

    const bool withCaption = c.IntituleOuvrage == QLatin1String("Donneur d'ordre :")
                             || c.IntituleOuvrage == QLatin1String("Pour le compte de :")
                             || c.IntituleOuvrage == QLatin1String("Client :");
    const QString entreprise = QStringLiteral("Entreprise de pose : ") + c.Entreprise;
    const QString dossier = QStringLiteral("Dossier : ");
    const QString operateur = QStringLiteral("Opérateur : ");

    // Right block, right-aligned as a whole on x = 1890, beside the commune and the company.
    const int nominal = e.FontHeight();
    const int gap = e.ToDeviceW(20);
    const int room = X(1890) - X(430) - gap;
    auto blockWidth = [&] {
        e.SetFontStyle(0);
        const int d = e.TextWidth(dossier);
        const int o = e.TextWidth(operateur);
        const int blank = e.TextWidth(QStringLiteral(" "));
        e.SetFontStyle(fsBold);
        return std::max({d + e.TextWidth(c.NumDossier), blank, o + e.TextWidth(test.Operateur)});
    };
    e.SetFontStyle(fsBold);
    const int leftNeeds = std::max(e.TextWidth(c.Commune), e.TextWidth(entreprise));
    int w = blockWidth();
    int blockRoom = w;
    if (leftNeeds + w > room) {
        // Too long together: the block gets what the left texts leave it, at least half, and
        // is set smaller to keep to it; one too long even at the smallest size takes up to
        // three quarters.
        blockRoom = std::min(w, std::max(room - leftNeeds, room / 2));
        e.ShrinkFont([&] { return blockWidth() <= blockRoom; });
        w = blockWidth();
        blockRoom = std::min(w, std::max(blockRoom, room * 3 / 4));
    }
    const int blockFont = e.FontHeight();
    const int left = X(1890) - std::min(w, blockRoom);
    auto rowBox = [&](int y, int x1, int x2) { return RectLTRB(x1, Y(y), x2, Y(y + 40)); };

    // The job's parties on the left, bold, each on its line; the commune and the company stop
    // short of the right block.
    e.SetFontHeight(nominal);
    e.TextInBox(X(430), Y(20), c.Commune, rowBox(20, X(430), left - gap));
    e.TextInBox(X(430), Y(60), test.Adresse, rowBox(60, X(430), X(1890)));
    e.TextInBox(X(430), Y(100), withCaption ? c.IntituleOuvrage + u' ' + c.MaitreOuvrage : c.MaitreOuvrage,
                rowBox(100, X(430), X(1890)));
    e.TextInBox(X(430), Y(140), entreprise, rowBox(140, X(430), left - gap));

    e.SetFontHeight(blockFont);
    e.SetFontStyle(0);
    const int d = e.TextWidth(dossier);
    const int o = e.TextWidth(operateur);
    e.SetFontStyle(fsBold);
    e.TextInBox(left + d, Y(20), c.NumDossier, rowBox(20, left + d, X(1890)));
    e.TextInBox(left + o, Y(140), test.Operateur, rowBox(140, left + o, X(1890)));
    e.SetFontStyle(0);
    e.TextOut(left, Y(20), dossier);
    e.TextOut(left, Y(140), operateur);
    e.SetFontHeight(nominal);
}

int columnText(TReportCanvas& e, int y, int maxLines, const QString& text, int x1, int x2)
{
    TTextPlace place;
    place.maxLines = maxLines;
    const int lineHeight = e.TextHeight(QStringLiteral("Ag"));
    const TFittedText fitted = e.FitText(RectLTRB(e.ToDeviceX(x1), y, e.ToDeviceX(x2), y + maxLines * lineHeight), text, place);
    e.DrawFitted(fitted);
    return std::max(1, fitted.lineCount());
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

void drawTitleBand(TSuperPrint& e, const QString& title, int x, int top, const QRect& box)
{
    const int below = e.ToDeviceH(5);
    TTextPlace place;
    place.point = true;
    place.align = 2;
    place.x = x;
    place.y = top;
    const TFittedText fitted = e.FitText(QRect(box.left(), box.top(), box.width(), box.height() - below), title, place);
    const QRect band = fitted.bounds();
    e.SetBrushColor(Black);
    e.SetBrushStyle(0);
    e.Rectangle(band.left(), band.top(), band.left() + band.width(), band.top() + band.height() + below);
    e.SetBrushStyle(1);
    e.DrawFitted(fitted);
}

} // namespace report
