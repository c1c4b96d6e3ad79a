// The main window with its own docked test view: a test node shows the test, and the view's
// edits reach the tree and the save.
#include "AppFixture.h"

#include "view/AfficheEssai.h"
#include "support/ScriptedDialogs.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

using namespace apptest;

class TestDockedTestView : public QObject {
    Q_OBJECT
private slots:
    // Runs on a bare TMainWindow rather than the fixture's Window, so the tree's own docked test
    // view is the one on display; the empty OpenLinksOverride keeps FormShow from opening any
    // device link.
    void testNodeShowsTestView()
    {
        AppEnv env;
        const QString job = env.path("reports/CHANTIER.KLD");
        writeJob(job, 2, {{0, 0}, {1, 0}});
        TMainWindow w(QStringList{});
        w.OpenLinksOverride = [] {};
        w.FormShow();
        auto* testView = qobject_cast<TAfficheEssaiForm*>(w.Tree().AfficheEssaiForm());
        QVERIFY(testView);
        QVERIFY(w.FileCommands().OpenReport(job));
        w.Tree().SelectTest(2);
        // QTRY_COMPARE waits for the display stack to switch to the test view, because the switch
        // and the fill of the edits may only happen once the event loop runs.
        QTRY_COMPARE(w.FormDisplay->currentWidget(), static_cast<QWidget*>(testView));
        QTRY_COMPARE(testView->edtNumEssai->text(), QString("2"));
        // Showing a test only fills the view's edits; it must leave the job unmodified.
        QVERIFY(!RapportPenetro->Modifie);
        // Typing a number renames the node at once.
        QLineEdit* num = testView->edtNumEssai;
        num->setFocus();
        num->selectAll();
        // The typed "2b" replaces the selected number; the expected "2B" in the job and "N° 2B" on
        // the second top-level node show that the number is upper-cased and the tree is updated on
        // each keystroke.
        QTest::keyClicks(num, "2b");
        QCOMPARE(RapportPenetro->GetTest(2)->NumEssai, QString("2B"));
        QCOMPARE(w.TreeRapports->topLevelItem(1)->text(0), QString("N° 2B"));
        QVERIFY(RapportPenetro->Modifie);
        w.Tree().SelectTest(1);
        QTRY_COMPARE(testView->edtNumEssai->text(), QString("1"));
    }

    void focusedEditTakenBeforeTheSaveQuestion()
    {
        // A pre-hole depth typed without leaving the edit, then New: the question is asked and
        // "Oui" saves the typed value.
        AppEnv env;
        const QString job = env.path("reports/CHANTIER.KLD");
        writeJob(job, 1, {{0, 0}});
        TMainWindow w(QStringList{});
        w.OpenLinksOverride = [] {};
        w.FormShow();
        QVERIFY(w.FileCommands().OpenReport(job));
        w.Tree().SelectTest(1);
        auto* testView = qobject_cast<TAfficheEssaiForm*>(w.Tree().AfficheEssaiForm());
        QVERIFY(testView);
        QTRY_COMPARE(w.FormDisplay->currentWidget(), static_cast<QWidget*>(testView));
        // The window is shown and made active so the edit can really hold the focus; without an
        // active window, hasFocus would stay false and the edit would not be pending.
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit* preHole = testView->edtProfPreTrou;
        preHole->setFocus();
        QTRY_VERIFY(preHole->hasFocus());
        preHole->selectAll();
        QTest::keyClicks(preHole, "0.350");
        // The typed depth is still held in the focused edit, so the job is not yet marked
        // modified; the New command must take the edit first for the save question to appear.
        QVERIFY(!RapportPenetro->Modifie);
        plat::ScriptedDialogs dialogs;
        dialogs.answer(plat::mrYes);
        w.FileCommands().NouveauItemClick();
        QVERIFY(!dialogs.shown().empty());
        QCOMPARE(dialogs.shown().front().text, QString("Le rapport a été modifié.\nVoulez-vous le sauvegarder ?"));
        QVERIFY(w.FileCommands().OpenReport(job));
        // Reopening the file proves that "Oui" wrote the typed "0.350" to disk, where it is held
        // as "350".
        QCOMPARE(RapportPenetro->GetTest(1)->ProfPreTrou, QString("350"));
    }
};

QTEST_MAIN(TestDockedTestView)
#include "tst_docked_testview.moc"
