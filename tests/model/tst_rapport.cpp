// The job document in memory: creation defaults, new job from the settings, insertion orders of
// zones and torques, moves and deletions of tests.
#include "model/RapportPenetro.h"
#include "model/Settings.h"

#include <QDate>
#include <QtTest>
#include <stdexcept>

namespace {

// Settings whose every value differs from the job's creation defaults.
Settings settingsFixture()
{
    Settings s;
    s.RepertoireRapports = QStringLiteral("/srv/rapports/");
    s.MargeH = 17;
    s.Marge = 23;
    s.PremierePage = 5;
    s.Cartouche1 = QStringLiteral("Société œuvre");
    s.Cartouche2 = QStringLiteral("2 rue du Pré");
    s.Cartouche3 = QStringLiteral("Tél 01");
    s.Pages1 = QStringLiteral("Pied 1");
    s.Pages2 = QStringLiteral("Pied 2 €");
    // The six layout flags alternate true and false, so newReport can tell that each section flag
    // is read from its own index of MiseEnPage; two neighbours swapped would fail.
    s.MiseEnPage = {{true, false, true, false, true, false}};
    // Two signatures, against the job's creation default of 3 checked in creationDefaults.
    s.NombreSignatures = 2;
    s.NomEtabli = QStringLiteral("Anne");
    s.NomVerifie = QStringLiteral("Basile");
    s.NomApprouve = QStringLiteral("Céline");
    s.NumeroAccreditation = QStringLiteral("1-2345");
    s.MentionsCofrac = {QStringLiteral("Mention 1"), QStringLiteral("Mention 2")};
    // The explicit size keeps the two high bytes and the four letters; newReport compares
    // LogoSuppl with this array byte for byte in the accredited row.
    s.LogoCofrac = QByteArray("\xFF\xD8logo", 6);
    // AddTest copies these four test-condition strings into each test; testConditionsAreASnapshot
    // changes two of them afterwards.
    s.PoidsEnclume = QStringLiteral("14.1");
    s.SurfacePointe = QStringLiteral("10");
    s.MasseTige = QStringLiteral("2.5");
    s.MassePointe = QStringLiteral("0.2");
    return s;
}

// Whole days from the epoch QDate(1899, 12, 30) to today, with no time fraction, so the report
// dates compared with it must carry no time of day.
double todayOle()
{
    return double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

// Gives the list's lines as a QStringList so QCOMPARE can set a TMaStringList against a settings
// list.
QStringList lines(const TMaStringList& l)
{
    return l.items();
}

} // namespace

// Each slot builds its own Settings from settingsFixture and its own job or test, so no state
// passes between slots; tests in a job are counted from 1, while MoveTest takes positions from 0.
class TstRapport : public QObject {
    Q_OBJECT
private slots:
    void creationDefaults();
    void everyFieldAtCreation();
    void newReport_data();
    void newReport();
    void testConditionsAreASnapshot();
    void addTestMakesItCurrent();
    void outOfRangeThrows();
    void addZone_data();
    void addZone();
    void addZoneBadDepthLeavesListUnchanged_data();
    void addZoneBadDepthLeavesListUnchanged();
    void addCouple_data();
    void addCouple();
    void moveTest_data();
    void moveTest();
    void deleteTest_data();
    void deleteTest();
};

// A job built from Settings does not take the settings' report values: the fixture holds two
// signatures and a reports folder, yet NbSignatures stays 3 and NomFichier has no folder.
// NewReport is what copies them, as newReport shows.
void TstRapport::creationDefaults()
{
    Settings s = settingsFixture();
    TRapportPenetro job(s);
    QCOMPARE(job.NomFichier, QStringLiteral("NOUVEAU.KLD"));
    QCOMPARE(job.NbTests(), 0);
    QCOMPARE(job.IndexCourant, 0);
    QCOMPARE(job.Entete.TypeRapport, std::uint8_t(4));
    QCOMPARE(job.Entete.NbSignatures, 3);
    QCOMPARE(job.Cartouche.FichierLogo, QStringLiteral("LOGODEF.BMP"));
    QCOMPARE(job.Cartouche.Date, todayOle());
    QCOMPARE(job.Cartouche.DateApprouve, todayOle());
    QVERIFY(job.Cartouche.Reserve5.Brouille());
    QVERIFY(job.Cartouche.MentionsCofrac.Brouille());

    // A test built straight from Settings, outside any job; its step and depth defaults are text
    // with a decimal comma, unlike the fixture's strings with a dot.
    TTestPenetro t(s);
    QCOMPARE(t.PasH, QStringLiteral("0,10"));
    QCOMPARE(t.ProfCanalisation3, QStringLiteral("0,000"));
    QCOMPARE(t.LibeleCanalisation2, QStringLiteral("Canalisation 2"));
    QCOMPARE(t.LibeleNiveauEau, QStringLiteral("Niveau d'eau"));
    QCOMPARE(t.EtalonReference, QStringLiteral("Non Déterminé"));
    QCOMPARE(t.EtalonMasse, 64.0f);
    QCOMPARE(t.EtalonHauteur, 750);
    QCOMPARE(t.BorneMin, 1.0);
    QCOMPARE(t.FonctionB, 1);
    QCOMPARE(t.PositionTest, std::uint8_t(1));
    QCOMPARE(t.Distance, QStringLiteral("0"));
    QVERIFY(t.ProfAuto && t.EchelleLog && t.LocalisRegard);
    QVERIFY(t.Mesures.Brouille() && t.Zones.Brouille() && t.Couples.Brouille());

    // Free constants of the model, checked here with the creation defaults.
    QCOMPARE(CouleurRemblai, QColor(255, 235, 198));
    QCOMPARE(CouleurEnrobage, QColor(198, 205, 152));
    QCOMPARE(Acquit, std::uint8_t('*'));
}

// Lists the fields of a test, a header block and a job header by member pointer, so one loop per
// kind checks their start values; a field added to a type is not checked until it is added to a
// table here.
void TstRapport::everyFieldAtCreation()
{
    Settings s = settingsFixture();
    const TTestPenetro t(s);
    const QString TTestPenetro::*emptyTexts[] = {
        &TTestPenetro::NumEssai, &TTestPenetro::PoidsMouton, &TTestPenetro::ProfPreTrou,
        &TTestPenetro::ProfVisee, &TTestPenetro::NbCoupsMini, &TTestPenetro::NbCoupsMaxi,
        &TTestPenetro::NbrTiges, &TTestPenetro::ProfAtteinte, &TTestPenetro::NbrCoups,
        &TTestPenetro::Reserve1, &TTestPenetro::Adresse, &TTestPenetro::TypeOuvrage,
        &TTestPenetro::ProfGraphique, &TTestPenetro::Observations, &TTestPenetro::Reserve2,
        &TTestPenetro::Reserve4, &TTestPenetro::OriginesClassif, &TTestPenetro::Accreditation,
        &TTestPenetro::Operateur, &TTestPenetro::RegardAmont, &TTestPenetro::RegardAval,
        &TTestPenetro::LocalisAutre};
    // QVERIFY inside a loop reports only this line on failure, not which member pointer failed.
    for (auto field : emptyTexts)
        QVERIFY((t.*field).isEmpty());
    // The first four pairs are the fixture's values, so a constructor that ignored Settings would
    // fail here; the rest are fixed texts.
    const std::pair<const QString TTestPenetro::*, QString> texts[] = {
        {&TTestPenetro::PoidsEnclume, s.PoidsEnclume},
        {&TTestPenetro::SurfacePointe, s.SurfacePointe},
        {&TTestPenetro::MasseTige, s.MasseTige},
        {&TTestPenetro::MassePointe, s.MassePointe},
        {&TTestPenetro::PasH, QStringLiteral("0,10")},
        {&TTestPenetro::LibeleCanalisation1, QStringLiteral("Canalisation")},
        {&TTestPenetro::LibeleCanalisation2, QStringLiteral("Canalisation 2")},
        {&TTestPenetro::LibeleCanalisation3, QStringLiteral("Canalisation 3")},
        {&TTestPenetro::LibeleNiveauEau, QStringLiteral("Niveau d'eau")},
        {&TTestPenetro::ProfCanalisation1, QStringLiteral("0,000")},
        {&TTestPenetro::ProfCanalisation2, QStringLiteral("0,000")},
        {&TTestPenetro::ProfCanalisation3, QStringLiteral("0,000")},
        {&TTestPenetro::ProfNiveauEau, QStringLiteral("0,000")},
        {&TTestPenetro::DiametreCanalisation1, QStringLiteral("0")},
        {&TTestPenetro::DiametreCanalisation2, QStringLiteral("0")},
        {&TTestPenetro::DiametreCanalisation3, QStringLiteral("0")},
        {&TTestPenetro::PosXCanalisation1, QStringLiteral("0")},
        {&TTestPenetro::PosXCanalisation2, QStringLiteral("0")},
        {&TTestPenetro::PosXCanalisation3, QStringLiteral("0")},
        {&TTestPenetro::PosXNiveauEau, QStringLiteral("0")},
        {&TTestPenetro::Distance, QStringLiteral("0")},
        {&TTestPenetro::EtalonReference, QStringLiteral("Non D\u00e9termin\u00e9")},
    };
    for (const auto& [field, text] : texts)
        QCOMPARE(t.*field, text);
    const std::pair<const std::int32_t TTestPenetro::*, std::int32_t> numbers[] = {
        {&TTestPenetro::LimiteRemblai, 0}, {&TTestPenetro::Reserve3, 0},
        {&TTestPenetro::FonctionB, 1}, {&TTestPenetro::FonctionAutre, 0},
        {&TTestPenetro::FonctionG, 0}, {&TTestPenetro::Refus, 0},
        {&TTestPenetro::ResultatRemblai, 0}, {&TTestPenetro::ResultatEnrobage, 0},
        {&TTestPenetro::EtalonHauteur, 750}, {&TTestPenetro::IndexNoeud, 0},
        {&TTestPenetro::PageRapport, 0}};
    for (const auto& [field, value] : numbers)
        QCOMPARE(t.*field, value);
    // Dates, bounds and position values start at 0.0, except BorneMin, checked below as 1.0.
    const double TTestPenetro::*zeros[] = {
        &TTestPenetro::DateEssai, &TTestPenetro::DateAcquisition, &TTestPenetro::EtalonDate,
        &TTestPenetro::BorneMax, &TTestPenetro::Latitude, &TTestPenetro::Longitude,
        &TTestPenetro::Altitude, &TTestPenetro::HauteurEllipsoidale, &TTestPenetro::DRMS};
    for (auto field : zeros)
        QCOMPARE(t.*field, 0.0);
    QCOMPARE(t.BorneMin, 1.0);
    QCOMPARE(t.EtalonMasse, 64.0f);
    QCOMPARE(t.PositionTest, std::uint8_t(1));
    QVERIFY(t.ProfAuto && t.EchelleLog && t.LocalisRegard && !t.Norme);
    // The four list fields start empty and with Brouille() set.
    for (const TMaStringList* l : {&t.HauteursChute, &t.Zones, &t.Couples, &t.Mesures}) {
        QVERIFY(l->isEmpty());
        QVERIFY(l->Brouille());
    }
    QVERIFY(t.Impulsions.isEmpty());
    QVERIFY(t.Photo.isEmpty());

    // A TCartouche needs no Settings; its four dates are set to today when it is built.
    const TCartouche c;
    const QString TCartouche::*emptyCartouche[] = {
        &TCartouche::NumDossier, &TCartouche::NumDevis, &TCartouche::Reserve1,
        &TCartouche::Reserve2, &TCartouche::Commune, &TCartouche::Reserve3, &TCartouche::Adresse,
        &TCartouche::Reserve4, &TCartouche::Objectifs, &TCartouche::MaitreOuvrage,
        &TCartouche::MaitreOeuvre, &TCartouche::Entreprise, &TCartouche::Reserve6,
        &TCartouche::Reserve8, &TCartouche::Reserve9, &TCartouche::NomEtabli,
        &TCartouche::NomVerifie, &TCartouche::NomApprouve, &TCartouche::NumCofrac};
    for (auto field : emptyCartouche)
        QVERIFY((c.*field).isEmpty());
    QCOMPARE(c.FichierLogo, QStringLiteral("LOGODEF.BMP"));
    QCOMPARE(c.TypeReseau, QStringLiteral("Eaux us\u00e9es"));
    QCOMPARE(c.IntituleOuvrage, QStringLiteral("Ma\u00eetre d'ouvrage :"));
    for (double date : {c.Date, c.DateEtabli, c.DateVerifie, c.DateApprouve})
        QCOMPARE(date, todayOle());
    QVERIFY(c.LogoSuppl.isEmpty() && c.SignEtabli.isEmpty() && c.SignVerifie.isEmpty()
            && c.SignApprouve.isEmpty());
    QCOMPARE(c.Reserve7, std::uint8_t(0));
    QVERIFY(!c.PointsTraces && !c.PasFiches && !c.Cofrac);
    for (const TMaStringList* l : {&c.Reserve5, &c.Observations, &c.MentionsCofrac}) {
        QVERIFY(l->isEmpty());
        QVERIFY(l->Brouille());
    }

    // The job header has fixed margins 10 and 10 and first page 1, not the fixture's 17, 23 and 5,
    // and every section flag off although the fixture turns three of them on.
    const TRapportPenetro job(s);
    const TEnteteRapport& e = job.Entete;
    QCOMPARE(e.MargeH, std::uint16_t(10));
    QCOMPARE(e.Marge, std::uint16_t(10));
    QCOMPARE(e.PremierePage, 1);
    QVERIFY(e.Cartouche1.isEmpty() && e.Cartouche2.isEmpty() && e.Cartouche3.isEmpty()
            && e.Pages1.isEmpty() && e.Pages2.isEmpty());
    QVERIFY(!e.AvecPageGarde && !e.AvecCriteres && !e.AvecSynthese && !e.AvecPenetrogrammes
            && !e.AvecTableauxMesures && !e.AvecSchemaReseau && !e.Confidentiel);
    // A new job has no current test, null pointer with IndexCourant 0, and counts as neither
    // modified nor saved once.
    QCOMPARE(job.VersionFichier, 0);
    QVERIFY(job.TestCourant == nullptr);
    QVERIFY(!job.Modifie && !job.PremiereSauvegarde);
}

// The rows differ only in RapportCofrac, which decides Cofrac and LogoSuppl below.
void TstRapport::newReport_data()
{
    QTest::addColumn<bool>("cofrac");
    QTest::newRow("accredited") << true;
    QTest::newRow("not accredited") << false;
}

// Every field touched before NewReport holds a non-default value, so each reset or copy shows: the
// test list, the report type, the confidential flag, the commune and both save flags.
void TstRapport::newReport()
{
    QFETCH(bool, cofrac);
    Settings s = settingsFixture();
    s.RapportCofrac = cofrac;
    TRapportPenetro job(s);
    job.AddTest();
    job.Entete.TypeRapport = 7;
    job.Entete.Confidentiel = true;
    job.Cartouche.Commune = QStringLiteral("Ailleurs");
    job.Modifie = true;
    job.PremiereSauvegarde = true;

    job.NewReport();

    // NewReport joins the reports folder and the bare name: "/srv/rapports/" plus "NOUVEAU.KLD".
    QCOMPARE(job.NomFichier, QStringLiteral("/srv/rapports/NOUVEAU.KLD"));
    QCOMPARE(job.NbTests(), 0);
    QCOMPARE(job.IndexCourant, 0);
    QVERIFY(job.TestCourant == nullptr);
    const TEnteteRapport& e = job.Entete;
    QCOMPARE(e.MargeH, std::uint16_t(17));
    QCOMPARE(e.Marge, std::uint16_t(23));
    QCOMPARE(e.PremierePage, 5);
    QCOMPARE(e.Cartouche1, s.Cartouche1);
    QCOMPARE(e.Cartouche2, s.Cartouche2);
    QCOMPARE(e.Cartouche3, s.Cartouche3);
    QCOMPARE(e.Pages1, s.Pages1);
    QCOMPARE(e.Pages2, s.Pages2);
    QCOMPARE(e.TypeRapport, std::uint8_t(7));   // kept
    // Listed in the order of MiseEnPage so index i of both lines up; with the fixture that is
    // true, false, true, false, true, false.
    const bool sections[] = {e.AvecPageGarde, e.AvecCriteres, e.AvecSynthese,
                             e.AvecPenetrogrammes, e.AvecTableauxMesures, e.AvecSchemaReseau};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(sections[i], s.MiseEnPage[std::size_t(i)]);
    // Confidentiel goes back to false while TypeRapport keeps 7, and the signature count comes
    // from the settings (2).
    QCOMPARE(e.Confidentiel, false);
    QCOMPARE(e.NbSignatures, 2);

    // The block is reset (Commune empty, date today, default network type and title) and then gets
    // the three signer names and the accreditation number from the settings in both rows.
    const TCartouche& c = job.Cartouche;
    QCOMPARE(c.Commune, QString());
    QCOMPARE(c.Date, todayOle());
    QCOMPARE(c.TypeReseau, QStringLiteral("Eaux usées"));
    QCOMPARE(c.IntituleOuvrage, QStringLiteral("Maître d'ouvrage :"));
    QCOMPARE(c.NomEtabli, QStringLiteral("Anne"));
    QCOMPARE(c.NomVerifie, QStringLiteral("Basile"));
    QCOMPARE(c.NomApprouve, QStringLiteral("Céline"));
    QCOMPARE(c.Cofrac, cofrac);
    QCOMPARE(c.NumCofrac, QStringLiteral("1-2345"));
    QCOMPARE(lines(c.MentionsCofrac), s.MentionsCofrac);   // copied in both cases
    QVERIFY(c.MentionsCofrac.Brouille());
    // The extra logo is the settings' logo only in the accredited row and empty in the other.
    QCOMPARE(c.LogoSuppl, cofrac ? s.LogoCofrac : QByteArray());
    QCOMPARE(job.Modifie, false);
    QCOMPARE(job.PremiereSauvegarde, false);
}

// AddTest copies the four condition strings when called: the first test keeps the fixture values
// after s changes, while a second AddTest reads "20", so the job reads this same Settings object,
// not a copy taken at construction.
void TstRapport::testConditionsAreASnapshot()
{
    Settings s = settingsFixture();
    TRapportPenetro job(s);
    TTestPenetro* t = job.AddTest();
    s.PoidsEnclume = QStringLiteral("20");
    s.MassePointe = QStringLiteral("9");
    QCOMPARE(t->PoidsEnclume, QStringLiteral("14.1"));
    QCOMPARE(t->SurfacePointe, QStringLiteral("10"));
    QCOMPARE(t->MasseTige, QStringLiteral("2.5"));
    QCOMPARE(t->MassePointe, QStringLiteral("0.2"));
    QCOMPARE(job.AddTest()->PoidsEnclume, QStringLiteral("20"));
}

// Tests are counted from 1: after two calls IndexCourant is 2 and GetTest(2) returns the pointer
// the second AddTest gave; adding alone leaves Modifie false.
void TstRapport::addTestMakesItCurrent()
{
    Settings s = settingsFixture();
    TRapportPenetro job(s);
    job.AddTest();
    TTestPenetro* second = job.AddTest();
    QCOMPARE(job.NbTests(), 2);
    QCOMPARE(job.IndexCourant, 2);
    QCOMPARE(job.TestCourant, second);
    QCOMPARE(job.GetTest(2), second);
    QCOMPARE(job.Modifie, false);
}

// With two tests GetTest accepts 1 and 2 only and SetCurrentTest rejects 3 and -1; MoveTest counts
// from 0, so 2 is past its last position 1. Each failed call leaves IndexCourant at 2, and a valid
// SetCurrentTest returns the same pointer as GetTest.
void TstRapport::outOfRangeThrows()
{
    Settings s = settingsFixture();
    TRapportPenetro job(s);
    job.AddTest();
    job.AddTest();
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, job.GetTest(0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, job.GetTest(3));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, job.SetCurrentTest(3));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, job.SetCurrentTest(-1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, job.MoveTest(0, 2));
    QCOMPARE(job.IndexCourant, 2);
    QCOMPARE(job.SetCurrentTest(1), job.GetTest(1));
    QCOMPARE(job.IndexCourant, 1);
}

// The list already holds depths 0.30 and 0.50; the new zone goes before the first line whose depth
// is greater, so an equal depth lands after it. An empty depth counts as 0 and goes first, "0,45"
// reads as 0.45 and goes between, 2 goes last.
void TstRapport::addZone_data()
{
    QTest::addColumn<QString>("depth");
    QTest::addColumn<int>("position");
    QTest::newRow("equal depth goes after") << QStringLiteral("0.50") << 2;
    QTest::newRow("between") << QStringLiteral("0.40") << 1;
    QTest::newRow("empty counts as 0") << QString() << 0;
    QTest::newRow("decimal comma") << QStringLiteral("0,45") << 1;
    QTest::newRow("deepest appended") << QStringLiteral("2") << 2;
}

// Zone lines are five fields joined by semicolons with the depth second; the depth is stored as
// typed, so the comma row keeps "0,45".
void TstRapport::addZone()
{
    QFETCH(QString, depth);
    QFETCH(int, position);
    Settings s = settingsFixture();
    TTestPenetro t(s);
    t.Zones.add(QStringLiteral("q3;0.30;Sable;B2;B2hq3"));
    t.Zones.add(QStringLiteral("q4;0.50;Grave;D1;D1q4"));
    t.AddZone(QStringLiteral("q2"), depth, QStringLiteral("Limon"), QStringLiteral("A1"),
              QStringLiteral("A1hq2"));
    QCOMPARE(t.Zones.count(), 3);
    QCOMPARE(t.Zones[position], QStringLiteral("q2;") + depth + QStringLiteral(";Limon;A1;A1hq2"));
}

// Either the new depth or the depth of the line already present fails to read; both rows expect
// the exception.
void TstRapport::addZoneBadDepthLeavesListUnchanged_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("depth");
    QTest::newRow("bad new depth") << QStringLiteral("q3;0.30;Sable;B2;B2hq3") << QStringLiteral("x");
    QTest::newRow("bad existing line") << QStringLiteral("q3;abc;Sable;B2;B2hq3") << QStringLiteral("0.5");
}

void TstRapport::addZoneBadDepthLeavesListUnchanged()
{
    QFETCH(QString, existing);
    QFETCH(QString, depth);
    Settings s = settingsFixture();
    TTestPenetro t(s);
    t.Zones.add(existing);
    QVERIFY_THROWS_EXCEPTION(plat::ConvertError,
                             t.AddZone(QStringLiteral("q2"), depth, {}, {}, {}));
    // The list still holds only the line added before, so nothing is inserted when a depth fails
    // to read.
    QCOMPARE(t.Zones.items(), QStringList{existing});
}

// Couple lines are "band=value", ordered by the band's first number. As text "10 à 11m" would sort
// before "2 à 3m", so position 1, between 2 and 12, shows a numeric order; an equal band goes
// after.
void TstRapport::addCouple_data()
{
    QTest::addColumn<QString>("band");
    QTest::addColumn<int>("position");
    QTest::newRow("middle") << QStringLiteral("10 à 11m") << 1;
    QTest::newRow("equal band goes after") << QStringLiteral("2 à 3m") << 1;
    QTest::newRow("last") << QStringLiteral("40 à 41m") << 2;
}

void TstRapport::addCouple()
{
    QFETCH(QString, band);
    QFETCH(int, position);
    Settings s = settingsFixture();
    TTestPenetro t(s);
    t.Couples.add(QStringLiteral("2 à 3m=15"));
    t.Couples.add(QStringLiteral("12 à 13m=40"));
    // The value comes first and the band second; the stored line is the band, "=" and the value.
    t.AddCouple(QStringLiteral("22.5"), band);
    QCOMPARE(t.Couples.count(), 3);
    QCOMPARE(t.Couples[position], band + QStringLiteral("=22.5"));
}

// from and to are list positions from 0; current and expected are IndexCourant values from 1. In
// "neighbour below moved up across it" the current test is 2 (position 1); moving position 2 to 1
// pushes it to position 2, so IndexCourant becomes 3.
void TstRapport::moveTest_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("current");    // 1-based, 0 = none
    QTest::addColumn<int>("expected");
    QTest::newRow("current moved down") << 1 << 2 << 2 << 3;
    QTest::newRow("current moved up") << 2 << 1 << 3 << 2;
    QTest::newRow("current moved to the end") << 0 << 3 << 1 << 4;
    QTest::newRow("neighbour below moved up across it") << 2 << 1 << 2 << 3;
    QTest::newRow("neighbour above moved down across it") << 0 << 1 << 2 << 1;
    QTest::newRow("move far below") << 2 << 3 << 1 << 1;
    QTest::newRow("move far above") << 0 << 1 << 4 << 4;
    QTest::newRow("no current test") << 0 << 3 << 0 << 0;
}

// Four tests labelled "1" to "4" in NumEssai let the check find the moved test at to + 1; the
// current test must stay the same object and IndexCourant must follow it to its new place.
void TstRapport::moveTest()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, current);
    QFETCH(int, expected);
    Settings s = settingsFixture();
    TRapportPenetro job(s);
    for (int i = 1; i <= 4; ++i)
        job.AddTest()->NumEssai = QString::number(i);
    if (current > 0)
        job.SetCurrentTest(current);
    else {
        // No current test is set by hand, both fields together, and MoveTest must leave them at 0
        // and null.
        job.IndexCourant = 0;
        job.TestCourant = nullptr;
    }
    TTestPenetro* before = job.TestCourant;
    const QString moved = job.GetTest(from + 1)->NumEssai;

    job.MoveTest(from, to);

    QCOMPARE(job.GetTest(to + 1)->NumEssai, moved);
    QCOMPARE(job.IndexCourant, expected);
    QCOMPARE(job.TestCourant, before);
    if (current > 0)
        QCOMPARE(job.GetTest(job.IndexCourant), before);
    QCOMPARE(job.NbTests(), 4);
}

// Positions count from 1. For 0 or count + 1 DeleteTest does nothing and does not throw; a valid
// position clears the current test even when another one was current, as in the three-test row
// where test 1 goes while 3 is current.
void TstRapport::deleteTest_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("position 0") << 2 << 0 << false;
    QTest::newRow("count + 1") << 2 << 3 << false;
    QTest::newRow("another test") << 3 << 1 << true;
    QTest::newRow("the last remaining test") << 1 << 1 << true;
}

void TstRapport::deleteTest()
{
    QFETCH(int, count);
    QFETCH(int, position);
    QFETCH(bool, deleted);
    Settings s = settingsFixture();
    TRapportPenetro job(s);
    // The last test is made current first, so a deletion that does nothing can be seen keeping
    // IndexCourant at count.
    for (int i = 1; i <= count; ++i)
        job.AddTest()->NumEssai = QString::number(i);
    job.SetCurrentTest(count);

    job.DeleteTest(position);

    if (!deleted) {
        QCOMPARE(job.NbTests(), count);
        QCOMPARE(job.IndexCourant, count);
        QCOMPARE(job.Modifie, false);
        return;
    }
    // A deletion marks the job modified and leaves no current test.
    QCOMPARE(job.NbTests(), count - 1);
    QCOMPARE(job.IndexCourant, 0);
    QVERIFY(job.TestCourant == nullptr);
    QCOMPARE(job.Modifie, true);
    // NumEssai was set to each test's position at creation, so no remaining label may equal the
    // deleted position.
    for (int i = 1; i <= job.NbTests(); ++i)
        QVERIFY(job.GetTest(i)->NumEssai != QString::number(position));
}

// Runs the slots under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TstRapport)
#include "tst_rapport.moc"
