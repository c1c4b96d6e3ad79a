// The delete, reorder and duplicate dialogs of the test list: their checks, their boxes and the
// job they leave.
#include "AppFixture.h"
#include "app/TestListDialogs.h"
#include "model/RapportPenetro.h"
#include "support/FakeMainWindowLink.h"
#include "support/KldJson.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// A job of n tests "E1".."En"; test k at k m from manhole "Rk".
void fillJob(TRapportPenetro& job, int n)
{
    for (int k = 1; k <= n; ++k) {
        TTestPenetro* t = job.AddTest();
        t->NumEssai = QStringLiteral("E%1").arg(k);
        t->Distance = QStringLiteral("%1,5").arg(k);
        t->RegardAmont = QStringLiteral("R%1").arg(k);
        t->Operateur = QStringLiteral("op%1").arg(k);
        t->Adresse = QStringLiteral("rue %1").arg(k);
        t->Zones.items() = QStringList(k, QStringLiteral("obj;0,5;mat;A1;key"));
        t->LimiteRemblai = k + 1;
    }
    job.Modifie = false;
}

QStringList listTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out.append(list->item(i)->text());
    return out;
}

void click(QListWidget* list, int row)
{
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class TstTestLists : public QObject {
    Q_OBJECT
private slots:
    void lines()
    {
        Settings s;
        TRapportPenetro job(s);
        fillJob(job, 2);
        TSupprimeEssaiDlg dlg(job);
        dlg.show();
        // Each line is built as "N° <number>  (à <distance> m de <upstream manhole>)", with two
        // spaces after the number; test 1 from `fillJob` gives "N° E1  (à 1,5 m de R1)".
        QCOMPARE(listTexts(dlg.ListeEssais), QStringList({"N° E1  (à 1,5 m de R1)", "N° E2  (à 2,5 m de R2)"}));
    }

    // Selection, answer to the confirmation -> what is left of the job.
    void deleteTests_data()
    {
        // `rows` are 0-based list rows to select, `answer` is the scripted reply to the box, `box`
        // is its expected text, and `left` holds the test numbers the job must still hold.
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("left");
        const QString confirm = "Etes-vous certain de vouloir supprimer les pénétrogrammes sélectionnés ?";
        // Rows 1 and 3 are the second and fourth tests, so E2 and E4 go and E1, E3 and E5 stay.
        QTest::newRow("2 and 4 of 5") << QList<int>{1, 3} << int(plat::mrYes) << confirm
                                      << QStringList{"E1", "E3", "E5"};
        QTest::newRow("every test") << QList<int>{0, 1, 2, 3, 4} << int(plat::mrYes) << confirm << QStringList{};
        QTest::newRow("answer no") << QList<int>{1} << int(plat::mrNo) << confirm
                                   << QStringList{"E1", "E2", "E3", "E4", "E5"};
        // With no row selected, an information box is shown instead of the question, and the job
        // keeps all five tests.
        QTest::newRow("nothing selected") << QList<int>{} << int(plat::mrOk)
                                          << "Il n'y a aucun pénétrogramme sélectionné..."
                                          << QStringList{"E1", "E2", "E3", "E4", "E5"};
    }
    void deleteTests()
    {
        QFETCH(QList<int>, rows);
        QFETCH(int, answer);
        QFETCH(QString, box);
        QFETCH(QStringList, left);
        Settings s;
        TRapportPenetro job(s);
        fillJob(job, 5);
        // Created before the dialog, so that the box raised by OK is recorded in `shown()` and
        // answered with the scripted `answer` rather than waiting for a user.
        plat::ScriptedDialogs dialogs;
        dialogs.answer(answer);
        TSupprimeEssaiDlg dlg(job);
        dlg.show();
        for (int r : rows) dlg.ListeEssais->item(r)->setSelected(true);
        // Whatever the selection and answer, OK must raise exactly one box.
        dlg.OKBtn->click();
        QCOMPARE(dialogs.shown().size(), size_t(1));
        QCOMPARE(dialogs.shown()[0].text, box);
        QCOMPARE(dialogs.shown()[0].type, rows.isEmpty() ? plat::MsgType::Information : plat::MsgType::Confirmation);
        const bool confirmed = !rows.isEmpty() && answer == plat::mrYes;
        // The dialog only closes on a confirmed deletion; an empty selection or a "no" leaves it
        // open for another try.
        QCOMPARE(dlg.isVisible(), !confirmed);
        if (confirmed) {
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            // Accepting the dialog removes nothing by itself; the tests are only removed by
            // `DeleteSelected`, which the caller runs once the dialog has been accepted.
            dlg.DeleteSelected();
            QVERIFY(job.Modifie);
            // After a deletion there is no current test, so the pointer cannot point at a removed
            // test.
            QCOMPARE(job.TestCourant, nullptr);
        }
        // In the unconfirmed cases this checks that the job was left exactly as `fillJob` built
        // it.
        QCOMPARE(apptest::testNumbers(job), left);
    }

    // Moves on the list change the job at once; the current test stays the same test.
    void reorder()
    {
        Settings s;
        TRapportPenetro job(s);
        fillJob(job, 4);
        // The pointer is kept so the test can check that the same object stays current while its
        // position changes.
        TTestPenetro* third = job.SetCurrentTest(3);
        TOrdonneEssaisDlg dlg(job);
        dlg.show();

        // These three clicks are all no-ops: nothing is selected, the top row cannot go up, and
        // the bottom row cannot go down, so `Moves` stays 0.
        dlg.TestUP->click();   // nothing selected
        dlg.ListeEssais->setCurrentRow(0);
        dlg.TestUP->click();
        dlg.ListeEssais->setCurrentRow(3);
        dlg.TestDOWN->click();
        QCOMPARE(apptest::testNumbers(job), QStringList({"E1", "E2", "E3", "E4"}));
        QCOMPARE(dlg.Moves(), 0);

        // Row 2 holds E3; two moves up bring it to row 0, giving E3, E1, E2, E4.
        dlg.ListeEssais->setCurrentRow(2);
        dlg.TestUP->click();
        dlg.TestUP->click();
        QCOMPARE(apptest::testNumbers(job), QStringList({"E3", "E1", "E2", "E4"}));
        // The selection follows the moved line, so further clicks keep moving the same test.
        QCOMPARE(dlg.ListeEssais->currentRow(), 0);
        QCOMPARE(dlg.ListeEssais->item(0)->text(), TestListLine(*third));
        QCOMPARE(job.TestCourant, third);
        // `IndexCourant` follows the current test and counts from 1, so E3 at row 0 gives 1.
        QCOMPARE(job.IndexCourant, 1);
        // One move down swaps E3 with E1, giving E1, E3, E2, E4 and an index of 2.
        dlg.TestDOWN->click();
        QCOMPARE(apptest::testNumbers(job), QStringList({"E1", "E3", "E2", "E4"}));
        QCOMPARE(job.IndexCourant, 2);
        QCOMPARE(listTexts(dlg.ListeEssais)[1], TestListLine(*third));

        dlg.OkBtn->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // The close box after moves ends like OK; without moves it is a cancel.
    void reorderClosed_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::newRow("after a move") << true;
        QTest::newRow("without move") << false;
    }
    void reorderClosed()
    {
        QFETCH(bool, moved);
        Settings s;
        TRapportPenetro job(s);
        fillJob(job, 3);
        TOrdonneEssaisDlg dlg(job);
        dlg.show();
        if (moved) {
            dlg.ListeEssais->setCurrentRow(1);
            dlg.TestDOWN->click();
        }
        // Closing with the window box counts as accepting once at least one move was made, because
        // the job has already changed.
        dlg.close();
        QCOMPARE(dlg.result(), int(moved ? QDialog::Accepted : QDialog::Rejected));
        // Shown again, the count starts over.
        dlg.show();
        QCOMPARE(dlg.Moves(), 0);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // The fifteen lines, each with the source's value where it has one.
    void dataLines_data()
    {
        QTest::addColumn<int>("position");
        // `line8` is the expected eighth line, which depends on the test's position value 0, 1 or
        // 2.
        QTest::addColumn<QString>("line8");
        QTest::newRow("0") << 0 << "Position // cana. : à gauche";
        QTest::newRow("1") << 1 << "Position // cana. : au dessus";
        QTest::newRow("2") << 2 << "Position // cana. : à droite";
    }
    void dataLines()
    {
        QFETCH(int, position);
        QFETCH(QString, line8);
        Settings s;
        TRapportPenetro job(s);
        fillJob(job, 1);
        TTestPenetro* t = job.GetTest(1);
        // Half a day is added to the day's value, but the line shows only the day, written as
        // dd/MM/yyyy.
        t->DateEssai = plat::qDateToOle(QDate(2024, 5, 7)) + 0.5;
        t->TypeOuvrage = "AEP";
        t->OriginesClassif = "GTR";
        t->RegardAval = "R9";
        t->PositionTest = std::uint8_t(position);
        t->ProfPreTrou = "200";
        t->ProfVisee = "1,5";
        t->Accreditation = "oui";
        // The first ten lines show the source's value; the last five are labels only, since zones,
        // limit, accreditation, pipes and water level have no single value to print.
        QCOMPARE(TDupliqueDonneesForm::DataLines(*t),
                 QStringList({"Date de l'essai : 07/05/2024", "Opérateur : op1", "Type d'ouvrage : AEP",
                              "Origine classification : GTR", "Adresse : rue 1", "Regard amont : R1",
                              "Regard aval : R9", line8, "Profondeur du pré-trou : 200",
                              "Profondeur visée : 1,5", "Zones homogènes", "Limite remblai/enrobage",
                              "Accéditation", "Canalisations (présence/position)",
                              "Niveau d'eau (présence/position)"}));
    }

    // Each data item copies exactly its fields: a source differing from the target in every
    // stored field, one item copied, then the fields of the target that changed.
    void copyItems_data()
    {
        // `item` is the 1-based data item to copy; `fields` names the stored JSON fields that this
        // item alone may change.
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("fields");
        // Items 1 to 13 each map to exactly one field, in the order of `DataLines`.
        const QStringList one[] = {{"DateEssai"}, {"Operateur"}, {"TypeOuvrage"}, {"OriginesClassif"},
                                   {"Adresse"}, {"RegardAmont"}, {"RegardAval"}, {"PositionTest"},
                                   {"ProfPreTrou"}, {"ProfVisee"}, {"Zones"}, {"LimiteRemblai"},
                                   {"Accreditation"}};
        for (int i = 0; i < 13; ++i) QTest::addRow("%d", i + 1) << i + 1 << one[i];
        QStringList pipes;
        // Item 14 covers the four fields of each of the three pipes, giving twelve names such as
        // "LibeleCanalisation1".
        for (const char* n : {"1", "2", "3"})
            for (const char* f : {"LibeleCanalisation", "ProfCanalisation", "DiametreCanalisation", "PosXCanalisation"})
                pipes.append(QString::fromLatin1(f) + QString::fromLatin1(n));
        QTest::newRow("14") << 14 << pipes;
        QTest::newRow("15") << 15 << QStringList{"LibeleNiveauEau", "ProfNiveauEau", "PosXNiveauEau"};
    }
    void copyItems()
    {
        QFETCH(int, item);
        QFETCH(QStringList, fields);
        Settings s;
        TRapportPenetro job(s);
        // One default test is serialised so that the source can be derived from the full set of
        // stored fields, without naming them here.
        job.AddTest();
        QJsonObject json = kld::toJson(job);
        QJsonArray tests = json.value("tests").toArray();
        const QJsonObject target = tests[0].toObject();
        // Every value its own, so a field copied from its neighbour shows. The limit stays within
        // the target's zones and the position within its three values.
        QJsonObject source;
        // `n` counts keys in iteration order and makes the numeric offsets different from each
        // other.
        int n = 0;
        for (auto it = target.begin(); it != target.end(); ++it, ++n) {
            const QJsonValue v = it.value();
            // These two fields get only +1, while every other number gets +2+n; the key at n = 3,
            // for example, gets +5, so two numeric fields swapped by a copy cannot compare equal.
            const bool small = it.key() == "LimiteRemblai" || it.key() == "PositionTest";
            // The photo takes a fixed encoded value rather than its own value with the key
            // appended.
            if (it.key() == "Photo") source.insert(it.key(), "cA==");
            else if (v.isString()) source.insert(it.key(), v.toString() + "-" + it.key());
            else if (v.isBool()) source.insert(it.key(), !v.toBool());
            else if (v.isDouble()) source.insert(it.key(), v.toDouble() + (small ? 1 : 2 + n));
            else {
                // Arrays get one extra element built from their key, so each array differs from
                // the target's and from the other arrays.
                QJsonArray a = v.toArray();
                a.append(QString::fromLatin1(it.key().toLatin1().toBase64()));
                source.insert(it.key(), a);
            }
        }
        // The source becomes the job's second test by loading the edited JSON back through
        // `fromJson`.
        tests.append(source);
        json.insert("tests", tests);
        kld::fromJson(json, job);
        const QJsonObject before = kld::toJson(job).value("tests").toArray()[0].toObject();
        // This checks that the source loads and saves unchanged; otherwise a difference found
        // later could come from loading rather than from copying.
        QCOMPARE(kld::toJson(job).value("tests").toArray()[1].toObject(), source);

        // The arguments run source first, then target: test 2 is copied into test 1, and test 1 is
        // the one compared below.
        TDupliqueDonneesForm::CopyItems(*job.GetTest(2), *job.GetTest(1), {item});
        const QJsonObject after = kld::toJson(job).value("tests").toArray()[0].toObject();
        QStringList changed;
        for (auto it = after.begin(); it != after.end(); ++it) {
            // Only fields that differ from the snapshot taken before the copy count, and each of
            // them must hold the source's value.
            if (it.value() == before.value(it.key())) continue;
            changed.append(it.key());
            QCOMPARE(it.value(), source.value(it.key()));
        }
        fields.sort();   // the JSON object's keys come sorted
        QCOMPARE(changed, fields);
    }

    // Ticked items and targets -> the message and the job.
    void duplicate_data()
    {
        QTest::addColumn<QList<int>>("items");     // 1-based data items
        QTest::addColumn<QList<int>>("targets");   // 1-based tests
        QTest::addColumn<QString>("message");
        // Test 1 is the source chosen by default, so ticking it as a target adds nothing and only
        // tests 2 and 3 are counted.
        QTest::newRow("items 2 and 5 to 1, 2, 3") << QList<int>{2, 5} << QList<int>{1, 2, 3}
                                                  << "2 paramètre(s) ont été copié(s) dans 2 test(s).";
        QTest::newRow("items 2 and 5 to 2, 3") << QList<int>{2, 5} << QList<int>{2, 3}
                                               << "2 paramètre(s) ont été copié(s) dans 2 test(s).";
        // An empty item set, an empty target set, or a target set holding only the source all end
        // in the same "nothing copied" message.
        QTest::newRow("no item") << QList<int>{} << QList<int>{2, 3} << "Aucun paramètre n'a été dupliqué.";
        QTest::newRow("no target") << QList<int>{2} << QList<int>{} << "Aucun paramètre n'a été dupliqué.";
        QTest::newRow("only the source") << QList<int>{2} << QList<int>{1} << "Aucun paramètre n'a été dupliqué.";
    }
    void duplicate()
    {
        QFETCH(QList<int>, items);
        QFETCH(QList<int>, targets);
        QFETCH(QString, message);
        Settings s;
        TRapportPenetro job(s);
        fillJob(job, 4);
        plat::ScriptedDialogs dialogs;
        TDupliqueDonneesForm dlg(job);
        dlg.show();
        // The source chooser starts on the first test; the data list always has fifteen rows, and
        // the target list has one row per test, the source's row included.
        QCOMPARE(dlg.LMDCBChoixTest->currentIndex(), 0);
        QCOMPARE(dlg.LMDCLBDonnees->count(), 15);
        QCOMPARE(dlg.LMDCLBTestARemplir->count(), 4);
        // Real clicks are used here, so the lists' own click handling sets the checks, as it would
        // for a user.
        for (int i : items) click(dlg.LMDCLBDonnees, i - 1);
        for (int t : targets) click(dlg.LMDCLBTestARemplir, t - 1);
        dlg.BtnOK->click();

        QCOMPARE(dialogs.shown().size(), size_t(1));
        QCOMPARE(dialogs.shown()[0].text, message);
        QCOMPARE(dialogs.shown()[0].type, plat::MsgType::Information);
        // The dialog stays open after a copy, so the user can run another copy with the same
        // ticks.
        QVERIFY(dlg.isVisible());
        const bool copied = !message.startsWith("Aucun");
        // The job is marked as modified only when something was actually copied.
        QCOMPARE(job.Modifie, copied);
        // Item 2 copies `Operateur` and item 5 copies `Adresse`; the source itself must stay as it
        // was.
        QCOMPARE(job.GetTest(1)->Operateur, QString("op1"));
        for (int t = 2; t <= 4; ++t) {
            const bool target = copied && targets.contains(t);
            QCOMPARE(job.GetTest(t)->Operateur, target ? QString("op1") : QString("op%1").arg(t));
            QCOMPARE(job.GetTest(t)->Adresse, target ? QString("rue 1") : QString("rue %1").arg(t));
            QCOMPARE(job.GetTest(t)->RegardAmont, QString("R%1").arg(t));   // item 6 not ticked
        }
        // The ticks stay for another copy.
        for (int i : items) QCOMPARE(dlg.LMDCLBDonnees->item(i - 1)->checkState(), Qt::Checked);
        for (int t : targets) QCOMPARE(dlg.LMDCLBTestARemplir->item(t - 1)->checkState(), Qt::Checked);
    }

    // Zones from a test that has none: the targets' zones emptied and their limit brought down.
    void duplicateZonesClampsLimit()
    {
        Settings s;
        TRapportPenetro job(s);
        fillJob(job, 3);
        // Test 2 becomes a source with no zones; test 1 has limit 2 and test 3 has limit 4 before
        // the copy.
        job.GetTest(2)->Zones.clear();
        plat::ScriptedDialogs dialogs;
        TDupliqueDonneesForm dlg(job);
        dlg.show();
        // Picking test 2 as the source refills the data lines with its values.
        dlg.LMDCBChoixTest->setCurrentIndex(1);
        QCOMPARE(dlg.LMDCLBDonnees->item(1)->text(), QString("Opérateur : op2"));
        // The item constants count from 1, so one is taken off to get the list row.
        dlg.LMDCLBDonnees->item(TDupliqueDonneesForm::Zones - 1)->setCheckState(Qt::Checked);
        // After this click, the copy reaches both other tests, as the message below counts 2
        // tests.
        dlg.LMDButton1->click();
        dlg.BtnOK->click();
        QCOMPARE(dialogs.shown()[0].text, QString("1 paramètre(s) ont été copié(s) dans 2 test(s)."));
        for (int t : {1, 3}) {
            QCOMPARE(job.GetTest(t)->Zones.count(), 0);
            // A target left with no zones has its limit brought down to 1, both for test 1 (from
            // 2) and for test 3 (from 4).
            QCOMPARE(job.GetTest(t)->LimiteRemblai, 1);
        }
        // With the limit copied too, the target takes the source's pair as it is; the limit
        // alone is brought down to the target's zones.
        job.GetTest(1)->Zones.items() = QStringList(4, QStringLiteral("obj;0,5;mat;A1;key"));
        // Test 1 now has 4 zones and a limit of 5; only test 3 is ticked as a target after this.
        job.GetTest(1)->LimiteRemblai = 5;
        dlg.LMDButton2->click();
        dlg.LMDCBChoixTest->setCurrentIndex(0);
        dlg.LMDCLBDonnees->item(TDupliqueDonneesForm::Zones - 1)->setCheckState(Qt::Checked);
        dlg.LMDCLBDonnees->item(TDupliqueDonneesForm::LimiteRemblai - 1)->setCheckState(Qt::Checked);
        dlg.LMDCLBTestARemplir->item(2)->setCheckState(Qt::Checked);
        dlg.BtnOK->click();
        // With zones and limit copied together, the pair arrives unchanged: 4 zones and a limit of
        // 5.
        QCOMPARE(job.GetTest(3)->Zones.count(), 4);
        QCOMPARE(job.GetTest(3)->LimiteRemblai, 5);
        dlg.LMDCLBDonnees->item(TDupliqueDonneesForm::Zones - 1)->setCheckState(Qt::Unchecked);
        dlg.LMDCLBTestARemplir->item(2)->setCheckState(Qt::Unchecked);
        dlg.LMDCLBTestARemplir->item(1)->setCheckState(Qt::Checked);
        dlg.BtnOK->click();
        // With the limit ticked and zones not, test 2 keeps no zones, so the limit of 5 is brought
        // down to 1.
        QCOMPARE(job.GetTest(2)->Zones.count(), 0);
        QCOMPARE(job.GetTest(2)->LimiteRemblai, 1);
    }

    // Pipes and water level copy all their fields; the shown test view is refreshed.
    void duplicateGroupsRefreshView()
    {
        Settings s;
        TRapportPenetro job(s);
        fillJob(job, 2);
        // Only the third pipe and the water level are set, along with a date that has a fractional
        // part.
        TTestPenetro* src = job.GetTest(1);
        src->LibeleCanalisation3 = "Gaz";
        src->ProfCanalisation3 = "1,200";
        src->DiametreCanalisation3 = "160";
        src->PosXCanalisation3 = "3";
        src->ProfNiveauEau = "2,000";
        src->PosXNiveauEau = "5";
        src->DateEssai = 45000.25;
        // The target is made the current test, so copying into it must refresh the view that shows
        // it.
        job.SetCurrentTest(2);
        // The fake link counts how often the docked view of the current test is asked to redraw.
        testsupport::FakeMainWindowLink main;
        plat::ScriptedDialogs dialogs;
        TDupliqueDonneesForm dlg(job);
        dlg.show();
        for (int item : {int(TDupliqueDonneesForm::DateEssai), int(TDupliqueDonneesForm::Canalisations),
                         int(TDupliqueDonneesForm::NiveauEau)})
            dlg.LMDCLBDonnees->item(item - 1)->setCheckState(Qt::Checked);
        dlg.LMDButton1->click();
        dlg.BtnOK->click();
        const TTestPenetro* t = job.GetTest(2);
        // The whole date value is copied, fraction included, not only the day shown in the data
        // line.
        QCOMPARE(t->DateEssai, 45000.25);
        QCOMPARE(t->LibeleCanalisation3, QString("Gaz"));
        QCOMPARE(t->ProfCanalisation3, QString("1,200"));
        QCOMPARE(t->DiametreCanalisation3, QString("160"));
        QCOMPARE(t->PosXCanalisation3, QString("3"));
        QCOMPARE(t->ProfNiveauEau, QString("2,000"));
        QCOMPARE(t->PosXNiveauEau, QString("5"));
        QCOMPARE(t->Zones.count(), 2);   // not ticked
        // One copy leads to exactly one refresh of the shown test.
        QCOMPARE(main.dockedShowCurrentCalls, 1);
    }
};

// Runs every private slot, feeding each slot that has a `_data` partner once per table row.
QTEST_MAIN(TstTestLists)
#include "tst_test_lists.moc"
