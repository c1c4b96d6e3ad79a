/*
 * Builds TRapportPenetro jobs directly in memory for the report tests. There is a realistic
 * three-test job, one whose texts sit at the edit limits, one whose texts overflow them, and a
 * single test packed with zones, pairs and comments. Small helpers fill each test's common values,
 * switch a test to function G, make comma texts and exact-length strings, and encode solid-colour
 * JPEGs for signatures, logos and photos. The builders append tests and set fields without
 * clearing anything, so they expect a fresh job. overlongJob runs limitJob first and then
 * lengthens its texts and its first test.
 */
#include "support/ReportJobs.h"

#include "model/RapportPenetro.h"
#include "platform/StringList.h"

#include <QBuffer>
#include <QImage>

namespace reportjobs {

namespace {

// 02/05/2023 and the days after it.
constexpr double FirstDay = 45048;

// Puts the lines into the platform string list and returns its comma text. That single string is
// the form assigned below to the tests' Observations and Accreditation fields.
QString commaText(const QStringList& lines)
{
    plat::StringList list;
    list.items() = lines;
    return list.commaText();
}

// A text of exactly n characters: the words given, then a filler.
QString exactly(const QString& start, int n)
{
    // start.left(n) cuts a longer start to n characters, and a shorter one is padded from the
    // cycling filler: exactly("AB", 5) gives "AB-AB".
    QString s = start.left(n);
    const QString filler = QStringLiteral("-ABCDEFGHJKLMNPQRSTUVWXYZ0123456789");
    for (int i = 0; s.size() < n; ++i)
        s += filler[i % filler.size()];
    return s;
}

void blows(TTestPenetro& t, int count)
{
    // Each line's first value cycles from 15 to 21 and the second is always 1: i = 0 gives "15=1",
    // and i = 7 wraps back to "15=1".
    for (int i = 0; i < count; ++i)
        t.Mesures.add(QStringLiteral("%1=1").arg(15 + i % 7));
}

// Appends a test with the common values and depths, 40 blow lines and a NbrCoups of "40" to match
// them; callers then override what differs. The returned reference is the object AddTest gave.
TTestPenetro& addTest(TRapportPenetro& job, const QString& number, const QString& address, double day)
{
    TTestPenetro& t = *job.AddTest();
    t.NumEssai = number;
    t.Adresse = address;
    t.PoidsMouton = QStringLiteral("64");
    t.MasseTige = QStringLiteral("6");
    t.ProfPreTrou = QStringLiteral("100");
    t.ProfGraphique = QStringLiteral("1500");
    t.ProfVisee = QStringLiteral("1400");
    t.ProfAtteinte = QStringLiteral("1230");
    t.DateEssai = day;
    blows(t, 40);
    t.NbrCoups = QStringLiteral("40");
    return t;
}

// Sets report type 4, turns on five of the section switches, asks for three signatures and names
// the file. realisticJob and limitJob both start here.
void sections(TRapportPenetro& job)
{
    TEnteteRapport& h = job.Entete;
    h.TypeRapport = 4;
    h.AvecPageGarde = h.AvecCriteres = h.AvecSynthese = h.AvecPenetrogrammes = h.AvecTableauxMesures = true;
    h.NbSignatures = 3;
    job.NomFichier = QStringLiteral("CHANTIER.KLD");
}

// Switches a test from function B to G and sets the matching tip, anvil and step values.
// HauteursChute gets one "750" per measure line, so this must run after the blows are added, as
// addTest already does, or the two lists differ in length.
void fonctionG(TTestPenetro& t)
{
    t.FonctionB = 0;
    t.FonctionG = 1;
    t.Norme = true;
    t.PasH = QStringLiteral("0,10");
    t.SurfacePointe = QStringLiteral("20");
    t.MassePointe = QStringLiteral("0.3");
    t.PoidsEnclume = QStringLiteral("14.1");
    t.HauteursChute = QStringList(t.Mesures.count(), QStringLiteral("750"));
}

} // namespace

// Encodes a solid-colour image of the given shape as JPEG into a memory buffer. If the encoder
// fails, the array stays empty.
QByteArray jpeg(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// A short calibration statement; the next function returns a long one of well over two hundred
// characters.
QString calibrationStatement()
{
    return QStringLiteral("Laboratoire de Métrologie Sud, accréditation n° 2-1234");
}

QString longCalibrationStatement()
{
    return QStringLiteral(
        "Laboratoire Central d'Étalonnage des Pénétromètres et Matériels de Compactage, accréditation "
        "COFRAC Étalonnage n° 2-1234 (portée disponible sur www.cofrac.fr), certificat d'étalonnage "
        "n° 2023-LCE-000457 du 12/04/2023, valable jusqu'au 11/04/2024, mouton de 64 kg et hauteur de "
        "chute de 750 mm vérifiés");
}

// A job with ordinary-length values: a full title block with one approval signature image and an
// extra logo, then three tests. Tests 1 and 2 share a whole day count and differ only in the
// fraction; test 3 is one day later. Test 1 is located by manholes and coordinates and carries
// zones, pairs, results and a photo. Test 2 is located by free text instead of a manhole, and test
// 3 uses function G.
void realisticJob(TRapportPenetro& job)
{
    sections(job);
    TEnteteRapport& h = job.Entete;
    h.Cartouche1 = QStringLiteral("Laboratoire Routes et Réseaux");
    h.Cartouche2 = QStringLiteral("12 avenue des Frères Lumière - 69008 LYON");
    h.Cartouche3 = QStringLiteral("Tél. : 04 78 00 00 00");
    h.Pages1 = QStringLiteral("Laboratoire Routes et Réseaux - 12 avenue des Frères Lumière - 69008 LYON");
    h.Pages2 = QStringLiteral("Tél. : 04 78 00 00 00 - contact@labo-reseaux.fr");
    TCartouche& c = job.Cartouche;
    c.FichierLogo = QStringLiteral("LOGODEF.BMP");
    c.Commune = QStringLiteral("Villeurbanne");
    c.Adresse = QStringLiteral("Rue du 4 Août 1789, entre la place Lazare Goujon et le cours Émile Zola");
    c.Date = FirstDay - 10;
    c.NumDossier = QStringLiteral("2023-LY-0457");
    c.NumDevis = QStringLiteral("DV-2023-118");
    c.IntituleOuvrage = QStringLiteral("Maître d'ouvrage :");
    c.MaitreOuvrage = QStringLiteral("Métropole de Lyon");
    c.MaitreOeuvre = QStringLiteral("Direction de l'Eau");
    c.Entreprise = QStringLiteral("SOGEA Rhône-Alpes");
    c.Objectifs = QStringLiteral("Réception de travaux");
    c.TypeReseau = QStringLiteral("Eaux usées");
    c.Observations = QStringList{QStringLiteral("Essais réalisés en présence du chef de chantier.")};
    c.NomEtabli = QStringLiteral("J. Martin");
    c.NomVerifie = QStringLiteral("C. Durand");
    c.NomApprouve = QStringLiteral("P. Lefèvre");
    // All three approval dates fall three days after FirstDay, while the title block date is ten
    // days before it.
    c.DateEtabli = c.DateVerifie = c.DateApprouve = FirstDay + 3;
    c.SignApprouve = jpeg(300, 120, Qt::darkBlue);
    c.Cofrac = true;
    c.NumCofrac = QStringLiteral("3-1234");
    c.MentionsCofrac = QStringList{QStringLiteral("Portée disponible sur"), QStringLiteral("www.cofrac.fr")};
    c.LogoSuppl = jpeg(120, 160, Qt::darkCyan);

    TTestPenetro& a = addTest(job, QStringLiteral("1"), QStringLiteral("Rue du 4 Août 1789"), FirstDay + 0.6);
    a.TypeOuvrage = QStringLiteral("Eaux usées");
    a.Operateur = QStringLiteral("J. MARTIN");
    a.RegardAmont = QStringLiteral("R12");
    a.RegardAval = QStringLiteral("R13");
    a.Distance = QStringLiteral("4,5");
    a.Latitude = 45.76712345;
    a.Longitude = 4.88012345;
    a.OriginesClassif = QStringLiteral("Fiches matériaux de l'entreprise");
    a.Zones = QStringList{QStringLiteral("q4;0.40;Sable 0/4;D1;D1q4"), QStringLiteral("q3;1.10;Grave 0/31,5;D2;D2q3")};
    a.Couples = QStringList{QStringLiteral("0 à 1m=8"), QStringLiteral("1 à 2m=12")};
    a.ResultatRemblai = 1;
    a.ResultatEnrobage = 2;
    // Observations takes a single comma text, not a list, hence commaText.
    a.Observations = commaText({QStringLiteral("RAS")});
    a.Photo = jpeg(160, 120, Qt::darkGreen);

    TTestPenetro& b = addTest(job, QStringLiteral("2"), QStringLiteral("Rue du 4 Août 1789"), FirstDay + 0.7);
    b.TypeOuvrage = QStringLiteral("Eaux usées");
    b.Operateur = QStringLiteral("J. MARTIN");
    b.LocalisRegard = false;
    b.LocalisAutre = QStringLiteral("Branchement du n° 14");
    b.ResultatRemblai = 4;

    TTestPenetro& g = addTest(job, QStringLiteral("3"), QStringLiteral("Cours Émile Zola"), FirstDay + 1);
    g.TypeOuvrage = QStringLiteral("Eaux pluviales");
    g.Operateur = QStringLiteral("C. DURAND");
    fonctionG(g);
}

// Fills every text about as long as its edit or form allows: header lines of about a hundred
// characters, 50-character file, quote, name and accreditation numbers, and a 15-character
// calibration reference. It also adds three differently shaped signatures, the confidential flag
// and coordinates negative in both axes. Its three tests are one located by manholes with a
// 1600×1200 photo, one located by free text, and one using function G.
void limitJob(TRapportPenetro& job)
{
    sections(job);
    TEnteteRapport& h = job.Entete;
    h.Confidentiel = true;
    // The address dialog's edits take any length: about a hundred characters each.
    h.Cartouche1 = QStringLiteral("Laboratoire Routes et Réseaux du Grand Lyon - Agence Centre-Est - Service Contrôle des Réseaux");
    h.Cartouche2 = QStringLiteral("Parc d'activités des Frères Lumière, 12 avenue des Frères Lumière, bâtiment C - 69008 LYON Cedex 08");
    h.Cartouche3 = QStringLiteral("Tél. : 04 78 00 00 00 - Fax : 04 78 00 00 01 - contact@labo-reseaux.fr - www.labo-reseaux.fr");
    h.Pages1 = QStringLiteral("Laboratoire Routes et Réseaux du Grand Lyon - 12 avenue des Frères Lumière - 69008 LYON Cedex 08");
    h.Pages2 = QStringLiteral("SAS au capital de 150 000 € - RCS Lyon 123 456 789 - Tél. : 04 78 00 00 00 - www.labo-reseaux.fr");

    TCartouche& c = job.Cartouche;
    c.FichierLogo = QStringLiteral("LOGODEF.BMP");
    c.Commune = QStringLiteral("Saint-Remy-en-Bouzemont-Saint-Genest-et-Isson");
    c.Adresse = QStringLiteral("Lotissement Les Hauts du Vieux Moulin, chemin rural n° 12 dit des Grandes Terres, "
                               "entre le carrefour de la RD 306 et l'impasse des Tilleuls");
    c.Date = FirstDay - 10;
    // The cover form takes at most 50 characters here.
    c.NumDossier = exactly(QStringLiteral("2024-LY-ASS-000457-B/LOT-12/TRANCHE-3/AVENANT-"), 50);
    c.NumDevis = exactly(QStringLiteral("DV-2024-LY-ASS-000118/VARIANTE-2/OPTION-B-"), 50);
    c.IntituleOuvrage = QStringLiteral("Pour le compte de :");
    c.MaitreOuvrage = QStringLiteral("Syndicat Intercommunal d'Assainissement de la Vallée de l'Azergues");
    c.MaitreOeuvre = QStringLiteral("Direction Départementale des Territoires, Service Eau et Risques");
    c.Entreprise = QStringLiteral("Société Nouvelle des Travaux Publics du Rhône");
    c.Objectifs = QStringLiteral("Rétrocession en domaine public après réception des travaux de branchement");
    c.TypeReseau = QStringLiteral("Réseau unitaire et eaux pluviales");
    c.Observations = QStringList{
        QStringLiteral("Ce rapport contient un ou plusieurs essais de compactage n'ayant pas été réalisés "
                       "jusqu'au lit de pose (ou éventuelle substitution)."),
        QStringLiteral("Les causes techniques sont mentionnées sur le ou les graphiques concernés."),
        QStringLiteral("Pour ces essais, la conformité indiquée sur le procès verbal ci-dessus et sur le "
                       "pénétrogramme ne porte que sur la partie effectivement testées et non sur la hauteur "
                       "totale de la tranchée, les essais n'étant que partiels."),
        QStringLiteral("Conditions météorologiques : temps sec, température de 18 °C, sol légèrement humide en "
                       "surface après les pluies de la veille."),
    };
    c.PointsTraces = c.PasFiches = true;
    c.NomEtabli = exactly(QStringLiteral("Jean-Baptiste-Marie DE LA ROCHEFOUCAULD-MONTBRISON"), 50);
    c.NomVerifie = exactly(QStringLiteral("Marie-Christine VAN DEN BERGHE-SAINT-ANDRÉ DU LAC"), 50);
    c.NomApprouve = exactly(QStringLiteral("Pierre-Alexandre DESCHAMPS-LEFÈVRE DE MONTMORENCY"), 50);
    c.DateEtabli = c.DateVerifie = c.DateApprouve = FirstDay + 3;
    // The three signature boxes get wide, tall and square images: 800×300, 300×800 and 600×600.
    c.SignEtabli = jpeg(800, 300, Qt::darkBlue);
    c.SignVerifie = jpeg(300, 800, Qt::darkRed);
    c.SignApprouve = jpeg(600, 600, Qt::darkGreen);
    c.Cofrac = true;
    c.NumCofrac = exactly(QStringLiteral("3-1234 INSPECTION TYPE A - PORTEE N° 2024-0457-"), 50);
    c.MentionsCofrac = QStringList{QStringLiteral("Accréditation COFRAC Inspection"),
                                   QStringLiteral("Portée disponible sur"), QStringLiteral("www.cofrac.fr")};
    c.LogoSuppl = jpeg(120, 160, Qt::darkCyan);

    const QString address = QStringLiteral("Chemin rural n° 12 dit des Grandes Terres, au droit du n° 1457");
    TTestPenetro& b = addTest(job, QStringLiteral("RA-12345"), address, FirstDay + 0.6);
    b.TypeOuvrage = QStringLiteral("Eaux usées industrielles");
    b.Operateur = QStringLiteral("JEAN-BAPTISTE LEFÈVRE");
    b.OriginesClassif = QStringLiteral("Fiches matériaux fournies par l'entreprise de pose, complétées par les "
                                       "essais d'identification du laboratoire");
    b.RegardAmont = QStringLiteral("RV 1457-A");
    b.RegardAval = QStringLiteral("RV 1458-B");
    b.Distance = QStringLiteral("37,50");
    // Position 2, a pipe diameter and depth written with decimal commas, and coordinates negative
    // in both axes.
    b.PositionTest = 2;
    b.DiametreCanalisation1 = QStringLiteral("1200,0");
    b.ProfCanalisation1 = QStringLiteral("12,345");
    b.Latitude = -45.76712345;
    b.Longitude = -104.88012345;
    b.Zones = QStringList{
        QStringLiteral("q4;0.45;Grave non traitée 0/31,5 issue de concassage, humidité moyenne;D1;D1q4"),
        QStringLiteral("q3;1.10;Sable de carrière 0/4 lavé, quelques éléments argileux;D2;D2q3"),
    };
    b.Couples = QStringList{QStringLiteral("2 à 3m=12"), QStringLiteral("3 à 4m=18"), QStringLiteral("4 à 5m=25")};
    b.Accreditation = commaText({QStringLiteral("Essai réalisé sous accréditation COFRAC Inspection"),
                                 QStringLiteral("n° 3-1234, portée disponible sur www.cofrac.fr")});
    b.Observations = commaText({QStringLiteral("Présence d'eau en fond de fouille à partir de 1,10 m ; arrêt de "
                                               "l'essai au refus sur un bloc de béton."),
                                QStringLiteral("Regard amont non visitable, tampon scellé.")});
    b.EtalonReference = exactly(QStringLiteral("PANDA-2-00457"), 15);
    b.ResultatRemblai = 2;
    b.ResultatEnrobage = 6;
    b.Photo = jpeg(1600, 1200, Qt::darkGreen);

    // This test shares the first test's address and is dated FirstDay + 1.45, so it falls on the
    // next whole day.
    TTestPenetro& other = addTest(job, QStringLiteral("RA-12346"), address, FirstDay + 1.45);
    other.TypeOuvrage = QStringLiteral("Eaux usées industrielles");
    other.Operateur = QStringLiteral("MARIE-CHRISTINE DURAND");
    other.LocalisRegard = false;
    other.LocalisAutre = QStringLiteral("Branchement du n° 1457, regard de façade");
    other.ResultatRemblai = 5;

    TTestPenetro& g = addTest(job, QStringLiteral("RA-12347"),
                              QStringLiteral("Impasse des Tilleuls prolongée, au droit de la parcelle cadastrée AB 123"),
                              FirstDay + 2);
    g.TypeOuvrage = QStringLiteral("Eaux pluviales");
    g.Operateur = QStringLiteral("PIERRE-ALEXANDRE DESCHAMPS");
    fonctionG(g);
}

// Marker put at the very end of overflowing texts in overlongJob: after eight repeats of the
// company name and after the last of sixty observation lines.
const QString HiddenEnd = QStringLiteral("FINDUTEXTE");

// Takes the limit job and pushes its texts past their limits. The commune grows past two hundred
// characters, the company name is repeated eight times, the address and first footer line are
// tripled, and the observations become sixty copies of one line. It relies on limitJob having left
// at least three observation lines and a first test. That test's number, operator, structure type
// and manholes are also lengthened, and its address is repeated four times.
void overlongJob(TRapportPenetro& job)
{
    limitJob(job);
    TCartouche& c = job.Cartouche;
    c.Commune = QStringLiteral(
        "Communauté d'agglomération de Saint-Germain-au-Mont-d'Or, Curis-au-Mont-d'Or, Albigny-sur-Saône et "
        "Couzon-au-Mont-d'Or, secteur nord du quartier des Grandes Terres et lotissement du Vieux Moulin");
    c.Entreprise = QStringLiteral("Société Nouvelle des Travaux Publics ").repeated(8) + HiddenEnd;
    c.Adresse = c.Adresse.repeated(3);
    // Index 2 is the longest of limitJob's four lines. The copies replace the list, so indexes run
    // 0..59 and [59] is the last.
    c.Observations = QStringList(60, c.Observations[2]);
    c.Observations[59] += QStringLiteral(" ") + HiddenEnd;
    TEnteteRapport& h = job.Entete;
    h.Pages1 = h.Pages1.repeated(3);
    TTestPenetro& t = *job.GetTest(1);
    t.NumEssai = QStringLiteral("RA-2024-000457-B");
    t.Operateur = QStringLiteral("JEAN-BAPTISTE LEFÈVRE-DUCHAMP ET MARIE-CHRISTINE DURAND-SAINT-ANDRÉ");
    t.TypeOuvrage = QStringLiteral("Assainissement eaux usées et eaux pluviales, réseau séparatif DN 300");
    t.Adresse = t.Adresse.repeated(4);
    t.RegardAmont = QStringLiteral("Regard de visite amont n° 1457-A côté chaussée");
    t.RegardAval = QStringLiteral("Regard de visite aval n° 1458-B côté trottoir");
    // Copied after the address was lengthened, so the free-text location carries the same fourfold
    // text.
    t.LocalisAutre = t.Adresse;
}

// Appends one test, numbered by the caller, with every list filled densely: ten zones, eight
// pairs, three accreditation lines, ten observation lines, a free-text location and a 1600×1200
// photo.
TTestPenetro& addCrowdedTest(TRapportPenetro& job, const QString& number)
{
    TTestPenetro& t = addTest(job, number, QStringLiteral("12 avenue de la République, lotissement Les Coteaux"),
                              FirstDay + 0.5);
    t.OriginesClassif = QStringLiteral("Fiches matériaux fournies par l'entreprise de pose");
    t.TypeOuvrage = QStringLiteral("Assainissement eaux usées DN 200");
    t.Latitude = 45.76123456;
    t.Longitude = 4.83567891;
    t.ProfVisee = QStringLiteral("1500");
    const QStringList materials = {
        QStringLiteral("Grave non traitée 0/31,5 issue de concassage, humidité moyenne, passages argileux"),
        QStringLiteral("Sable de carrière 0/4 lavé, humidité moyenne, quelques galets de 40 à 60 mm"),
        QStringLiteral("Matériau d'apport recyclé 0/20, quelques éléments de béton et de brique"),
        QStringLiteral("Grave naturelle roulée 0/40 avec fines argileuses, teneur en eau élevée"),
    };
    // Zone depths step by 0.12 and print with two decimals: i = 1 gives 0.12 and i = 10 gives
    // 1.20. The material is materials[i % 4], so i = 1 takes the second one and i = 4 the first.
    for (int i = 1; i <= 10; ++i)
        t.Zones.add(QStringLiteral("q4;%1;%2;D1;D1q4").arg(i * 0.12, 0, 'f', 2).arg(materials[i % materials.size()]));
    // Pairs run from "0 à 1m=11" up to "7 à 8m=25", the value rising by 2 per step.
    for (int i = 0; i < 8; ++i)
        t.Couples.add(QStringLiteral("%1 à %2m=%3").arg(i).arg(i + 1).arg(11 + 2 * i));
    t.Accreditation = commaText({QStringLiteral("Essai réalisé sous accréditation"),
                                 QStringLiteral("Portée disponible sur demande"), QStringLiteral("Laboratoire n° 1-2345")});
    t.Observations = commaText({QStringLiteral("Terrain humide en surface, présence de cailloux vers 0,80 m"),
                                QStringLiteral("Regard amont non visitable, tampon scellé"),
                                QStringLiteral("Refus ponctuel sur un bloc de béton à 1,05 m, essai décalé de 30 cm"),
                                QStringLiteral("Remblai mis en place par couches de 30 cm, compactage au rouleau vibrant"),
                                QStringLiteral("Pluie la veille de l'essai, teneur en eau du matériau probablement élevée"),
                                QStringLiteral("Essai complémentaire prévu après séchage du remblai"),
                                QStringLiteral("Présence d'une canalisation de gaz non repérée à 0,60 m, sondage déplacé"),
                                QStringLiteral("Enrobage réalisé en sable 0/4 sur 15 cm au-dessus de la génératrice"),
                                QStringLiteral("Grillage avertisseur observé à 0,40 m de profondeur"),
                                QStringLiteral("Essai réalisé en présence du conducteur de travaux de l'entreprise")});
    t.LocalisRegard = false;
    t.LocalisAutre = QStringLiteral("Trottoir côté pair, à 2,50 m du regard du n° 12");
    t.Photo = jpeg(1600, 1200, Qt::darkGreen);
    return t;
}

} // namespace reportjobs
