// The data box's dump: sections, keys, blow block, calibration, and what the job holds after an
// import that succeeds or fails part-way.
#include "model/DataBoxImport.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/Numbers.h"
#include "platform/DateTime.h"

#include <QElapsedTimer>
#include <QtTest>
#include <random>

namespace {

// A section starts after this two-line separator; text before the first one, such as the box's own
// header lines, is skipped by the import.
const QString Sep = QStringLiteral("**************\n* No Sondage *\n");
// The end marker is both lines together: "fin des donnees" without its asterisk line ends nothing
// (the "end marker lost" row), and a section that this marker does not follow is not imported.
const QString End = QStringLiteral("**************\nfin des donnees\n");
// The blow block's header must come right after "coup maxi"; each line after it, up to the next
// separator or the end marker, is read as one blow or one rod change.
const QString Hdr = QStringLiteral("**************\nenfonct par coup\n");

// One section with "\n" line ends; blows are the lines of the blow block.
QString section(const QString& ref, const QStringList& blows, const QString& preforage = "200",
                const QString& betweenKeys = {})
{
    // The keys are written in the order the import reads them; betweenKeys puts an extra line
    // between "poids" and "haut de chute", which goodDump shows is passed over there.
    QString s = QStringLiteral("reference: %1\npoids: 64\n").arg(ref) + betweenKeys
                + QStringLiteral("haut de chute: 750\npreforage: %1\nprof maxi: 1500\n"
                                 "coup mini: 2\ncoup maxi: 40\n")
                      .arg(preforage)
                + Hdr;
    // Every entry becomes a line of its own, even an empty string, which the "empty line" row
    // relies on.
    for (const QString& b : blows)
        s += b + u'\n';
    return s;
}

// The lines of a dump written with "\n"; the import gets lines, as the commands split them.
QStringList linesOf(const QString& dump, const QString& lineEnd = QStringLiteral("\r\n"))
{
    QString bytes = dump;
    // Only the line ends change; SplitDumpLines must cut CR LF, LF and CR alike, as lineEnds
    // checks.
    bytes.replace(u'\n', lineEnd);
    return databox::SplitDumpLines(bytes.toLatin1());
}

// A valid calibration whose values all convert: a day/month/year date, a mass with a decimal point
// and a whole height, which goodDump and calibration expect to find in every imported test.
Settings calibrated()
{
    Settings s;
    s.EtalonOrboValide = true;
    s.EtalonOrboNumSerie = QStringLiteral("BX-0042");
    s.EtalonOrboDate = QStringLiteral("15/03/2024");
    s.EtalonOrboPoidsMouton = QStringLiteral("63.5");
    s.EtalonOrboHauteurChute = QStringLiteral("760");
    return s;
}

// Returns the exception's text, or an empty string when the import succeeds; the imported count is
// dropped, so callers check the job instead.
QString importError(TRapportPenetro& job, const QStringList& lines)
{
    try {
        job.ImportText(lines);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The rod-change walk as a list edit: each "changt de tige" line removed in place, a rod added
// unless it was the last line. The import must give what this gives.
QStringList removalWalk(QStringList lines, int& rods)
{
    // A test with no rod change has one rod.
    rods = 1;
    for (qsizetype i = 0; i < lines.size();) {
        if (lines[i].contains(QStringLiteral("changt de tige"))) {
            // After the removal, i already points at the line that followed; if none is left the
            // change was the last line and adds no rod, so {"10", "changt de tige"} gives one rod.
            lines.removeAt(i);
            if (i < lines.size())
                ++rods;
            continue;
        }
        // Each blow becomes "value=rod"; {"10", "12", "changt de tige", "8"} gives 10=1, 12=1, 8=2
        // with rods at 2.
        lines[i] = QString::number(lines[i].trimmed().toInt()) + u'=' + QString::number(rods);
        ++i;
    }
    return lines;
}

} // namespace

// Each slot builds a dump as text, turns it into lines with linesOf, imports it into a fresh job
// made from the settings, then checks the tests, the current test and the Modifie flag that the
// import leaves.
class TstDataBoxImport : public QObject {
    Q_OBJECT
private slots:
    // Header junk, two sections, the end marker: two tests after the existing one, every field.
    void goodDump()
    {
        // Modifie is cleared after the existing test is added, so the check below shows that the
        // import itself sets it.
        const Settings s = calibrated();
        TRapportPenetro job(s);
        job.AddTest()->NumEssai = QStringLiteral("déjà là");
        job.Modifie = false;
        // DateEssai must fall between this time and the end of the import, so each test is stamped
        // with the time of the import.
        const double before = plat::Now();
        const QString dump = QStringLiteral("Boitier BX v2.1\nmemoire: 2 sondages\n") + Sep
                             + section("T-01", {"10", "12", "changt de tige", "8"}) + Sep
                             + section("T-02", {"700", "650"}, "200",
                                       "batterie: 12V\n")
                             + End + QStringLiteral("junk after\n");

        // The import returns the number of sections it added, 2, not the job's total of 3.
        QCOMPARE(job.ImportText(linesOf(dump)), 2);

        QCOMPARE(job.NbTests(), 3);
        QCOMPARE(job.GetTest(1)->NumEssai, QString("déjà là"));
        // The current test moves to the last one imported; indexes count from 1, as GetTest does.
        QCOMPARE(job.IndexCourant, 3);
        QCOMPARE(job.TestCourant, job.GetTest(3));
        QVERIFY(job.Modifie);

        const TTestPenetro* t = job.GetTest(2);
        QCOMPARE(t->NumEssai, QString("T-01"));
        QCOMPARE(t->PoidsMouton, QString("64"));
        QCOMPARE(t->ProfPreTrou, QString("200"));
        QCOMPARE(t->ProfVisee, QString("1500"));
        QCOMPARE(t->NbCoupsMini, QString("2"));
        QCOMPARE(t->NbCoupsMaxi, QString("40"));
        QCOMPARE(t->Mesures.items(), QStringList({"10=1", "12=1", "8=2"}));
        // One drop height per blow, each taken from "haut de chute".
        QCOMPARE(t->HauteursChute.items(), QStringList({"750", "750", "750"}));
        QCOMPARE(t->NbrCoups, QString("3"));
        QCOMPARE(t->NbrTiges, QString("2"));
        // ProfAtteinte sums the blows, 10 + 12 + 8 = 30, and ProfGraphique adds the preforage: 200
        // + 30 = 230.
        QCOMPARE(t->ProfAtteinte, QString("30"));
        QCOMPARE(t->ProfGraphique, QString("230"));
        QVERIFY(t->ProfAuto);
        // The calibration comes from the settings, the date as a 2024-03-15 OLE date, the mass
        // 63.5 and the height 760.
        QCOMPARE(t->EtalonReference, QString("BX-0042"));
        QCOMPARE(t->EtalonDate, plat::qDateToOle(QDate(2024, 3, 15)));
        QCOMPARE(t->EtalonMasse, 63.5f);
        QCOMPARE(t->EtalonHauteur, 760);
        QVERIFY(t->DateEssai >= before && t->DateEssai <= plat::Now());
        QCOMPARE(t->DateAcquisition, t->DateEssai);
        // Creation defaults kept: the test conditions come from the settings.
        QCOMPARE(t->PoidsEnclume, s.PoidsEnclume);

        const TTestPenetro* u = job.GetTest(3);
        QCOMPARE(u->NumEssai, QString("T-02"));
        // T-02, with its extra "batterie" line between the keys, still reads: 200 + 700 + 650 =
        // 1550 and 700 + 650 = 1350.
        QCOMPARE(u->ProfGraphique, QString("1550"));
        QCOMPARE(u->ProfAtteinte, QString("1350"));
    }

    // The blow block of one section ended by the end marker: measures and rods, or the error.
    void blowBlock_data()
    {
        QTest::addColumn<QStringList>("blows");
        QTest::addColumn<QStringList>("mesures");
        QTest::addColumn<QString>("tiges");
        QTest::addColumn<QString>("error");
        // The bad text is quoted in single quotes before this suffix.
        const QString noInt = QStringLiteral(" n'est pas une valeur entière correcte");
        QTest::newRow("rod change") << QStringList{"10", "12", "changt de tige", "8"}
                                    << QStringList{"10=1", "12=1", "8=2"} << "2" << "";
        QTest::newRow("trailing change") << QStringList{"10", "changt de tige"}
                                         << QStringList{"10=1"} << "1" << "";
        // Any line containing the words counts as a change; leading changes add rods, so two of
        // them put the first blow on rod 3, unlike a trailing change.
        QTest::newRow("two changes first") << QStringList{"changt de tige", "-- changt de tige --", "5"}
                                           << QStringList{"5=3"} << "3" << "";
        QTest::newRow("no blow") << QStringList{} << QStringList{} << "1" << "";
        // Leading spaces are accepted in a blow; a trailing space, in the next rows, is refused.
        QTest::newRow("leading blanks") << QStringList{" 12", "  7"} << QStringList{"12=1", "7=1"} << "1" << "";
        // A "$" prefix reads the value as hexadecimal: $0C gives 12.
        QTest::newRow("hexadecimal") << QStringList{"$0C"} << QStringList{"12=1"} << "1" << "";
        QTest::newRow("trailing blank") << QStringList{"10", "12 "} << QStringList{} << "" << "'12 '" + noInt;
        // An empty line inside the block is refused, not skipped.
        QTest::newRow("empty line") << QStringList{"10", "", "8"} << QStringList{} << "" << "''" + noInt;
        QTest::newRow("decimal") << QStringList{"10.5"} << QStringList{} << "" << "'10.5'" + noInt;
        QTest::newRow("percent") << QStringList{"%2"} << QStringList{} << "" << "'%2'" + noInt;
    }
    void blowBlock()
    {
        QFETCH(QStringList, blows);
        QFETCH(QStringList, mesures);
        QFETCH(QString, tiges);
        QFETCH(QString, error);
        const Settings s = calibrated();
        TRapportPenetro job(s);
        const QString message = importError(job, linesOf(Sep + section("A", blows) + End));
        // On a fault the message names the section after a CR LF, and the job keeps no test and
        // stays unmodified.
        if (!error.isEmpty()) {
            QCOMPARE(message, error + QStringLiteral("\r\n(section n° 1 des données)"));
            QCOMPARE(job.NbTests(), 0);
            QVERIFY(!job.Modifie);
            return;
        }
        QCOMPARE(message, QString());
        QCOMPARE(job.NbTests(), 1);
        QCOMPARE(job.GetTest(1)->Mesures.items(), mesures);
        QCOMPARE(job.GetTest(1)->NbrTiges, tiges);
        // NbrCoups counts the measures, and each measure has its drop height.
        QCOMPARE(job.GetTest(1)->NbrCoups, plat::IntToStr(mesures.size()));
        QCOMPARE(job.GetTest(1)->HauteursChute.count(), int(mesures.size()));
    }

    // Faults of the second section: the first stays, nothing of the second, the message names it.
    void faultySecondSection_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        const QString good = section("B", {"10"});
        // With the key renamed, the fault is reported by the field's label, "Profondeur maxi".
        QString noProf = good;
        noProf.replace("prof maxi: ", "profondeur: ");
        QString gap = good;
        // Any line between "coup maxi" and the blow header fails the measures list.
        gap.replace("coup maxi: 40\n", "coup maxi: 40\nfin\n");
        QString keysSwapped = good;
        // Key order matters: with "poids" before "reference" the fault falls on the mouton weight,
        // not on the reference.
        keysSwapped.replace("reference: B\npoids: 64\n", "poids: 64\nreference: B\n");
        QTest::newRow("missing prof maxi") << noProf << "Erreur! Extraction sur Profondeur maxi";
        QTest::newRow("text before blow header") << gap << "Erreur! Extraction sur Liste des mesures";
        QTest::newRow("keys out of order") << keysSwapped << "Erreur! Extraction sur Poids du mouton";
        QTest::newRow("missing reference") << QString("poids: 64\n") << "Erreur! Extraction sur Numéro de l'essai";
        // The message quotes '02m' for the written "2m".
        QTest::newRow("bad preforage") << section("B", {"10"}, "2m")
                                       << "'02m' n'est pas une valeur en virgule flottante correcte";
    }
    void faultySecondSection()
    {
        QFETCH(QString, second);
        QFETCH(QString, message);
        const Settings s = calibrated();
        TRapportPenetro job(s);
        // Section C is never reached: the import stops at the faulty second section.
        const QString dump = Sep + section("A", {"10"}) + Sep + second + Sep + section("C", {"5"}) + End;
        QCOMPARE(importError(job, linesOf(dump)), message + QStringLiteral("\r\n(section n° 2 des données)"));
        // The first section's test stays, is current, and leaves the job modified.
        QCOMPARE(job.NbTests(), 1);
        QCOMPARE(job.GetTest(1)->NumEssai, QString("A"));
        QCOMPARE(job.TestCourant, job.GetTest(1));
        QVERIFY(job.Modifie);
    }

    // Dumps that hold no complete section import nothing and say nothing.
    void nothingToImport_data()
    {
        QTest::addColumn<QString>("dump");
        QTest::newRow("empty") << QString();
        QTest::newRow("no separator") << QString("reference: A\nfin des donnees\n");
        QTest::newRow("one section without end") << Sep + section("A", {"10"});
        // Without its asterisk line, "fin des donnees" ends nothing, so the one section has no
        // end.
        QTest::newRow("end marker lost") << Sep + section("A", {"10"}) + "fin des donnees\n";
    }
    void nothingToImport()
    {
        QFETCH(QString, dump);
        Settings s = calibrated();
        // The import still succeeds, so a dump with no complete section ends before the
        // calibration check that calibration shows failing.
        s.EtalonOrboPoidsMouton = QStringLiteral("lourd");   // not even converted
        TRapportPenetro job(s);
        QCOMPARE(importError(job, linesOf(dump)), QString());
        QCOMPARE(job.NbTests(), 0);
        QVERIFY(!job.Modifie);
    }

    // Blow blocks mixing blows and rod changes (leading, doubled, trailing) give the measures
    // and rod count of the removal walk.
    void rodChangesAsRemovalWalk()
    {
        const Settings s = calibrated();
        // Fixed seeds give the same blow blocks on every run, so a failure can be repeated.
        for (unsigned seed = 1; seed <= 40; ++seed) {
            std::minstd_rand rng(seed);
            QStringList blows;
            // Between 0 and 29 lines, about a third of them rod changes and the rest blows from 0
            // to 89.
            const int n = int(rng() % 30);
            for (int i = 0; i < n; ++i)
                blows << (rng() % 3 == 0 ? QStringLiteral("changt de tige") : QString::number(rng() % 90));
            int rods = 0;
            const QStringList expected = removalWalk(blows, rods);
            TRapportPenetro job(s);
            // Each dump adds one test, even one with no blow or with only changes.
            QCOMPARE(job.ImportText(linesOf(Sep + section("A", blows) + End)), 1);
            const TTestPenetro* t = job.GetTest(1);
            QCOMPARE(t->Mesures.items(), expected);
            QCOMPARE(t->NbrTiges, QString::number(rods));
            QCOMPARE(t->NbrCoups, QString::number(expected.size()));
            QCOMPARE(t->HauteursChute.count(), int(expected.size()));
        }
    }

    // A long blow block imports in one pass: removing each of 100,000 rod changes from the
    // middle of the lines took minutes here. A blow every fourth change keeps the blows within
    // what a job file holds for a test.
    void manyRodChanges()
    {
        // Every fourth change is preceded by a blow: 25,000 blows in all, and the last line is a
        // change.
        const int changes = 100000;
        QStringList blows;
        for (int i = 0; i < changes; ++i) {
            if (i % 4 == 0)
                blows << QStringLiteral("12");
            blows << QStringLiteral("changt de tige");
        }
        const QStringList lines = linesOf(Sep + section("A", blows) + End);
        const Settings s = calibrated();
        TRapportPenetro job(s);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(job.ImportText(lines), 1);
        // Generous for a loaded machine and the sanitizers; the removing walk needs far more.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        const TTestPenetro* t = job.GetTest(1);
        QCOMPARE(t->NbrCoups, QString::number(changes / 4));
        QCOMPARE(t->NbrTiges, QString::number(changes));   // the last change adds no rod
        // The last blow, at i = 99,996, follows 99,996 changes, so it lies on rod 99,997.
        QCOMPARE(t->Mesures.items().last(), QString("12=%1").arg(changes - 3));
    }

    // A job file counts a test's blows on 16 bits: a section of more is refused at the import,
    // with the earlier sections kept as for any faulty section.
    void moreBlowsThanAFileHolds_data()
    {
        QTest::addColumn<int>("blows");
        QTest::addColumn<QString>("error");
        // 32,767 is the largest signed 16-bit count; 32,768 is one over.
        QTest::newRow("32767 blows") << 32767 << QString();
        QTest::newRow("32768 blows") << 32768
                                     << QStringLiteral("L'essai B compte 32768 coups ; un rapport ne peut pas en contenir "
                                                       "plus de 32767 par essai.\r\n(section n° 2 des données)");
    }
    void moreBlowsThanAFileHolds()
    {
        QFETCH(int, blows);
        QFETCH(QString, error);
        const Settings s = calibrated();
        TRapportPenetro job(s);
        // Section B holds the given number of blows, each "7".
        const QString dump = Sep + section("A", {"10"}) + Sep + section("B", QStringList(blows, QStringLiteral("7"))) + End;
        QCOMPARE(importError(job, linesOf(dump)), error);
        QCOMPARE(job.NbTests(), error.isEmpty() ? 2 : 1);
        // On refusal only A remains, with its single drop height; on success B has one per blow.
        QCOMPARE(job.GetTest(job.NbTests())->HauteursChute.count(), error.isEmpty() ? blows : 1);
        if (error.isEmpty()) {
            QCOMPARE(job.GetTest(2)->Mesures.count(), blows);
            QCOMPARE(job.GetTest(2)->NbrCoups, QString::number(blows));
        }
    }

    // A job file counts its tests on 16 bits: a dump that would take the job past 32,767 tests
    // is refused whole before a test is added, so the job can still be saved; one that fills it
    // to the last place goes in.
    void moreTestsThanAFileHolds()
    {
        const Settings s = calibrated();
        TRapportPenetro job(s);
        // n sections named 1 to n, two blows each, closed by one end marker.
        auto dumpOf = [](int tests) {
            QString dump;
            for (int i = 0; i < tests; ++i)
                dump += Sep + section(QString::number(i + 1), {"10", "12"});
            return linesOf(dump + End);
        };
        // The count of sections is checked before any test is added, so none of the 40,000 goes
        // in.
        QCOMPARE(importError(job, dumpOf(40000)),
                 QStringLiteral("Importation impossible : avec les 40000 essais des données, le rapport compterait "
                                "40000 essais.\r\nUn rapport ne peut pas contenir plus de 32767 essais."));
        QCOMPARE(job.NbTests(), 0);
        QVERIFY(!job.Modifie);

        while (job.NbTests() < 32760)
            job.AddTest();
        // 32,760 + 8 = 32,768, one over the limit, so the whole dump is refused.
        QCOMPARE(importError(job, dumpOf(8)),
                 QStringLiteral("Importation impossible : avec les 8 essais des données, le rapport compterait "
                                "32768 essais.\r\nUn rapport ne peut pas contenir plus de 32767 essais."));
        QCOMPARE(job.NbTests(), 32760);
        QVERIFY(!job.Modifie);
        // 32,760 + 7 = 32,767 fills the job to the last place.
        QCOMPARE(job.ImportText(dumpOf(7)), 7);
        QCOMPARE(job.NbTests(), 32767);
        // With one section the message uses the singular form.
        QCOMPARE(importError(job, dumpOf(1)),
                 QStringLiteral("Importation impossible : avec l'essai des données, le rapport compterait "
                                "32768 essais.\r\nUn rapport ne peut pas contenir plus de 32767 essais."));
        QCOMPARE(job.NbTests(), 32767);
    }

    // A last section that no end marker follows is dropped while the earlier ones are imported.
    void lastSectionWithoutEndDropped()
    {
        const Settings s = calibrated();
        TRapportPenetro job(s);
        QCOMPARE(job.ImportText(linesOf(Sep + section("A", {"10"}) + Sep + section("B", {"11"}))), 1);
        QCOMPARE(job.GetTest(1)->NumEssai, QString("A"));
    }

    // Two dumps captured back to back: the first one's end marker lies inside a middle section.
    void backToBackDumps()
    {
        const Settings s = calibrated();
        TRapportPenetro job(s);
        const QString one = Sep + section("A", {"10"}) + End;
        // The last end marker closes the data, so the first dump's asterisk line is read as a blow
        // of section 1.
        QCOMPARE(importError(job, linesOf(one + one)),
                 QString("'**************' n'est pas une valeur entière correcte\r\n(section n° 1 des données)"));
        QCOMPARE(job.NbTests(), 0);
    }

    void lineEnds_data()
    {
        QTest::addColumn<QString>("lineEnd");
        QTest::newRow("CR LF") << "\r\n";
        QTest::newRow("LF") << "\n";
        QTest::newRow("CR") << "\r";
    }
    void lineEnds()
    {
        QFETCH(QString, lineEnd);
        const Settings s = calibrated();
        TRapportPenetro job(s);
        // The "head" line before the separator is skipped whatever the line end.
        const QString dump = "head\n" + Sep + section("A", {"10", "changt de tige", "20"}) + End;
        QCOMPARE(job.ImportText(linesOf(dump, lineEnd)), 1);
        QCOMPARE(job.GetTest(1)->Mesures.items(), QStringList({"10=1", "20=2"}));
        QCOMPARE(job.GetTest(1)->NumEssai, QString("A"));
    }

    // Windows-1252 bytes of the box become the characters they stand for.
    void dumpBytesAre1252()
    {
        // Byte 0x80 is where Windows-1252 differs from Latin-1: it gives the euro sign; a lone CR
        // also cuts a line, and the empty line between two LF stays.
        const QStringList lines = databox::SplitDumpLines(QByteArray("reference: Ess\xE9 \x80\r\nb\rc\n\nd"));
        QCOMPARE(lines, QStringList({QString::fromUtf8("reference: Essé €"), "b", "c", "", "d"}));
    }

    // The calibration is converted once, before any section; when it fails nothing is imported.
    void calibration_data()
    {
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("mass");
        QTest::addColumn<QString>("height");
        QTest::addColumn<double>("expectDate");
        QTest::addColumn<float>("expectMass");
        QTest::addColumn<QString>("error");
        const double d = plat::qDateToOle(QDate(2024, 3, 15));
        QTest::newRow("user formats") << true << "15/03/2024" << "63.5" << "760" << d << 63.5f << "";
        // A decimal comma is accepted as well as a point.
        QTest::newRow("comma mass") << true << "15/03/2024" << "63,5" << "760" << d << 63.5f << "";
        // An ISO date is accepted besides day/month/year.
        QTest::newRow("iso date") << true << "2024-03-15" << "64" << "760" << d << 64.0f << "";
        // Without a valid calibration the date is not read and comes out 0, yet the mass is still
        // converted.
        QTest::newRow("not valid: no date") << false << "jamais" << "64" << "750" << 0.0 << 64.0f << "";
        QTest::newRow("bad date") << true << "15 mars" << "64" << "750" << 0.0 << 0.0f
                                  << "'15 mars' n'est pas une date correcte";
        QTest::newRow("bad mass") << true << "15/03/2024" << "64 kg" << "750" << 0.0 << 0.0f
                                  << "'64 kg' n'est pas une valeur en virgule flottante correcte";
        // Grouped thousands are refused.
        QTest::newRow("grouped mass") << true << "15/03/2024" << "64.000,5" << "750" << 0.0 << 0.0f
                                      << "'64.000,5' n'est pas une valeur en virgule flottante correcte";
        // The height must be a whole number.
        QTest::newRow("bad height") << true << "15/03/2024" << "64" << "750.5" << 0.0 << 0.0f
                                    << "'750.5' n'est pas une valeur entière correcte";
    }
    void calibration()
    {
        QFETCH(bool, valid);
        QFETCH(QString, date);
        QFETCH(QString, mass);
        QFETCH(QString, height);
        QFETCH(double, expectDate);
        QFETCH(float, expectMass);
        QFETCH(QString, error);
        Settings s = calibrated();
        s.EtalonOrboValide = valid;
        s.EtalonOrboDate = date;
        s.EtalonOrboPoidsMouton = mass;
        s.EtalonOrboHauteurChute = height;
        TRapportPenetro job(s);
        // Two sections, so every test must get the same converted values.
        const QString dump = Sep + section("A", {"10"}) + Sep + section("B", {"10"}) + End;
        QCOMPARE(importError(job, linesOf(dump)), error);
        if (!error.isEmpty()) {
            // Both sections are well formed, yet none goes in: the calibration is converted before
            // any section.
            QCOMPARE(job.NbTests(), 0);
            QVERIFY(!job.Modifie);
            return;
        }
        QCOMPARE(job.NbTests(), 2);
        for (int i = 1; i <= 2; ++i) {
            QCOMPARE(job.GetTest(i)->EtalonDate, expectDate);
            QCOMPARE(job.GetTest(i)->EtalonMasse, expectMass);
            QCOMPARE(job.GetTest(i)->EtalonHauteur, height.toInt());
            QCOMPARE(job.GetTest(i)->EtalonReference, QString("BX-0042"));
        }
    }
};

QTEST_GUILESS_MAIN(TstDataBoxImport)
#include "tst_databox_import.moc"
