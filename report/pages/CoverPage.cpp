// The cover page: the job, its parties and its test dates, the logos and the signatures.
#include "report/pages/PageDrawers.h"

#include "report/ReportLayout.h"
#include "report/SuperPrint.h"
#include "report/pages/PageParts.h"

#include "model/Pictures.h"
#include "model/RapportPenetro.h"
#include "platform/DateTime.h"
#include "report/ReportPictures.h"

#include <QPainter>

using namespace report;

namespace {

QString dateText(plat::TDateTime value)
{
    return plat::FormatDateTime(QStringLiteral("dd/mm/yyyy"), value);
}
} // namespace

void report::DrawCoverPage(TSuperPrint& e, std::uint16_t page)
{
    if (!e.Document)
        return;
    const TCartouche& c = e.Document->Cartouche;
    auto X = [&e](int v) { return e.ToDeviceX(v); };
    auto Y = [&e](int v) { return e.ToDeviceY(v); };
    constexpr int x0 = 50;
    constexpr int y0 = 750;
    constexpr int cx = 970;

    e.UseBlackPenClearBrush();

    // The identification lines' step: the height of a line of the 45 font plus 1 mm.
    e.UseFont(QStringLiteral("Arial"), 45, 0, Black);
    const int L = e.TextHeight(QStringLiteral("Ag")) + e.ToDeviceH(10);
    auto line = [&](int k) { return Y(y0) + k * L; };

    // Title and rule.
    e.UseFont(QStringLiteral("Arial"), 55, fsBold, SkyBlue);
    e.SetTextAlign(2, 0);
    e.TextOut(X(cx), Y(520), QStringLiteral("RAPPORT DE COMPACTAGE"));
    // The file number may take the room down to the identification frame.
    const QRect numberBox = RectLTRB(X(x0), Y(570), X(x0 + 1840), Y(y0 - 10) - L - e.ToDeviceH(5));
    e.TextInBox(X(cx), Y(570), QStringLiteral("N° ") + c.NumDossier, numberBox);
    e.SetPenColor(SkyBlue);
    e.SetPenWidth(e.ToPenWidth(2));
    e.Line(X(x0), Y(480), X(x0 + 1840), Y(480));
    e.SetPenColor(Black);

    // The identification labels on a grid of lines.
    e.UseFont(QStringLiteral("Arial"), 45, 0, Black);
    e.SetTextAlign(0, 0);
    e.TextOut(X(x0), line(-1), QStringLiteral("Commune :"));
    e.TextOut(X(x0), line(0), QStringLiteral("Adresse :"));
    e.TextOut(X(x0), line(2), QStringLiteral("Date de début des travaux :"));
    e.TextOut(X(x0), line(3), QStringLiteral("Numéro de dossier :"));
    if (!c.NumDevis.isEmpty())
        e.TextOut(X(x0 + 1000), line(3), QStringLiteral("Numéro de devis :"));
    if (!c.MaitreOuvrage.isEmpty())
        e.TextOut(X(x0), line(6), c.IntituleOuvrage);
    if (!c.MaitreOeuvre.isEmpty())
        e.TextOut(X(x0), line(7), QStringLiteral("Maître d'oeuvre :"));
    if (!c.Entreprise.isEmpty())
        e.TextOut(X(x0), line(8), QStringLiteral("Entreprise T.P. :"));
    e.TextOut(X(x0), line(10), QStringLiteral("Objectif des essais :"));
    e.TextOut(X(x0), line(11), QStringLiteral("Nature des effluents :"));

    // Frames, each from 1 mm above its first line to the top of the line after its last.
    e.SetPenWidth(e.ToPenWidth(2));
    auto frame = [&](int first, int last) {
        e.Rectangle(X(x0 - 30), Y(y0 - 10) + first * L, X(x0 + 1840), Y(y0) + (last + 1) * L);
    };
    frame(-1, 4);
    if (!c.MaitreOuvrage.isEmpty() || !c.MaitreOeuvre.isEmpty() || !c.Entreprise.isEmpty())
        frame(6, 8);
    frame(10, 11);

    e.SetFontStyle(fsUnderline);
    e.TextOut(X(x0), line(13), QStringLiteral("Observations particulières :"));
    e.SetFontStyle(0);
    frame(13, 23);

    // Signature blocks: three, the last two, or the last alone.
    const struct {
        const char16_t* label;
        int labelX, nameX, frame1, frame2, picture1, picture2;
        const QString& name;
        plat::TDateTime date;
        const QByteArray& signature;
    } blocks[3] = {
        {u"Etabli par :", 50, 320, 20, 620, 160, 615, c.NomEtabli, c.DateEtabli, c.SignEtabli},
        {u"Vérifié par :", 685, 955, 655, 1255, 795, 1250, c.NomVerifie, c.DateVerifie, c.SignVerifie},
        {u"Approuvé par :", 1320, 1590, 1290, 1890, 1430, 1885, c.NomApprouve, c.DateApprouve, c.SignApprouve},
    };
    const int signatures = e.Document->Entete.NbSignatures;
    const int firstBlock = signatures >= 3 ? 0 : signatures == 2 ? 1 : 2;
    for (int b = firstBlock; b < 3; ++b) {
        const auto& k = blocks[b];
        e.SetTextAlign(0, 0);
        e.TextOut(X(k.labelX), line(25), QString::fromUtf16(k.label));
        e.SetTextAlign(2, 0);
        // The name keeps inside its frame, on its line.
        e.TextInBox(X(k.nameX), line(26), k.name, RectLTRB(X(k.frame1 + 10), line(26), X(k.frame2 - 10), line(27)));
        e.SetTextAlign(0, 0);
        e.TextOut(X(k.labelX), line(27), QStringLiteral("Le : ") + dateText(k.date));
        e.TextOut(X(k.labelX), line(28), QStringLiteral("Visa :"));
        e.SetPenWidth(e.ToPenWidth(2));
        e.Rectangle(X(k.frame1), Y(y0 - 10) + 25 * L, X(k.frame2), line(33));
        e.SetPenWidth(1);
        // A signature that does not decode leaves its box empty.
        if (!k.signature.isEmpty())
            e.DrawBitmapFile(k.signature, e.Canvas, RectLTRB(X(k.picture1), line(28), X(k.picture2), Y(y0 - 5) + 33 * L),
                           true, false);
    }

    // The two accreditation statements.
    e.UseFont(QStringLiteral("Arial"), 35, fsBold, Red);
    e.SetTextAlign(2, 0);
    const int second = line(34) + e.TextHeight(QStringLiteral("Hg"));
    e.TextInBox(X(cx), line(34),
                QStringLiteral("Les résultats de l'inspection se rapportent exclusivement au travail "
                               "commandé ou à/aux objet(s) ou lot(s) inspecté(s)."),
                RectLTRB(X(x0 - 30), line(34), X(x0 + 1840), second));
    e.TextInBox(X(cx), second,
                QStringLiteral("Le rapport d'inspection ne doit pas être reproduit, excepté dans sa totalité, sans "
                               "l'accord de l'organisme d'inspection et du client."),
                RectLTRB(X(x0 - 30), second, X(x0 + 1840), second + e.TextHeight(QStringLiteral("Hg"))));
    e.SetFontColor(Black);

    // Values, word-wrapped between the tops of two lines.
    e.UseFont(QStringLiteral("Arial"), 45, fsBold, Black);
    e.SetTextAlign(0, 0);
    const int valueLeft = X(x0) + e.ToDeviceW(500);
    auto value = [&](const QString& text, int from, int to, int left, int right) {
        e.TextInRect(left, line(from), right, line(to), text);
    };
    // With a quote number, the file number stops short of its label.
    // Clear of the frame line by 1 mm.
    const int right = X(x0 + 1830);
    const int dossierRight = c.NumDevis.isEmpty() ? right : X(x0 + 1000) - e.ToDeviceW(20);
    value(c.Commune, -1, 0, valueLeft, right);
    value(c.Adresse, 0, 2, valueLeft, right);
    value(dateText(c.Date), 2, 3, valueLeft, right);
    value(c.NumDossier, 3, 4, valueLeft, dossierRight);
    if (!c.NumDevis.isEmpty())
        value(c.NumDevis, 3, 4, X(x0 + 1350), right);
    value(c.MaitreOuvrage, 6, 7, valueLeft, right);
    value(c.MaitreOeuvre, 7, 8, valueLeft, right);
    value(c.Entreprise, 8, 9, valueLeft, right);
    value(c.Objectifs, 10, 11, valueLeft, right);
    value(c.TypeReseau, 11, 12, valueLeft, right);

    // Observations: the first 78 lines.
    e.SetFontStyle(0);
    if (c.Observations.count() > 0) {
        QString text;
        for (int i = 0; i < std::min(78, c.Observations.count()); ++i)
            text += c.Observations[i] + QStringLiteral("\r\n");
        e.TextInRect(X(x0), line(14), X(x0 + 1830), line(24) - e.ToDeviceH(10), text);
    }

    // Logos in the top band: two side by side when an extra logo serves an unaccredited report.
    if (!c.LogoSuppl.isEmpty() && !c.Cofrac) {
        e.DrawKeptPicture(c.LogoSuppl, RectLTRB(X(1055), Y(50), X(1855), Y(470)));
        if (!c.FichierLogo.isEmpty())
            drawLogoFile(e, c.FichierLogo, RectLTRB(X(85), Y(50), X(885), Y(470)));
    } else if (!c.FichierLogo.isEmpty()) {
        drawLogoFile(e, c.FichierLogo, RectLTRB(X(270), Y(50), X(1670), Y(470)));
    }

    DrawPageFooter(e, page);
}
