// The acceptance-criteria page: the four kinds of anomaly, each with its picture.
#include "report/pages/PageDrawers.h"

#include "model/Pictures.h"
#include "model/RapportPenetro.h"
#include "report/ReportLayout.h"
#include "report/ReportPictures.h"
#include "report/SuperPrint.h"
#include "report/pages/PageParts.h"

#include <QPainter>

using namespace report;

void report::DrawCriteriaPage(TSuperPrint& e, std::uint16_t page)
{
    // Without a document nothing is drawn, not even the footer, because the footer reads the
    // document's header and cartouche.
    if (!e.Document)
        return;
    // X and Y turn page units, about 0..1900 across and 0..2600 down on this page, into device
    // coordinates for the engine's current target.
    auto X = [&e](int v) { return e.ToDeviceX(v); };
    auto Y = [&e](int v) { return e.ToDeviceY(v); };

    e.UseBlackPenClearBrush();

    e.UseFont(QStringLiteral("Arial"), 85, fsBold, Black);
    // Alignment 2 centres the title on x = 950, the middle of the 0..1900 frame.
    e.SetTextAlign(2, 0);
    e.TextOut(X(950), Y(130), QStringLiteral("Critères d'acceptation"));

    // The sky-blue cross splits the page into four quadrants, one per anomaly type: the vertical
    // at x = 950 and the horizontal at y = 1500.
    e.SetPenColor(SkyBlue);
    e.SetPenWidth(e.ToPenWidth(2));
    e.Line(X(950), Y(400), X(950), Y(2600));
    e.Line(X(0), Y(1500), X(1900), Y(1500));
    // The pen goes back to black and width 1 so the pictures and texts below are not drawn in the
    // cross's style.
    e.SetPenColor(Black);
    e.SetPenWidth(1);

    // Index n - 1 holds type n: top left 1, top right 2, bottom left 3, bottom right 4, matching
    // the headings at y = 450 and y = 1550.
    const QRect pictures[4] = {RectLTRB(X(50), Y(745), X(900), Y(1450)), RectLTRB(X(1000), Y(745), X(1850), Y(1450)),
                               RectLTRB(X(50), Y(1845), X(900), Y(2550)),
                               RectLTRB(X(1000), Y(1845), X(1850), Y(2550))};
    // The pictures need the engine's painter; without one the page still gets its texts, logo and
    // footer.
    if (QPainter* p = e.canvas())
        for (int n = 1; n <= 4; ++n)
            DrawAnomalyPicture(n, *p, pictures[n - 1]);

    e.UseFont(QStringLiteral("Arial"), 38, fsBold | fsItalic, Black);
    e.SetTextAlign(0, 0);
    e.TextOut(X(50), Y(450), QStringLiteral("o  Résultat avec anomalie de type 1"));
    e.TextOut(X(1000), Y(450), QStringLiteral("o  Résultat avec anomalie de type 2"));
    e.TextOut(X(50), Y(1550), QStringLiteral("o  Résultat avec anomalie de type 3"));
    e.TextOut(X(1000), Y(1550), QStringLiteral("o  Résultat avec anomalie de type 4"));

    // Style 0 drops bold and italic but keeps the 38 size for the condition texts.
    e.SetFontStyle(0);
    e.TextInRect(X(50), Y(550), X(900), Y(800),
               QStringLiteral("- le pénétrogramme ne se trouve jamais en dépassement de DL") + u'\r'
                   + QStringLiteral("- les épaisseurs de couche sont systématiquement supérieures de plus de 20% "
                                    "aux valeurs prescrites"));
    e.TextInRect(X(1000), Y(550), X(1850), Y(800),
               QStringLiteral("- le pénétrogramme dépasse DL d'un écart inférieur ")
                   + QStringLiteral("à la distance b entre DL et DR, et au total sur une hauteur de moins de 30% de "
                                    "la profondeur controlée h"));
    e.TextInRect(X(50), Y(1650), X(900), Y(1900),
               QStringLiteral("- le pénétrogramme dépasse DL d'un écart supérieur à la distance b entre DL et DR, ")
                   + QStringLiteral("ou au total sur une hauteur de plus de 30% à 50% de la profondeur contrôlée h, "
                                    "quelle que soit l'importance du dépassement"));
    e.TextInRect(X(1000), Y(1650), X(1850), Y(1900),
               QStringLiteral("- le pénétrogramme dépasse DL sur plus de 50% de la profondeur contrôlée h"));

    // The logo is tried only when a file is named; drawLogoFile itself draws nothing for a file
    // that is missing or damaged.
    if (!e.Document->Cartouche.FichierLogo.isEmpty())
        drawLogoFile(e, e.Document->Cartouche.FichierLogo, RectLTRB(X(0), Y(50), X(250), Y(260)));

    e.UseFont(QStringLiteral("Arial"), 36, 0, Black);
    e.SetTextAlign(2, 0);
    DrawPageFooter(e, page);
}
