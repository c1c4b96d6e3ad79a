// The main window's data-box and test list commands: the dialogs answered as a user would, then
// the job, the tree and the docked view they leave.
#include "AppFixture.h"
#include "app/TestListDialogs.h"
#include "devices/ui/DataBoxCaptureDialog.h"
#include "support/ModalDriver.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "support/sim/PtyDevice.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace {

// Two records, each a header block followed by one penetration value per line, and a closing line.
// The reading commands are expected to turn them into tests numbered by their references, B-1 and
// B-2, in that order.
const QByteArray Dump = "**************\r\n* No Sondage *\r\n"
                        "reference: B-1\r\npoids: 64\r\nhaut de chute: 750\r\npreforage: 0\r\n"
                        "prof maxi: 1000\r\ncoup mini: 2\r\ncoup maxi: 40\r\n"
                        "**************\r\nenfonct par coup\r\n10\r\n20\r\n"
                        "**************\r\n* No Sondage *\r\n"
                        "reference: B-2\r\npoids: 64\r\nhaut de chute: 750\r\npreforage: 0\r\n"
                        "prof maxi: 1000\r\ncoup mini: 2\r\ncoup maxi: 40\r\n"
                        "**************\r\nenfonct par coup\r\n30\r\n"
                        "**************\r\nfin des donnees\r\n";

// The main window with recording views, first show done, and its job filled with n tests.
struct Main {
    // env is declared first so the environment exists before the window is built from it, and
    // outlives it on destruction.
    apptest::AppEnv env;
    apptest::Window win;
    TMainWindow& main = *win.w;
    void fill(int n)
    {
        // Tests get the numbers E1 to En in order on the shared job.
        for (int k = 1; k <= n; ++k) RapportPenetro->AddTest()->NumEssai = QStringLiteral("E%1").arg(k);
        // Modifie is cleared after filling, so a later true can come only from the command under
        // test.
        RapportPenetro->Modifie = false;
        main.Tree().FillTestTree();
    }
    void showTest(int k)
    {
        // As a click does: the tree reports the selection a moment later.
        main.Tree().SelectTest(k);
        // QTRY polls until the delayed selection reaches the job. The 80 ms wait then lets
        // trailing hooks finish before the log is cleared, so later log checks see only the
        // command's hooks.
        QTRY_COMPARE(RapportPenetro->IndexCourant, k);
        QTest::qWait(80);
        apptest::hookLog().clear();
    }
    QStringList tree() const
    {
        QStringList out;
        // Only top-level items are read, and only their first column, the caption shown as "N°
        // <number>".
        for (int i = 0; i < main.TreeRapports->topLevelItemCount(); ++i)
            out.append(main.TreeRapports->topLevelItem(i)->text(0));
        return out;
    }
};

// Runs step while the command's modal dialog is up until it returns true; a dialog left open
// after 20 s is closed so the suite never hangs.
class Driver : public testsupport::ModalDriver {
public:
    // 20000 ms is the 20 s after which the modal dialog is closed.
    explicit Driver(std::function<bool()> step) : ModalDriver(20000)
    {
        // Once step has returned true, the short-circuit keeps it from running again while the
        // dialog may still be shown.
        whileShown = [this, step = std::move(step)](QWidget*) { m_done = m_done || step(); };
    }
    bool done() const { return m_done; }

private:
    bool m_done = false;
};

} // namespace

class TstMainTestLists : public QObject {
    Q_OBJECT
private slots:
    void deleteCommand_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("left");
        // Rows are 0-based list rows, so 1 and 3 select E2 and E4. With 5 tests, E1, E3 and E5 are
        // left.
        QTest::newRow("2 and 4 of 5") << QList<int>{1, 3} << QStringList{"E1", "E3", "E5"};
        QTest::newRow("every test") << QList<int>{0, 1, 2, 3, 4} << QStringList{};
    }
    void deleteCommand()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, left);
        plat::ScriptedDialogs dialogs;
        // A Yes is queued for the confirmation box the deletion asks.
        dialogs.answer(plat::mrYes);
        Main m;
        m.fill(5);
        // Test 2 is shown first, so the command must leave a test view; the hook order checked
        // below depends on this.
        m.showTest(2);
        QCOMPARE(m.main.FormDisplay->currentWidget(), m.win.view);
        Driver driver([&] {
            auto* dlg = m.main.findChild<TSupprimeEssaiDlg*>();
            if (!dlg || !dlg->isVisible()) return false;
            // The step returns false until the dialog is visible, so the driver keeps polling
            // rather than acting on a dialog not yet shown.
            for (int r : rows) dlg->ListeEssais->item(r)->setSelected(true);
            dlg->OKBtn->click();
            return true;
        });
        m.main.Tree().MenuSupprimerEssaiClick();
        QVERIFY(driver.done());
        // For the "every test" row, left is empty: the job and the tree must both end with
        // nothing.
        QCOMPARE(apptest::testNumbers(*RapportPenetro), left);
        QStringList nodes;
        for (const QString& n : left) nodes.append("N° " + n);
        QCOMPARE(m.tree(), nodes);
        QVERIFY(m.main.Tree().CoverPageShown());
        // The shown test view first, then the cover page, before anything is deleted.
        QCOMPARE(apptest::hookLog().mid(0, 2), QStringList({"view.ShowCurrent", "view.BeforeLeaveTest"}));
        QVERIFY(apptest::hookLog().contains("cover.ShowCurrent"));
        QVERIFY(RapportPenetro->Modifie);
        // After a deletion there is no current test, matching the cover page being shown.
        QCOMPARE(RapportPenetro->TestCourant, nullptr);
    }

    void deleteCancelled()
    {
        // No answer is queued: a cancelled deletion must not depend on a confirmation.
        plat::ScriptedDialogs dialogs;
        Main m;
        m.fill(3);
        Driver driver([&] {
            auto* dlg = m.main.findChild<TSupprimeEssaiDlg*>();
            if (!dlg || !dlg->isVisible()) return false;
            dlg->ListeEssais->item(0)->setSelected(true);
            dlg->CancelBtn->click();
            return true;
        });
        m.main.Tree().MenuSupprimerEssaiClick();
        QVERIFY(driver.done());
        QCOMPARE(apptest::testNumbers(*RapportPenetro), QStringList({"E1", "E2", "E3"}));
        // Cancel with an item selected leaves both the tests and the modified flag as they were.
        QVERIFY(!RapportPenetro->Modifie);
    }

    // Test 3, current, moved up twice; OK or the close box: it is first, still current, its node
    // selected and shown.
    void reorderCommand_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("OK") << false;
        QTest::newRow("close box") << true;
    }
    void reorderCommand()
    {
        QFETCH(bool, closeBox);
        Main m;
        m.fill(4);
        m.showTest(3);
        TTestPenetro* third = RapportPenetro->TestCourant;
        QCOMPARE(third->NumEssai, QString("E3"));
        Driver driver([&] {
            auto* dlg = m.main.findChild<TOrdonneEssaisDlg*>();
            if (!dlg || !dlg->isVisible()) return false;
            // Row 2 is E3. Two moves up give E3, E1, E2, E4, so E3 ends at 1-based index 1.
            dlg->ListeEssais->setCurrentRow(2);
            dlg->TestUP->click();
            dlg->TestUP->click();
            // The close box must keep the new order just as OK does.
            if (closeBox) dlg->close();
            else dlg->OkBtn->click();
            return true;
        });
        m.main.Tree().MenuOrdonnerEssaisClick();
        QVERIFY(driver.done());
        QCOMPARE(apptest::testNumbers(*RapportPenetro), QStringList({"E3", "E1", "E2", "E4"}));
        QCOMPARE(m.tree(), QStringList({"N° E3", "N° E1", "N° E2", "N° E4"}));
        QCOMPARE(RapportPenetro->TestCourant, third);
        QCOMPARE(RapportPenetro->IndexCourant, 1);
        QCOMPARE(m.main.Tree().SelectedTest(), 1);
        QCOMPARE(m.main.FormDisplay->currentWidget(), m.win.view);
        QCOMPARE(apptest::hookLog().last(), QString("view.ShowCurrent"));
        QVERIFY(RapportPenetro->Modifie);
    }

    // After a deletion there is no current test: the reorder shows the cover page.
    void reorderWithoutCurrentTest()
    {
        Main m;
        m.fill(3);
        // Deleting E3 leaves E1 and E2 with no current test. The tree is rebuilt by hand because
        // DeleteTest alone does not touch it here.
        RapportPenetro->DeleteTest(3);
        m.main.Tree().FillTestTree();
        Driver driver([&] {
            auto* dlg = m.main.findChild<TOrdonneEssaisDlg*>();
            if (!dlg || !dlg->isVisible()) return false;
            // Moving row 0 down swaps E1 and E2.
            dlg->ListeEssais->setCurrentRow(0);
            dlg->TestDOWN->click();
            dlg->OkBtn->click();
            return true;
        });
        m.main.Tree().MenuOrdonnerEssaisClick();
        QVERIFY(driver.done());
        QCOMPARE(apptest::testNumbers(*RapportPenetro), QStringList({"E2", "E1"}));
        QCOMPARE(m.main.Tree().SelectedTest(), 0);
        QVERIFY(m.main.Tree().CoverPageShown());
    }

    void duplicateCommand()
    {
        plat::ScriptedDialogs dialogs;
        Main m;
        m.fill(2);
        // GetTest is 1-based here: the operator is set on E1, and the copy is expected on E2.
        RapportPenetro->GetTest(1)->Operateur = "Anne";
        Driver driver([&] {
            auto* form = m.main.findChild<TDupliqueDonneesForm*>();
            if (!form || !form->isVisible()) return false;
            // The second data row is checked before the buttons are pressed. BtnAnnuler then
            // closes the form after OK has applied the copy.
            form->LMDCLBDonnees->item(1)->setCheckState(Qt::Checked);
            form->LMDButton1->click();
            form->BtnOK->click();
            form->BtnAnnuler->click();
            return true;
        });
        m.main.Tree().MenuDupliquerDonneesClick();
        QVERIFY(driver.done());
        QCOMPARE(RapportPenetro->GetTest(2)->Operateur, QString("Anne"));
        // Exactly one box is shown during the command.
        QCOMPARE(dialogs.shown().size(), size_t(1));
        QVERIFY(RapportPenetro->Modifie);
    }

    // "Insérer d'un fichier...": the tests join the tree, the cover page is shown.
    void insertFromFileCommand()
    {
        QTemporaryDir dir;
        testsupport::writeBytes(dir.filePath("boitier.src"), Dump);
        plat::ScriptedDialogs dialogs;
        // The file dialog is answered with the dump's path, so the command reads it with no user
        // step.
        dialogs.answerFile(dir.filePath("boitier.src"));
        Main m;
        m.fill(1);
        // Test 1 is shown first, so finding the cover page afterwards proves the command switched
        // to it.
        m.showTest(1);
        m.main.MenuAjouterEssaiFichClick();
        // The inserted tests are appended after the existing E1, in the dump's order.
        QCOMPARE(apptest::testNumbers(*RapportPenetro), QStringList({"E1", "B-1", "B-2"}));
        QCOMPARE(m.tree(), QStringList({"N° E1", "N° B-1", "N° B-2"}));
        QVERIFY(m.main.Tree().CoverPageShown());
        // SelectedTest 0 means no test node is selected, the state that goes with the cover page.
        QCOMPARE(m.main.Tree().SelectedTest(), 0);
        QVERIFY(RapportPenetro->Modifie);
        // Three tests now, so the list commands, delete among them, become enabled.
        QVERIFY(m.main.MenuSupprimerEssai->isEnabled());
    }

    // "Lecture Orbo...": a live capture through the [Ports] mapping, the main window's own
    // link left out.
    void captureCommand()
    {
        sim::DataBox box, gps;
        QVERIFY(box.start() && gps.start());
        plat::ScriptedDialogs dialogs;
        Main m;
        // The GPS device is mapped to port 1 and the data box to port 7. The window then opens its
        // own GPS link on the GPS device, so only port 7 is free for the capture.
        const QMap<int, QString> ports = testsupport::allCapturePorts(m.env.dir, {{1, gps.path()}, {7, box.path()}});
        testsupport::writeBytes(CheminConfigIni, testsupport::portsSection(ports));
        m.main.Links().VaCommGPS.setDevicePath(gps.path());
        QVERIFY(m.main.Links().VaCommGPS.open());
        bool sent = false;
        QList<int> opened;
        Driver driver([&] {
            TTranfertOrboDlg* dataBox = m.main.DeviceForms.dataBox;
            if (!dataBox || !dataBox->isVisible()) return false;
            // The ports are recorded and the dump sent only on the first pass with the dialog
            // visible. Later passes just wait for OK.
            if (!sent) {
                opened = dataBox->OpenedPorts();
                box.dump(Dump, 5);
                sent = true;
            }
            // OK becomes enabled only once the data has been read, so the step keeps polling until
            // then.
            if (!dataBox->LMDBtnOK->isEnabled()) return false;
            dataBox->LMDBtnOK->click();
            return true;
        });
        m.main.MenuAcquisitionOrboClick();
        QVERIFY(driver.done());
        // Only port 7 is opened: port 1, held by the window's GPS link, is left out.
        QCOMPARE(opened, QList<int>{7});
        QVERIFY(dialogs.shown().empty());
        QCOMPARE(apptest::testNumbers(*RapportPenetro), QStringList({"B-1", "B-2"}));
        QCOMPARE(m.tree(), QStringList({"N° B-1", "N° B-2"}));
        QVERIFY(m.main.Tree().CoverPageShown());
        QVERIFY(RapportPenetro->Modifie);
    }
};

QTEST_MAIN(TstMainTestLists)
#include "tst_main_test_lists.moc"
