// The new test built from the acquisition (a table), the prefill from the job's last test, and
// the new-test form: its checks, zones and backfill gauge.
#include "devices/NouveauTest.h"
#include "devices/ui/SaisieNouveauTestForm.h"
#include "model/TextNumbers.h"
#include "model/Settings.h"
#include "platform/Guard.h"
#include "support/ModalDriver.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "view/penetro/CourbesRef.h"
#include "view/ZoneDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// Builds the device configuration every test here fills from: serial SN-42, calibration date
// 43831, drop height 750 and the given ram mass. buildCopiesEverything expects these back in the
// test's Etalon fields, and build expects each blow's drop height as "750".
TConfigAppareil device(float mass = 63.5f)
{
    TConfigAppareil c;
    c.NumSerie = QStringLiteral("SN-42");
    c.DateEtalon = 43831;
    c.PdsMouton = mass;
    c.HChute = 750;
    return c;
}

// Blows written as their measure lines "P=rod".
QVector<DecodedBlow> blowsOf(const QStringList& lines)
{
    QVector<DecodedBlow> blows;
    for (const QString& line : lines) {
        DecodedBlow b;
        // Splits at the first '=': "12.5=1" gives p 12.5 and rod 1. A line without '=' gives rod
        // 0, because the second section is then empty and its toInt is 0.
        b.p = line.section(u'=', 0, 0).toDouble();
        b.rod = line.section(u'=', 1).toInt();
        blows.append(b);
    }
    return blows;
}

// Returns the text of every column of row r, with an empty string where the cell has no item. An
// empty grid row therefore compares equal to five empty strings, as zones() checks after deleting
// every zone.
QStringList gridRow(const QTableWidget* g, int r)
{
    QStringList out;
    for (int c = 0; c < g->columnCount(); ++c)
        out << (g->item(r, c) ? g->item(r, c)->text() : QString());
    return out;
}

} // namespace

// Each private slot is a QtTest case, and a slot ending in _data supplies the rows for the slot of
// the same name. The cases cover FillNewTest, PrefillNewTest, MillimetresText and the
// TSaisieNouveauTestForm dialog.
class TestNewTest : public QObject {
    Q_OBJECT
private slots:
    void build_data();
    void build();
    void reachedDepthAddsTheKeptLines();
    void buildCopiesEverything();
    void addressInEmptyJob();
    void prefill_data();
    void prefill();
    void millimetres_data();
    void millimetres();
    void formShowsValues();
    void frenchUser();
    void validation_data();
    void validation();
    void zones();
    void zoneEdit();
    void zoneWithTheProgramsDialog();
    void gauge();
};

void TestNewTest::build_data()
{
    // Each blow as its "P=rod" measure line, turned into DecodedBlow values by blowsOf.
    QTest::addColumn<QStringList>("mesures");
    QTest::addColumn<float>("mass");
    QTest::addColumn<float>("target");
    QTest::addColumn<float>("preHole");
    QTest::addColumn<float>("diameter");
    // The decimal separator passed to FillNewTest. In these rows it only shows in the diameter
    // text; the other expected values are whole numbers.
    QTest::addColumn<QChar>("dec");
    // NbrCoups, NbrTiges, ProfAtteinte, ProfGraphique, PoidsMouton, ProfVisee, ProfPreTrou, diameter
    QTest::addColumn<QStringList>("expected");

    // Blows 12.5 + 8.0 + 10.1 = 30.6 give reached depth "31". The last rod is 2. The graphic depth
    // is 31 + 200 mm of pre-hole = 231. The 1.6 m target becomes "1600" mm, and the 300 mm
    // diameter keeps one decimal.
    QTest::newRow("three blows") << QStringList{"12.5=1", "8.0=1", "10.1=2"} << 64.0f << 1.6f << 0.2f << 300.0f
                                 << QChar(u'.') << QStringList{"3", "2", "31", "231", "64", "1600", "200", "300.0"};
    // With no blow, the count and reached depth are 0 but the rod count is still "1".
    QTest::newRow("no blow") << QStringList{} << 64.0f << 1.0f << 0.0f << 0.0f << QChar(u'.')
                             << QStringList{"0", "1", "0", "0", "64", "1000", "0", "0.0"};
    // The ram mass is written as a whole number: 63.5 and 64.5 both give "64", rounding a half to
    // the even neighbour.
    QTest::newRow("ram 63.5 halves to even") << QStringList{"1.0=1"} << 63.5f << 1.0f << 0.0f << 0.0f
                                             << QChar(u'.') << QStringList{"1", "1", "1", "1", "64", "1000", "0", "0.0"};
    QTest::newRow("ram 64.5 halves to even") << QStringList{"1.0=1"} << 64.5f << 1.0f << 0.0f << 0.0f
                                             << QChar(u'.') << QStringList{"1", "1", "1", "1", "64", "1000", "0", "0.0"};
    // The reached depth 20.5 + 10.0 = 30.5 gives "31", unlike the ram mass, where 64.5 gives 64.
    QTest::newRow("sum 30.5 rounds up") << QStringList{"20.5=1", "10.0=3"} << 64.0f << 1.0f << 0.0f << 0.0f
                                        << QChar(u'.') << QStringList{"2", "3", "31", "31", "64", "1000", "0", "0.0"};
    // 1.25 m gives "1250" and 0.05 m gives "50". The graphic depth is 5 + 50 = 55. Only the
    // diameter text, "0,0", shows the comma.
    QTest::newRow("French separator") << QStringList{"5.0=1"} << 64.0f << 1.25f << 0.05f << 0.0f << QChar(u',')
                                      << QStringList{"1", "1", "5", "55", "64", "1250", "50", "0,0"};
    // A negative penetration still counts in the sum: -2.0 + 3.0 = 1. The graphic depth is 1 + 500
    // = 501, and the diameter shows "250,5".
    QTest::newRow("negative blow estimate") << QStringList{"-2.0=1", "3.0=1"} << 64.0f << 2.0f << 0.5f << 250.5f
                                            << QChar(u',') << QStringList{"2", "1", "1", "501", "64", "2000", "500", "250,5"};
}

void TestNewTest::build()
{
    QFETCH(QStringList, mesures);
    QFETCH(float, mass);
    QFETCH(float, target);
    QFETCH(float, preHole);
    QFETCH(float, diameter);
    QFETCH(QChar, dec);
    QFETCH(QStringList, expected);
    TNouveauTestValues form;
    form.ProfVisee = target;
    form.ProfPreTrou = preHole;
    form.Diametre = diameter;
    TAcquisitionResult acq;
    acq.blows = blowsOf(mesures);
    Settings settings;
    TTestPenetro t(settings);
    TCartouche cartouche;
    // nullptr means there is no previous test, so the address fields come from the cartouche.
    // 46000.5 is the acquisition date.
    FillNewTest(t, form, device(mass), TPositionGPS(), acq, nullptr, cartouche, 46000.5, dec);
    // The eight fields are listed in the same order as the "expected" column in build_data.
    QCOMPARE((QStringList{t.NbrCoups, t.NbrTiges, t.ProfAtteinte, t.ProfGraphique, t.PoidsMouton, t.ProfVisee,
                          t.ProfPreTrou, t.DiametreCanalisation1}),
             expected);
    // Each blow gets the device drop height, so there is one "750" per measure line.
    QCOMPARE(t.HauteursChute.items(), QStringList(mesures.size(), QStringLiteral("750")));
    // The stored measure lines read back as the same "P=rod" strings the blows were built from.
    QCOMPARE(t.Mesures.items(), mesures);
}

void TestNewTest::reachedDepthAddsTheKeptLines()
{
    // The blows' penetrations as decoded; the test keeps them with one decimal, and its reached
    // depth is the sum of what it keeps (30.5 rounds to 31, where the decoded 30.46 gives 30).
    QVector<DecodedBlow> blows(3);
    blows[0].p = 20.46;
    blows[1].p = -0.04;   // kept as 0.0, never "-0.0"
    blows[2].p = 10.0;
    // Only the third blow sets a rod number. The expected lines show the first two stored with rod
    // 1.
    blows[2].rod = 3;
    TAcquisitionResult acq;
    acq.blows = blows;
    Settings settings;
    TTestPenetro t(settings);
    TCartouche cartouche;
    FillNewTest(t, TNouveauTestValues(), device(), TPositionGPS(), acq, nullptr, cartouche, 46000.5, u'.');
    QCOMPARE(t.Mesures.items(), (QStringList{"20.5=1", "0.0=1", "10.0=3"}));
    QCOMPARE(t.ProfAtteinte, QStringLiteral("31"));
    QCOMPARE(t.NbrCoups, QStringLiteral("3"));
    // The rod count comes out as the third blow's rod, 3, not as the number of blows.
    QCOMPARE(t.NbrTiges, QStringLiteral("3"));
}

// A new test takes its address, work type, classification origins and accreditation from the job's
// previous test. The job's cartouche address, "not this one", must not be used when a previous
// test is given.
void TestNewTest::buildCopiesEverything()
{
    Settings settings;
    TRapportPenetro job(settings);
    TTestPenetro* prev = job.AddTest();
    prev->Adresse = "12 rue Haute";
    prev->TypeOuvrage = "Tranchée";
    prev->OriginesClassif = "Labo";
    prev->Accreditation = "Accr. 1";
    TNouveauTestValues form;
    form.NumEssai = "7";
    form.Operateur = "Léa";
    form.DateEssai = 46001.25;
    form.ProfVisee = 1.2f;
    form.ProfPreTrou = 0.3f;
    form.Distance = 12.34f;
    form.RegardAmont = "R1";
    form.RegardAval = "R2";
    form.Diametre = 315;
    form.ProfCanalisation = 2.25f;
    form.PositionTest = 2;
    form.Zones = QStringList{"q4;0.50;Sable;D1;D1q4"};
    form.LimiteRemblai = 1;
    TAcquisitionResult acq;
    acq.blows = blowsOf({"4.0=1"});
    // The compressed impulse buffers are expected back unchanged in the test's Impulsions.
    acq.ListeImpulsions = {QByteArray("\x78\xDA\x01", 3)};
    // The GPS fields in order: latitude, longitude, altitude, ellipsoidal height and DRMS, checked
    // at the same place in the comparison below.
    TPositionGPS gps{48.1, -1.5, 545.4, 592.3, 12};
    job.Cartouche.Adresse = "not this one";
    TTestPenetro* t = job.AddTest();
    FillNewTest(*t, form, device(), gps, acq, prev, job.Cartouche, 46002.75, u'.');
    QCOMPARE(t->EtalonReference, QStringLiteral("SN-42"));
    QCOMPARE(t->EtalonDate, 43831.0);
    QCOMPARE(t->EtalonMasse, 63.5f);
    QCOMPARE(t->EtalonHauteur, 750);
    QCOMPARE((QList<double>{t->Latitude, t->Longitude, t->Altitude, t->HauteurEllipsoidale, t->DRMS}),
             (QList<double>{48.1, -1.5, 545.4, 592.3, 12}));
    QCOMPARE(t->NumEssai, QStringLiteral("7"));
    QCOMPARE(t->DateEssai, 46001.25);
    QCOMPARE(t->DateAcquisition, 46002.75);
    // These four flags come out as 0, 1, 0, 0 whatever the form holds.
    QCOMPARE((QList<int>{t->Reserve3, t->FonctionB, t->FonctionAutre, t->FonctionG}), (QList<int>{0, 1, 0, 0}));
    QCOMPARE(t->ProfCanalisation1, QStringLiteral("2.3"));   // 2.25f is 2.25 exactly: halves go up
    QCOMPARE(t->DiametreCanalisation1, QStringLiteral("315.0"));
    // The form's PositionTest 2 gives the pipe's X position "3", while PositionTest itself is
    // copied as 2 further down.
    QCOMPARE(t->PosXCanalisation1, QStringLiteral("3"));
    QVERIFY(t->EchelleLog);
    // The distance 12.34 keeps one decimal, "12.3".
    QCOMPARE((QStringList{t->Operateur, t->RegardAmont, t->RegardAval, t->Distance}),
             (QStringList{"Léa", "R1", "R2", "12.3"}));
    QCOMPARE(int(t->PositionTest), 2);
    QCOMPARE(t->Zones.items(), QStringList{"q4;0.50;Sable;D1;D1q4"});
    QCOMPARE(t->LimiteRemblai, 1);
    QCOMPARE(t->Impulsions, acq.ListeImpulsions);
    QCOMPARE((QStringList{t->Adresse, t->TypeOuvrage, t->OriginesClassif, t->Accreditation}),
             (QStringList{"12 rue Haute", "Tranchée", "Labo", "Accr. 1"}));
    // The depths are stored in millimetres. 1.2 m gives "1200" and 0.3 m gives "300". The graphic
    // depth is the 4 mm reached plus 300 of pre-hole, "304".
    QCOMPARE(t->ProfVisee, QStringLiteral("1200"));
    QCOMPARE(t->ProfPreTrou, QStringLiteral("300"));
    QCOMPARE(t->ProfGraphique, QStringLiteral("304"));
}

// With no previous test, the address comes from the cartouche and the three other fields stay
// empty. An empty acquisition is accepted here too.
void TestNewTest::addressInEmptyJob()
{
    Settings settings;
    TCartouche cartouche;
    cartouche.Adresse = QStringLiteral("Place du Marché");
    TTestPenetro t(settings);
    FillNewTest(t, TNouveauTestValues(), device(), TPositionGPS(), TAcquisitionResult(), nullptr, cartouche, 1, u'.');
    QCOMPARE((QStringList{t.Adresse, t.TypeOuvrage, t.OriginesClassif, t.Accreditation}),
             (QStringList{"Place du Marché", "", "", ""}));
}

void TestNewTest::prefill_data()
{
    // Texts stored in the job's last test, read back by PrefillNewTest as the float values of the
    // next three columns.
    QTest::addColumn<QString>("profVisee");
    QTest::addColumn<QString>("preTrou");
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<float>("target");
    QTest::addColumn<float>("preHole");
    QTest::addColumn<float>("dia");
    // Both "300,0" and "300.0" read as 300, so either decimal separator is accepted.
    QTest::newRow("plain") << "1600" << "200" << "300,0" << 1.6f << 0.2f << 300.0f;
    // "16O0" holds a letter O, so the target reads as 0 while the other fields still read
    // normally.
    QTest::newRow("damaged target") << "16O0" << "200" << "300.0" << 0.0f << 0.2f << 300.0f;
    // The letter O in "3OO" and an empty pre-hole both give 0.
    QTest::newRow("damaged diameter") << "1600" << "" << "3OO" << 1.6f << 0.0f << 0.0f;
}

void TestNewTest::prefill()
{
    QFETCH(QString, profVisee);
    QFETCH(QString, preTrou);
    QFETCH(QString, diameter);
    QFETCH(float, target);
    QFETCH(float, preHole);
    QFETCH(float, dia);
    Settings settings;
    TRapportPenetro job(settings);
    // For a job with no test, the values fall back to test number "1", the given date, position 1,
    // no operator, no zones and no target.
    TNouveauTestValues empty = PrefillNewTest(job, 46000.5);
    QCOMPARE(empty.NumEssai, QStringLiteral("1"));
    QCOMPARE(empty.DateEssai, 46000.5);
    QCOMPARE(int(empty.PositionTest), 1);
    QVERIFY(empty.Operateur.isEmpty() && empty.Zones.isEmpty() && empty.ProfVisee == 0);

    // The first test's operator must not be used; the prefill reads only the last test.
    job.AddTest()->Operateur = "first";
    TTestPenetro* last = job.AddTest();
    last->Operateur = "Jo";
    last->ProfVisee = profVisee;
    last->ProfPreTrou = preTrou;
    last->DiametreCanalisation1 = diameter;
    last->ProfCanalisation1 = "1,5";
    last->RegardAmont = "A";
    last->RegardAval = "B";
    last->Distance = "99";
    last->PositionTest = 0;
    last->Zones = QStringList{"q3;0.40;x;A1;A1q3"};
    last->LimiteRemblai = 1;
    // The next test number is "3", one past the two tests. Depths stored in millimetres come back
    // in metres ("1600" gives 1.6), and "1,5" reads as 1.5.
    const TNouveauTestValues v = PrefillNewTest(job, 46000.5);
    QCOMPARE(v.NumEssai, QStringLiteral("3"));
    QCOMPARE(v.Operateur, QStringLiteral("Jo"));
    QCOMPARE(v.ProfVisee, target);
    QCOMPARE(v.ProfPreTrou, preHole);
    QCOMPARE(v.Diametre, dia);
    QCOMPARE(v.ProfCanalisation, 1.5f);
    // The last test's distance "99" is not carried over; the prefill gives 0.
    QCOMPARE(v.Distance, 0.0f);
    QCOMPARE((QStringList{v.RegardAmont, v.RegardAval}), (QStringList{"A", "B"}));
    QCOMPARE(int(v.PositionTest), 0);
    QCOMPARE(v.Zones.items(), last->Zones.items());
    QCOMPARE(v.LimiteRemblai, 1);
    // Round trip: the form's metres give the test's millimetres back.
    if (profVisee == QLatin1String("1600")) {
        QCOMPARE(MillimetresText(v.ProfVisee), QStringLiteral("1600"));
    }
}

void TestNewTest::millimetres_data()
{
    // Metres as the form holds them, and the millimetre text MillimetresText must give for them.
    QTest::addColumn<float>("metres");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.6") << 1.6f << "1600";
    QTest::newRow("0.2") << 0.2f << "200";
    QTest::newRow("single just below a half") << 0.0025f << "2";   // 0.0025f is a hair below 2.5 mm
    // The sign is kept: -0.5 m gives "-500".
    QTest::newRow("negative") << -0.5f << "-500";
    // Past a 64-bit integer: still the number typed, as job files read it back.
    QTest::newRow("typing slip 1e30") << 1e30f << "1.00000001504747E33";
}

void TestNewTest::millimetres()
{
    QFETCH(float, metres);
    QFETCH(QString, text);
    // Multiplies by 1000 and writes the result as text. The 1e30 row shows that very large values
    // come out in exponent form, not as an integer.
    QCOMPARE(MillimetresText(metres), text);
}

void TestNewTest::formShowsValues()
{
    TSaisieNouveauTestForm form;
    TNouveauTestValues v;
    v.NumEssai = "4";
    v.Operateur = "Jo";
    v.DateEssai = 46086.6;   // 2026-03-05
    v.ProfVisee = 1.6f;
    v.ProfPreTrou = 0.2f;
    v.PositionTest = 7;      // not a position: "above"
    // setValues fills the widgets, and show lays out the form before the geometry checks below.
    form.setValues(v);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Paramètres du nouvel essai"));
    QCOMPARE(form.EditNumEssai->text(), QStringLiteral("4"));
    QCOMPARE(form.DatePick->date(), QDate(2026, 3, 5));
    const QChar dec = QLocale::system().decimalPoint().at(0);
    // Depths are shown in metres with two decimals and the system's decimal point, so 1.6 shows as
    // "1.60" or "1,60".
    QCOMPARE(form.EditProfVisee->text(), QStringLiteral("1") + dec + QStringLiteral("60"));
    QCOMPARE(form.EditProfPreTrou->text(), QStringLiteral("0") + dec + QStringLiteral("20"));
    // A zero diameter still shows "0.00" and is not left empty.
    QCOMPARE(form.EditDiametre->text(), QStringLiteral("0") + dec + QStringLiteral("00"));
    QVERIFY(form.RBDessus->isChecked());
    // Automatic stop is checked by default.
    QVERIFY(form.LMDCBArretAuto->isChecked());
    // With no zone, the grid still shows one empty row and the backfill gauge has no height.
    QCOMPARE(form.GrilleCourbes1->rowCount(), 1);
    QCOMPARE(form.LMDPgsRemblai->height(), 0);
    // The form is placed at the top edge of the screen's available area.
    QCOMPARE(form.y(), form.screen()->availableGeometry().top());

    // OK gives the values back: 1.60 m is 1600 mm again, the time of day is kept.
    form.RBGauche->setChecked(true);
    form.BtnLancer->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(MillimetresText(form.ProfVisee), QStringLiteral("1600"));
    QCOMPARE(MillimetresText(form.ProfPreTrou), QStringLiteral("200"));
    // The left radio button gives PositionTest 0.
    QCOMPARE(int(form.PositionTest), 0);
    // The date picker edits only the day, yet 46086.6 comes back whole, with the 0.6 fraction of a
    // day kept.
    QCOMPARE(form.DateEssai, 46086.6);
}

// A French user: numbers with a decimal comma, the date in French words, "1,6" read back.
void TestNewTest::frenchUser()
{
    // The form is built under a French (France) locale for the whole test, so fields use a decimal
    // comma and dates use French words.
    const testsupport::UserLocaleScope user(QLocale(QLocale::French, QLocale::France));
    TSaisieNouveauTestForm form;
    TNouveauTestValues v;
    v.DateEssai = 46086.6;   // 2026-03-05
    v.ProfVisee = 1.6f;
    v.ProfPreTrou = 0.2f;
    v.Diametre = 315;
    form.setValues(v);
    form.show();
    QCOMPARE(form.EditProfVisee->text(), QStringLiteral("1,60"));
    QCOMPARE(form.EditProfPreTrou->text(), QStringLiteral("0,20"));
    // The diameter 315 is shown with two decimals, "315,00".
    QCOMPARE(form.EditDiametre->text(), QStringLiteral("315,00"));
    QCOMPARE(form.DatePick->text(), QStringLiteral("jeudi 5 mars 2026"));
    // The user types "1,6" with one decimal; it still reads as 1.6 m, that is 1600 mm.
    form.EditProfVisee->setText(QStringLiteral("1,6"));
    form.BtnLancer->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(MillimetresText(form.ProfVisee), QStringLiteral("1600"));
    QCOMPARE(form.Diametre, 315.0f);
}

void TestNewTest::validation_data()
{
    // One text per line edit, in the order the form checks them.
    QTest::addColumn<QStringList>("fields");   // target, pre-hole, position, diameter, pipe depth
    QTest::addColumn<QString>("message");       // empty: accepted
    QTest::addColumn<int>("focus");             // index of the failing field
    QTest::newRow("target abc") << QStringList{"abc", "0", "0", "0", "0"}
                                << "La profondeur visée n'a pas une syntaxe correcte (ex : 1.60)." << 0;
    QTest::newRow("target empty") << QStringList{"", "0", "0", "0", "0"}
                                  << "La profondeur visée n'a pas une syntaxe correcte (ex : 1.60)." << 0;
    // The target parses but must be above zero, so 0 and -1 get a different message from
    // unreadable text.
    QTest::newRow("target 0") << QStringList{"0", "0", "0", "0", "0"}
                              << "La profondeur visée doit être supérieure à 0." << 0;
    QTest::newRow("target -1") << QStringList{"-1", "0", "0", "0", "0"}
                               << "La profondeur visée doit être supérieure à 0." << 0;
    // A comma target is accepted. Empty diameter and pipe depth are allowed and read as 0, while
    // an empty position is refused, as the "position" row shows.
    QTest::newRow("target 1,6 accepted") << QStringList{"1,6", "0", "0", "", ""} << "" << -1;
    QTest::newRow("pre-hole") << QStringList{"1.6", "x", "0", "0", "0"}
                              << "La profondeur du pré-trou n'a pas une syntaxe correcte (ex : 0.20)." << 1;
    QTest::newRow("position") << QStringList{"1.6", "0", "", "0", "0"}
                              << "La position de l'essai n'a pas une syntaxe correcte (ex : 12.50)." << 2;
    QTest::newRow("diameter") << QStringList{"1.6", "0", "0", "3OO", "0"}
                              << "Le diamètre de la canalisation n'a pas une syntaxe correcte (ex : 300)." << 3;
    QTest::newRow("pipe depth") << QStringList{"1.6", "0", "0", "", "2..2"}
                                << "La profondeur de la canalisation n'a pas une syntaxe correcte (ex : 2.20)." << 4;
    // Every field is wrong, but only the first check's message is raised and focus goes to the
    // target. The checks stop at the first failure.
    QTest::newRow("first failure wins") << QStringList{"0", "x", "x", "x", "x"}
                                        << "La profondeur visée doit être supérieure à 0." << 0;
}

void TestNewTest::validation()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    QFETCH(int, focus);
    // Records the message boxes the form raises during this case, so their text and type can be
    // compared.
    plat::ScriptedDialogs dialogs;
    TSaisieNouveauTestForm form;
    form.show();
    // The form must be exposed, or focus cannot move to the failing edit.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QLineEdit* edits[5] = {form.EditProfVisee, form.EditProfPreTrou, form.EditPosition, form.EditDiametre,
                           form.EditProfondeur};
    for (int i = 0; i < 5; ++i)
        edits[i]->setText(fields[i]);
    form.BtnLancer->click();
    // On acceptance, no box is raised and the form closes. Its values are the parsed fields: 1.6
    // m, with 0 for the empty diameter and pipe depth.
    if (message.isEmpty()) {
        QVERIFY(dialogs.shown().empty());
        QVERIFY(!form.isVisible());
        QCOMPARE(form.ProfVisee, 1.6f);
        QCOMPARE(form.Diametre, 0.0f);
        QCOMPARE(form.ProfCanalisation, 0.0f);
        return;
    }
    // On refusal, exactly one error box is raised and the form stays open.
    QCOMPARE(int(dialogs.shown().size()), 1);
    QCOMPARE(dialogs.shown()[0].text, message);
    QVERIFY(dialogs.shown()[0].type == plat::MsgType::Error);
    QVERIFY(form.isVisible());
    // QTRY waits because the focus change may only arrive through the event loop.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edits[focus]));
    // Closes the form that the refused click left open.
    form.reject();
}

void TestNewTest::zones()
{
    plat::ScriptedDialogs dialogs;
    TSaisieNouveauTestForm form;
    QList<TZoneFields> answers;
    // Replaces the zone dialog. It refuses an edit, and it acts as a cancel once the queued
    // answers run out. Otherwise it hands back the next answer.
    form.ZoneDialog = [&](bool edit, TZoneFields& f) {
        if (edit || answers.isEmpty())
            return false;
        f = answers.takeFirst();
        return true;
    };
    // A zone line is "objective;depth;material;class;key".
    form.Zones = QStringList{"q4;0.50;a;A1;A1q4", "q4;0.60;b;A1;A1q4"};
    form.LimiteRemblai = 2;
    form.FillZoneGrid();
    // Two zones and a limit of 2: the gauge ranges from 0 to 2, is 21 pixels per zone (2 × 21 =
    // 42) and sits at 2.
    QCOMPARE(form.LMDPgsRemblai->maximum(), 2);
    QCOMPARE(form.LMDPgsRemblai->height(), 42);
    QCOMPARE(form.LMDPgsRemblai->value(), 2);

    // Equal depths go after the ones already there.
    answers << TZoneFields{"q3", "B2", "h", "Grave", "0.60"};
    form.BtnAddCourbe->click();
    QCOMPARE(form.Zones.items(),
             (QStringList{"q4;0.50;a;A1;A1q4", "q4;0.60;b;A1;A1q4", "q3;0.60;Grave;B2;B2hq3"}));
    QCOMPARE(gridRow(form.GrilleCourbes1, 2), (QStringList{"q3", "0.60", "Grave", "B2", "B2hq3"}));
    // With an empty state the key is "B2q3". The depth 0.10 is the shallowest, so the line goes
    // first.
    answers << TZoneFields{"q3", "B2", "", "Top", "0.10"};
    form.BtnAddCourbe->click();
    QCOMPARE(form.Zones[0], QStringLiteral("q3;0.10;Top;B2;B2q3"));
    QCOMPARE(form.GrilleCourbes1->rowCount(), 4);

    // Cancelled: nothing changes.
    form.BtnAddCourbe->click();
    QCOMPARE(form.Zones.count(), 4);

    // Deleting below the limit lowers it.
    form.LimiteRemblai = 4;
    form.GrilleCourbes1->setCurrentCell(1, 0);
    form.BtnDelCourbe->click();
    QCOMPARE(form.Zones.count(), 3);
    QCOMPARE(form.Zones[1], QStringLiteral("q4;0.60;b;A1;A1q4"));
    QCOMPARE(form.LimiteRemblai, 3);
    QCOMPARE(form.LMDPgsRemblai->value(), 3);

    // Up to ten zones; the eleventh is refused with the test view's warning.
    for (int i = 0; i < 7; ++i)
        answers << TZoneFields{"q4", "A1", "", "m", "1.00"};
    for (int i = 0; i < 7; ++i)
        form.BtnAddCourbe->click();
    QCOMPARE(form.Zones.count(), 10);
    QVERIFY(dialogs.shown().empty());
    answers << TZoneFields{"q4", "A1", "", "m", "2.00"};
    form.BtnAddCourbe->click();
    QCOMPARE(form.Zones.count(), 10);
    QCOMPARE(int(dialogs.shown().size()), 1);
    QCOMPARE(dialogs.shown()[0].text, QStringLiteral("Le tableau est limité à 10 couches."));
    QVERIFY(dialogs.shown()[0].type == plat::MsgType::Warning);
    // The one answer left in the queue shows the dialog was never asked for the eleventh zone.
    QCOMPARE(answers.size(), 1);   // the dialog was not even shown

    // Deleting every zone: one empty row, an empty gauge.
    for (int i = 0; i < 12; ++i)
        form.BtnDelCourbe->click();
    QCOMPARE(form.Zones.count(), 0);
    QCOMPARE(form.LimiteRemblai, 0);
    QCOMPARE(form.GrilleCourbes1->rowCount(), 1);
    QCOMPARE(gridRow(form.GrilleCourbes1, 0), QStringList(5, QString()));
    QCOMPARE(form.LMDPgsRemblai->height(), 0);
}

void TestNewTest::zoneEdit()
{
    // A curve of the table: its objective, class and state fill the dialog.
    const int saved = NbCourbesRef;
    // Replaces the global curve table with a single curve. The table is restored at the end so the
    // other cases see it unchanged.
    const TCourbeRef savedFirst = CourbesRef[0];
    NbCourbesRef = 1;
    CourbesRef[0].Cle = "B2hq3";
    CourbesRef[0].Nature = "B2";
    CourbesRef[0].Etat = "h";
    CourbesRef[0].Couche = "q3";

    plat::ScriptedDialogs dialogs;
    TSaisieNouveauTestForm form;
    QList<TZoneFields> seen;
    TZoneFields answer;
    bool ok = true;
    form.ZoneDialog = [&](bool edit, TZoneFields& f) {
        if (!edit)
            return false;
        seen << f;
        f = answer;
        return ok;
    };
    // The first zone's key "b2HQ3" differs from the table's "B2hq3" only in case, yet the dialog
    // is filled from that curve.
    form.Zones = QStringList{"q4;0.50;a;b2hq3;b2HQ3", "q4;0.80;c;X;nokey"};
    form.FillZoneGrid();

    answer = {"q5", "B2", "h", "Sable", "0.90"};
    // Editing row 0 opens the dialog with the curve's objective q3 (not the zone's q4), the
    // curve's class and state, and the zone's own material and depth.
    form.GrilleCourbes1DblClick(0);
    QCOMPARE(seen.size(), 1);
    QCOMPARE((QStringList{seen[0].Couche, seen[0].Nature, seen[0].Etat, seen[0].Materiaux, seen[0].Profondeur}),
             (QStringList{"q3", "B2", "h", "a", "0.50"}));
    // The edited zone is removed and inserted again by its new depth: 0.90 goes after 0.80.
    QCOMPARE(form.Zones.items(), (QStringList{"q4;0.80;c;X;nokey", "q5;0.90;Sable;B2;B2hq5"}));

    // Unknown key: all five empty. A bad depth leaves the zones as they were.
    answer = {"q5", "B2", "h", "Sable", "x"};
    // The depth "x" does not parse, so the call reports failure through guarded. One box names the
    // failed float conversion, and the zones keep their lines.
    QVERIFY(!plat::guarded([&] { form.GrilleCourbes1DblClick(0); }));
    QCOMPARE((QStringList{seen[1].Couche, seen[1].Nature, seen[1].Etat, seen[1].Materiaux, seen[1].Profondeur}),
             QStringList(5, QString()));
    QCOMPARE(form.Zones.items(), (QStringList{"q4;0.80;c;X;nokey", "q5;0.90;Sable;B2;B2hq5"}));
    QCOMPARE(int(dialogs.shown().size()), 1);
    QVERIFY(dialogs.shown()[0].text.contains(QStringLiteral("n'est pas une valeur en virgule flottante")));

    // Double click past the zones (the empty row) does nothing.
    form.GrilleCourbes1DblClick(5);
    QCOMPARE(seen.size(), 2);
    NbCourbesRef = saved;
    CourbesRef[0] = savedFirst;
}

void TestNewTest::zoneWithTheProgramsDialog()
{
    // Loads the built-in curve table so the real zone dialog can produce a key that is found in
    // it.
    CurveTable::LoadBuiltinCourbesRef();
    plat::ScriptedDialogs dialogs;
    TSaisieNouveauTestForm form;
    form.Zones = QStringList{"q4;0.50;a;A1;A1q4"};
    form.FillZoneGrid();
    testsupport::ModalDriver op;
    QString key;
    // Drives the real modal zone dialog: it types a comma depth and a material, notes the chosen
    // key, then confirms.
    op.onShown = [&](QWidget* w) {
        if (auto* d = qobject_cast<TZoneDialog*>(w)) {
            d->LMDEditProfondeur->setText(QStringLiteral("0,75"));
            d->LMDEditMateriaux->setText(QStringLiteral("Grave"));
            key = d->Key();
            d->BtnOK->click();
        }
    };
    form.BtnAddCourbe->click();
    QVERIFY(CurveTable::IndexOfCourbeRef(key) >= 0);
    QCOMPARE(form.Zones.count(), 2);
    QString objective, depth, material, soilClass, curveKey;
    SplitZoneLine(form.Zones[1], objective, depth, material, soilClass, curveKey);
    // The comma depth "0,75" is stored with a point, "0.75".
    QCOMPARE(depth, QStringLiteral("0.75"));
    QCOMPARE(material, QStringLiteral("Grave"));
    QCOMPARE(curveKey, key);
    QCOMPARE(gridRow(form.GrilleCourbes1, 1)[4], key);
    QVERIFY(dialogs.shown().empty());
}

void TestNewTest::gauge()
{
    TSaisieNouveauTestForm form;
    // Empty gauge: a press does nothing (no division by zero).
    form.LimiteRemblai = 0;
    form.FillZoneGrid();
    form.LMDPgsRemblaiMouseDown(5);
    QCOMPARE(form.LimiteRemblai, 0);

    form.Zones = QStringList{"q4;0.5;a;A1;A1q4", "q4;0.6;a;A1;A1q4", "q4;0.7;a;A1;A1q4"};
    form.FillZoneGrid();
    // Three zones at 21 pixels each give 63 pixels.
    QCOMPARE(form.LMDPgsRemblai->height(), 63);
    // The boundary nearest to the press: ((63 / 3) / 2 + y) * 3 / 63.
    const int ys[] = {0, 10, 11, 31, 32, 52, 53, 62};
    const int limits[] = {0, 0, 1, 1, 2, 2, 3, 3};
    for (int i = 0; i < 8; ++i) {
        form.LMDPgsRemblaiMouseDown(ys[i]);
        QCOMPARE(form.LimiteRemblai, limits[i]);
        QCOMPARE(form.LMDPgsRemblai->value(), limits[i]);
    }
    // Through a real mouse press on the gauge.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A click at y 40 gives (10 + 40) × 3 / 63 = 150 / 63 = 2.
    QTest::mouseClick(form.LMDPgsRemblai, Qt::LeftButton, {}, QPoint(5, 40));
    QCOMPARE(form.LimiteRemblai, 2);
}

QTEST_MAIN(TestNewTest)
#include "tst_new_test.moc"
