// Cover and acceptance-criteria pages.
#include "report/SuperPrint.h"

#include "report/ReportLayout.h"

#include "model/Pictures.h"
#include "model/RapportPenetro.h"
#include "platform/DateTime.h"
#include "report/ReportPictures.h"

#include <QPainter>

using namespace report;

namespace {

QString dateText(plat::TDateTime value)
{
    // Day, month and four-digit year separated by slashes, used for each date on the cover page.
    return plat::FormatDateTime(QStringLiteral("dd/mm/yyyy"), value);
}
} // namespace

void TSuperPrint::DrawCoverPage(std::uint16_t page)
{
    // Without a document nothing is drawn, not even the footer.
    if (!Document)
        return;
    const TCartouche& c = Document->Cartouche;
    // X and Y convert layout units to device coordinates. x0, y0 and cx below are layout
    // positions, with cx the x that the title and the statements are aligned on.
    auto X = [this](int v) { return ToDeviceX(v); };
    auto Y = [this](int v) { return ToDeviceY(v); };
    constexpr int x0 = 50;
    constexpr int y0 = 750;
    constexpr int cx = 970;

    UseBlackPenClearBrush();

    // Title and rule.
    UseFont(QStringLiteral("Arial"), 55, fsBold, SkyBlue);
    SetTextAlign(2, 0);
    TextOut(X(cx), Y(520), QStringLiteral("RAPPORT DE COMPACTAGE"));
    TextOut(X(cx), Y(570), QStringLiteral("N° ") + c.NumDossier);
    SetPenColor(SkyBlue);
    SetPenWidth(ToPenWidth(2));
    Line(X(x0), Y(480), X(x0 + 1840), Y(480));
    SetPenColor(Black);

    // The identification labels on a grid of lines.
    UseFont(QStringLiteral("Arial"), 45, 0, Black);
    SetTextAlign(0, 0);
    // The line pitch is the height of text with an ascender and a descender, plus 10 layout units.
    // Every label, frame and value below is placed in multiples of it from y0.
    const int L = TextHeight(QStringLiteral("Ag")) + ToDeviceH(10);
    // line(k) is the top of line k counted from y0. A negative k goes above it, so line(-1) is one
    // pitch above Y(750).
    auto line = [&](int k) { return Y(y0) + k * L; };
    TextOut(X(x0), line(-1), QStringLiteral("Commune :"));
    TextOut(X(x0), line(0), QStringLiteral("Adresse :"));
    TextOut(X(x0), line(2), QStringLiteral("Date de début des travaux :"));
    TextOut(X(x0), line(3), QStringLiteral("Numéro de dossier :"));
    // The quote label sits 1000 layout units to the right of the file-number label, on the same
    // line, and the file number's value later stops short of it.
    if (!c.NumDevis.isEmpty())
        TextOut(X(x0 + 1000), line(3), QStringLiteral("Numéro de devis :"));
    // This line takes its label from IntituleOuvrage and is drawn only when MaitreOuvrage has a
    // value. The next two labels each depend on their own field.
    if (!c.MaitreOuvrage.isEmpty())
        TextOut(X(x0), line(6), c.IntituleOuvrage);
    if (!c.MaitreOeuvre.isEmpty())
        TextOut(X(x0), line(7), QStringLiteral("Maître d'oeuvre :"));
    if (!c.Entreprise.isEmpty())
        TextOut(X(x0), line(8), QStringLiteral("Entreprise T.P. :"));
    TextOut(X(x0), line(10), QStringLiteral("Objectif des essais :"));
    TextOut(X(x0), line(11), QStringLiteral("Nature des effluents :"));

    // Frames, each from 1 mm above its first line to the top of the line after its last.
    SetPenWidth(ToPenWidth(2));
    auto frame = [&](int first, int last) {
        // Example: frame(-1, 4) runs from Y(740) − L down to Y(750) + 5L and encloses lines -1 to
        // 4.
        Rectangle(X(x0 - 30), Y(y0 - 10) + first * L, X(x0 + 1840), Y(y0) + (last + 1) * L);
    };
    frame(-1, 4);
    // The parties' frame is drawn when any one of the three fields has a value, even if some of
    // its lines stay empty.
    if (!c.MaitreOuvrage.isEmpty() || !c.MaitreOeuvre.isEmpty() || !c.Entreprise.isEmpty())
        frame(6, 8);
    frame(10, 11);

    // The underline applies to this one label; style 0 brings back plain text before the frame is
    // drawn.
    SetFontStyle(fsUnderline);
    TextOut(X(x0), line(13), QStringLiteral("Observations particulières :"));
    SetFontStyle(0);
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
    const int signatures = Document->Entete.NbSignatures;
    // NbSignatures picks the first block drawn. A value of 3 or more draws all three blocks and 2
    // skips Etabli. Any other value, including 0 and 1, draws only Approuvé.
    const int firstBlock = signatures >= 3 ? 0 : signatures == 2 ? 1 : 2;
    for (int b = firstBlock; b < 3; ++b) {
        const auto& k = blocks[b];
        SetTextAlign(0, 0);
        TextOut(X(k.labelX), line(25), QString::fromUtf16(k.label));
        SetTextAlign(2, 0);
        TextOut(X(k.nameX), line(26), k.name);
        SetTextAlign(0, 0);
        TextOut(X(k.labelX), line(27), QStringLiteral("Le : ") + dateText(k.date));
        TextOut(X(k.labelX), line(28), QStringLiteral("Visa :"));
        SetPenWidth(ToPenWidth(2));
        Rectangle(X(k.frame1), Y(y0 - 10) + 25 * L, X(k.frame2), line(33));
        // Width 1 is set directly, not through ToPenWidth, and the next block sets its thick pen
        // again.
        SetPenWidth(1);
        // A signature that does not decode leaves its box empty.
        if (!k.signature.isEmpty())
            DrawBitmapFile(k.signature, Canvas, RectLTRB(X(k.picture1), line(28), X(k.picture2), Y(y0 - 5) + 33 * L),
                           true, false);
    }

    // The two accreditation statements.
    UseFont(QStringLiteral("Arial"), 35, fsBold, Red);
    SetTextAlign(2, 0);
    TextOut(X(cx), line(34), QStringLiteral("Les résultats de l'inspection se rapportent exclusivement au travail "
                                            "commandé ou à/aux objet(s) ou lot(s) inspecté(s)."));
    // The second statement goes one text height below the first, in the same red bold font, rather
    // than one pitch L below it.
    TextOut(X(cx), line(34) + TextHeight(QStringLiteral("Hg")),
            QStringLiteral("Le rapport d'inspection ne doit pas être reproduit, excepté dans sa totalité, sans "
                           "l'accord de l'organisme d'inspection et du client."));
    SetFontColor(Black);

    // Values, word-wrapped between the tops of two lines.
    UseFont(QStringLiteral("Arial"), 45, fsBold, Black);
    SetTextAlign(0, 0);
    // Every value starts 500 layout widths to the right of its label's left edge.
    const int valueLeft = X(x0) + ToDeviceW(500);
    auto value = [&](const QString& text, int from, int to, int left, int right) {
        TextInRect(left, line(from), right, WholeLines(line(from), line(to)), text);
    };
    // With a quote number, the file number stops short of its label.
    const int right = X(x0 + 1840);
    // Example: with a quote number, the file number ends 20 units before X(1050), where the quote
    // label begins, and the quote value starts at X(1400).
    const int dossierRight = c.NumDevis.isEmpty() ? right : X(x0 + 1000) - ToDeviceW(20);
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
    SetFontStyle(0);
    // An empty list skips the text, but the observations frame drawn earlier stays.
    if (c.Observations.count() > 0) {
        QString text;
        for (int i = 0; i < std::min(78, c.Observations.count()); ++i)
            text += c.Observations[i] + QStringLiteral("\r\n");
        TextInRect(X(x0), line(14), X(x0 + 1830), WholeLines(line(14), line(24) - ToDeviceH(10)), text);
    }

    // Logos in the top band: two side by side when an extra logo serves an unaccredited report.
    if (!c.LogoSuppl.isEmpty() && !c.Cofrac) {
        DrawKeptPicture(c.LogoSuppl, RectLTRB(X(1055), Y(50), X(1855), Y(470)));
        if (!c.FichierLogo.isEmpty())
            DrawLogoFile(c.FichierLogo, RectLTRB(X(85), Y(50), X(885), Y(470)));
    } else if (!c.FichierLogo.isEmpty()) {
        DrawLogoFile(c.FichierLogo, RectLTRB(X(270), Y(50), X(1670), Y(470)));
    }

    DrawPageFooter(page);
}

void TSuperPrint::DrawCriteriaPage(std::uint16_t page)
{
    if (!Document)
        return;
    auto X = [this](int v) { return ToDeviceX(v); };
    auto Y = [this](int v) { return ToDeviceY(v); };

    UseBlackPenClearBrush();

    UseFont(QStringLiteral("Arial"), 85, fsBold, Black);
    SetTextAlign(2, 0);
    TextOut(X(950), Y(130), QStringLiteral("Critères d'acceptation"));

    SetPenColor(SkyBlue);
    SetPenWidth(ToPenWidth(2));
    // A vertical rule and a horizontal rule divide the area below the title into four quadrants,
    // each holding a heading, a criterion text and a picture.
    Line(X(950), Y(400), X(950), Y(2600));
    Line(X(0), Y(1500), X(1900), Y(1500));
    SetPenColor(Black);
    SetPenWidth(1);

    const QRect pictures[4] = {RectLTRB(X(50), Y(745), X(900), Y(1450)), RectLTRB(X(1000), Y(745), X(1850), Y(1450)),
                               RectLTRB(X(50), Y(1845), X(900), Y(2550)),
                               RectLTRB(X(1000), Y(1845), X(1850), Y(2550))};
    // Pictures need the painter itself, so with no canvas they are left out while the texts are
    // still drawn. Picture n goes in pictures[n - 1]: top-left, top-right, bottom-left,
    // bottom-right.
    if (QPainter* p = canvas())
        for (int n = 1; n <= 4; ++n)
            DrawAnomalyPicture(n, *p, pictures[n - 1]);

    UseFont(QStringLiteral("Arial"), 38, fsBold | fsItalic, Black);
    SetTextAlign(0, 0);
    TextOut(X(50), Y(450), QStringLiteral("o  Résultat avec anomalie de type 1"));
    TextOut(X(1000), Y(450), QStringLiteral("o  Résultat avec anomalie de type 2"));
    TextOut(X(50), Y(1550), QStringLiteral("o  Résultat avec anomalie de type 3"));
    TextOut(X(1000), Y(1550), QStringLiteral("o  Résultat avec anomalie de type 4"));

    SetFontStyle(0);
    // The first criterion's two conditions are joined by a carriage return, so each starts its own
    // line in the box.
    TextInRect(X(50), Y(550), X(900), Y(800),
               QStringLiteral("- le pénétrogramme ne se trouve jamais en dépassement de DL") + u'\r'
                   + QStringLiteral("- les épaisseurs de couche sont systématiquement supérieures de plus de 20% "
                                    "aux valeurs prescrites"));
    TextInRect(X(1000), Y(550), X(1850), Y(800),
               QStringLiteral("- le pénétrogramme dépasse DL d'un écart inférieur ")
                   + QStringLiteral("à la distance b entre DL et DR, et au total sur une hauteur de moins de 30% de "
                                    "la profondeur controlée h"));
    TextInRect(X(50), Y(1650), X(900), Y(1900),
               QStringLiteral("- le pénétrogramme dépasse DL d'un écart supérieur à la distance b entre DL et DR, ")
                   + QStringLiteral("ou au total sur une hauteur de plus de 30% à 50% de la profondeur contrôlée h, "
                                    "quelle que soit l'importance du dépassement"));
    TextInRect(X(1000), Y(1650), X(1850), Y(1900),
               QStringLiteral("- le pénétrogramme dépasse DL sur plus de 50% de la profondeur contrôlée h"));

    if (!Document->Cartouche.FichierLogo.isEmpty())
        DrawLogoFile(Document->Cartouche.FichierLogo, RectLTRB(X(0), Y(50), X(250), Y(260)));

    UseFont(QStringLiteral("Arial"), 36, 0, Black);
    SetTextAlign(2, 0);
    DrawPageFooter(page);
}
