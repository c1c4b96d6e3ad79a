// The main window: command line, node images, the enable rule, the tree and its selection
// hooks, the first show and the close sequence.
#include "AppFixture.h"

#include "report/PageDeGardeForm.h"
#include "view/AfficheEssai.h"
#include "support/ScriptedDialogs.h"
#include "support/sim/PtyDevice.h"

#include "model/IniFile.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QToolBar>
#include "model/AppInfo.h"
#include <QFile>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace apptest;

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<int>("param");
        // Debug mode needs the exact, case-sensitive word "Debug" as first argument. A second
        // argument that is not a number leaves the parameter at 20. The "not debug, 9" row shows
        // the number is read even without debug mode.
        QTest::newRow("none") << QStringList() << false << 20;
        QTest::newRow("lower case") << QStringList{"debug"} << false << 20;
        QTest::newRow("Debug") << QStringList{"Debug"} << true << 20;
        QTest::newRow("Debug 7") << QStringList{"Debug", "7"} << true << 7;
        QTest::newRow("Debug x") << QStringList{"Debug", "x"} << true << 20;
        QTest::newRow("not debug, 9") << QStringList{"Autre", "9"} << false << 9;
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, debug);
        QFETCH(int, param);
        AppEnv env;
        Window win(args);
        QCOMPARE(win.w->ModeDebug(), debug);
        QCOMPARE(win.w->ParamDebug(), param);
        // The device links receive the same mode and parameter as the window.
        QCOMPARE(win.w->Links().ModeDebug, debug);
        QCOMPARE(win.w->Links().ParamDebug, param);
        // The debug-only commands.
        QCOMPARE(win.w->MenuExtractImpuls->isVisible(), debug);
        QCOMPARE(win.w->dxBarLargeButton1->isVisible(), debug);
        // The second button stays hidden even in debug mode.
        QVERIFY(!win.w->dxBarLargeButton2->isVisible());
        // The global window link is set to this window during construction.
        QCOMPARE(MainWindowLink, static_cast<IMainWindowLink*>(win.w.get()));
    }

    void nodeImages_data()
    {
        QTest::addColumn<int>("remblai");
        QTest::addColumn<int>("enrobage");
        QTest::addColumn<int>("image");
        // Pairs outside 0 to 7, such as -1 and -1, still give one of the three images 196 to 198.
        QTest::newRow("0,0") << 0 << 0 << 196;
        QTest::newRow("3,0") << 3 << 0 << 198;
        QTest::newRow("1,5") << 1 << 5 << 197;
        QTest::newRow("0,1") << 0 << 1 << 198;
        QTest::newRow("7,0") << 7 << 0 << 197;
        QTest::newRow("-1,-1") << -1 << -1 << 197;
    }
    void nodeImages()
    {
        QFETCH(int, remblai);
        QFETCH(int, enrobage);
        QFETCH(int, image);
        // ImageResultat is a free function, so these rows need no window.
        QCOMPARE(ImageResultat(remblai, enrobage), image);
    }

    void captionsAndShortcuts()
    {
        AppEnv env;
        Window win;
        TMainWindow& w = *win.w;
        QCOMPARE(w.btnNouveau->text(), QString("&Nouveau"));
        QCOMPARE(w.btnNouveau->shortcut(), QKeySequence("Ctrl+N"));
        QCOMPARE(w.btnOpen->shortcut(), QKeySequence("Ctrl+O"));
        QCOMPARE(w.btnSave->shortcut(), QKeySequence("Ctrl+S"));
        QCOMPARE(w.MenuAcquisitionQuilo->text(), QString("&Aquisition Quilo..."));
        QCOMPARE(w.BtnArchivageVers->statusTip(), QString("Archivage vers un lecteur externe"));
        // One action for the menu item and its button.
        QVERIFY(w.ToolBarStandard->actions().contains(w.btnSave));
        QVERIFY(w.MenuFichier->actions().contains(w.btnSave));
        QVERIFY(w.ToolBarQuitter->actions().contains(w.btnExit));
        // Enabled by the first show; the calibration data waits for the measures link.
        QVERIFY(w.MenuAcquisitionQuilo->isEnabled());
        QVERIFY(w.MenuAcquisitionOrbo->isEnabled());
        QVERIFY(!w.BtnGereEtalon->isEnabled());
        // A fresh environment has no recent files, so every recent-file entry is hidden.
        for (QAction* a : w.BtnLastFile) QVERIFY(!a->isVisible());
        // The title comes from GetApplicationTitle, not from the job's name.
        QCOMPARE(w.windowTitle(), GetApplicationTitle());
        QVERIFY(w.Tree().CoverPageShown());
        QCOMPARE(w.FormDisplay->currentWidget(), static_cast<QWidget*>(win.cover));
    }

    void hintsLeaveThePanelsShown()
    {
        AppEnv env;
        Window win;
        win.w->show();
        for (QAction* a : {win.w->BtnFusionner, win.w->BtnArchivageVers, win.w->MenuAcquisitionOrbo})
            QVERIFY(a->showStatusText(win.w->menuBar()));   // as an open menu does
        QCOMPARE(win.w->statusBar()->currentMessage(), QString());
        for (QLabel* panel : win.w->StatusPanels) QVERIFY(panel->isVisible());
        QCOMPARE(win.w->BtnFusionner->toolTip(), QString("Fusionner deux dossiers"));
    }

    void menusAndToolbarsInOrder()
    {
        AppEnv env;
        Window win({"Debug"});
        TMainWindow& w = *win.w;
        // Each item's caption in order, "|" for a separator; hidden items are left out.
        auto texts = [](const QList<QAction*>& actions) {
            QStringList out;
            for (QAction* a : actions)
                if (a->isSeparator()) out << "|";
                else if (a->isVisible()) out << a->text();
            return out;
        };
        QStringList bar;
        // The menu bar's titles are read without the visibility filter.
        for (QAction* a : w.menuBar()->actions()) bar << a->text();
        QCOMPARE(bar, QStringList({"&Fichier", "&Pénétrogramme", "&Outils", "&Aide"}));
        QCOMPARE(texts(w.MenuFichier->actions()),
                 QStringList({"&Nouveau", "&Ouvrir...", "&Enregistrer", "E&nregistrer sous...", "Fusionner...", "|",
                              "Archivage vers...", "Export", "Envoyer par email...", "|", "Mise en &page...",
                              "&Imprimer...", "&Aperçu avant impression", "|", "|", "&Quitter"}));
        QCOMPARE(texts(w.dxBarSubExport->actions()), QStringList({"E&xport PDF", "Données GPS"}));
        QCOMPARE(texts(w.MenuPenetrogramme->actions()),
                 QStringList({"&Aquisition Quilo...", "Lecture &Orbo...", "&Insérer d'un fichier...", "|",
                              "S&upprimer...", "&Ordonner...", "&Duplication des données..."}));
        QCOMPARE(texts(w.MenuOutils->actions()),
                 QStringList({"Cour&bes d'étalonnage...", "Données d'étalonnage...", "Paramètres..."}));
        QCOMPARE(texts(w.MenuAide->actions()), QStringList({"&A propos de..."}));
        QCOMPARE(texts(w.ToolBarStandard->actions()),
                 QStringList({"&Nouveau", "&Ouvrir...", "&Enregistrer", "|", "&Imprimer...", "&Aperçu avant impression",
                              "E&xport PDF", "Archivage vers...", "|", "&Aquisition Quilo...",
                              "Extraction des impulsions", "Update OSD"}));
        QCOMPARE(texts(w.ToolBarQuitter->actions()), QStringList({"&Quitter"}));
        QCOMPARE(w.ToolBarStandard->windowTitle(), QString("Standard"));
        QCOMPARE(w.ToolBarQuitter->windowTitle(), QString("Quitter"));
        QCOMPARE(w.MenuAcquisitionOrbo->toolTip(), QString("Lecture des données du boitier Orbo"));
        QCOMPARE(w.BtnFusionner->toolTip(), QString("Fusionner deux dossiers"));
        QCOMPARE(w.BtnArchivageVers->toolTip(), QString("Archivage vers un lecteur externe"));
        // The recent files sit between the two last separators once filled.
        w.FileCommands().AddToMRU("/data/a.KLD");
        // mid(13) skips the thirteen fixed items before the last separators. The single recent
        // file appears as "&1 <path>" between them.
        QCOMPARE(texts(w.MenuFichier->actions()).mid(13), QStringList({"|", "&1 /data/a.KLD", "|", "&Quitter"}));
    }

    void toolbarPicturesShareOneSize()
    {
        AppEnv env;
        Window win({"Debug"});
        // A picture smaller than the button's lifts its caption above its neighbours'.
        for (QToolBar* bar : {win.w->ToolBarStandard, win.w->ToolBarQuitter}) {
            // The bar's icon size is the reference every visible action's picture must match.
            const QSize size = bar->iconSize();
            for (QAction* a : bar->actions()) {
                if (a->isSeparator() || !a->isVisible()) continue;
                // actualSize must equal the bar's size exactly, not merely fit within it.
                QVERIFY2(a->icon().actualSize(size) == size, qPrintable(a->text()));
                const QImage image = a->icon().pixmap(size).toImage();
                int inked = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 0;
                // More than an eighth of the pixels must be non-transparent. For a 24×24 size,
                // that is more than 72 inked pixels.
                QVERIFY2(inked > size.width() * size.height() / 8, qPrintable(a->text()));
            }
        }
    }

    void enableRule_data()
    {
        QTest::addColumn<int>("tests");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("listCommands");
        QTest::addColumn<bool>("archive");
        // The list commands need at least two tests, whatever is selected. Archive and mail need a
        // job name other than "NOUVEAU.KLD", compared case-sensitively, so "nouveau.kld" counts as
        // a named job.
        QTest::newRow("1 test, none selected") << 1 << 0 << "NOUVEAU.KLD" << false << false;
        QTest::newRow("1 test, selected") << 1 << 1 << "NOUVEAU.KLD" << false << false;
        QTest::newRow("2 tests, none selected") << 2 << 0 << "NOUVEAU.KLD" << true << false;
        QTest::newRow("2 tests, selected") << 2 << 2 << "NOUVEAU.KLD" << true << false;
        // With zero tests, this row still enables archive and mail, so those commands depend only
        // on the name.
        QTest::newRow("lower-case new name") << 0 << 0 << "nouveau.kld" << false << true;
        QTest::newRow("named job") << 0 << 0 << "Chantier.KLD" << false << true;
    }
    void enableRule()
    {
        QFETCH(int, tests);
        QFETCH(int, selected);
        QFETCH(QString, fileName);
        QFETCH(bool, listCommands);
        QFETCH(bool, archive);
        AppEnv env;
        Window win;
        TMainWindow& w = *win.w;
        for (int i = 0; i < tests; ++i) RapportPenetro->AddTest();
        RapportPenetro->NomFichier = env.reports + fileName;
        w.Tree().FillTestTree();
        w.Tree().SelectTest(selected);
        // The selection reaches the tree's handler after a delay, so it is polled.
        QTRY_COMPARE(w.Tree().SelectedTest(), selected);
        // UpdateCommands is called explicitly so the rule sees the job's new state.
        w.UpdateCommands();
        QCOMPARE(w.MenuSupprimerEssai->isEnabled(), listCommands);
        QCOMPARE(w.MenuOrdonnerEssais->isEnabled(), listCommands);
        QCOMPARE(w.MenuDupliquerDonnees->isEnabled(), listCommands);
        QCOMPARE(w.BtnArchivageVers->isEnabled(), archive);
        QCOMPARE(w.BtnSendMail->isEnabled(), archive);
        // Acquisition and insertion from a file stay enabled in every row.
        QVERIFY(w.MenuAcquisitionQuilo->isEnabled());
        QVERIFY(w.MenuAjouterEssaiFich->isEnabled());
    }

    void extractionNeedsImpulses()
    {
        AppEnv env;
        Window win({"Debug"});
        TMainWindow& w = *win.w;
        RapportPenetro->AddTest();
        // Only the second test has impulses, so only selecting it may enable the extraction.
        RapportPenetro->AddTest()->Impulsions << QByteArray("x");
        w.Tree().FillTestTree();
        QVERIFY(!w.MenuExtractImpuls->isEnabled());
        w.Tree().SelectTest(1);
        QTRY_VERIFY(w.FormDisplay->currentWidget() == win.view);
        // Showing test 1, which has no impulses, keeps the extraction disabled.
        QVERIFY(!w.MenuExtractImpuls->isEnabled());
        w.Tree().SelectTest(2);
        QTRY_VERIFY(w.MenuExtractImpuls->isEnabled());
    }

    void fillTree()
    {
        AppEnv env;
        Window win;
        TMainWindow& w = *win.w;
        const QList<QPair<int, int>> results{{0, 0}, {1, 5}, {3, 0}};
        for (int i = 0; i < 3; ++i) {
            TTestPenetro* t = RapportPenetro->AddTest();
            t->NumEssai = QString("T%1").arg(i + 1);
            t->ResultatRemblai = results[i].first;
            t->ResultatEnrobage = results[i].second;
            // IndexNoeud is set to -1 so the check below proves FillTestTree writes each test's
            // node row.
            t->IndexNoeud = -1;
        }
        // With an empty tree, this selection finds no node and changes nothing.
        w.Tree().SelectTest(1);   // nothing yet: the tree is still empty
        w.Tree().FillTestTree();
        QCOMPARE(w.TreeRapports->topLevelItemCount(), 3);
        // Results (0,0), (1,5) and (3,0) give images 196, 197 and 198, the same mapping as the
        // nodeImages rows.
        const int images[3] = {196, 197, 198};
        for (int i = 0; i < 3; ++i) {
            QTreeWidgetItem* item = w.TreeRapports->topLevelItem(i);
            QCOMPARE(item->text(0), QString("N° T%1").arg(i + 1));
            const TNoeudEssai r = item->data(0, Qt::UserRole).value<TNoeudEssai>();
            // Each node's data holds its kind and the 1-based test index, while the test stores
            // the node's 0-based row.
            QCOMPARE(int(r.Genre), 7);
            QCOMPARE(r.IndexEssai, i + 1);
            QCOMPARE(RapportPenetro->GetTest(i + 1)->IndexNoeud, i);
            QCOMPARE(item->icon(0).cacheKey(), w.Tree().NodeIcon(images[i]).cacheKey());
        }
        // A rebuild with a test selected reports no selection change: no hook runs.
        w.Tree().SelectTest(2);
        QTRY_VERIFY(w.FormDisplay->currentWidget() == win.view);
        hookLog().clear();
        w.Tree().FillTestTree();
        // 120 ms outlasts the 50 ms delay, so a late hook would be in the log by now.
        QTest::qWait(120);
        QVERIFY2(hookLog().isEmpty(), qPrintable(hookLog().join(", ")));
        // The rebuild drops the selection without reporting it.
        QCOMPARE(w.Tree().SelectedTest(), 0);
        // The test view renames and re-images the current node through the link.
        w.Tree().SelectTest(3);
        QTRY_COMPARE(RapportPenetro->IndexCourant, 3);
        // Test 3 sits in row 2, so the link's text and image land on topLevelItem(2).
        MainWindowLink->SetCurrentNodeText("N° 99");
        MainWindowLink->SetCurrentNodeImage(197);
        QCOMPARE(w.TreeRapports->topLevelItem(2)->text(0), QString("N° 99"));
        QCOMPARE(w.TreeRapports->topLevelItem(2)->icon(0).cacheKey(), w.Tree().NodeIcon(197).cacheKey());
    }

    void selectionHooks()
    {
        AppEnv env;
        Window win;
        TMainWindow& w = *win.w;
        RapportPenetro->AddTest();
        RapportPenetro->AddTest();
        w.Tree().FillTestTree();
        hookLog().clear();
        // A selection made by the program reaches the handler 50 ms later, as the tree's.
        w.Tree().SelectTest(2);
        // Two hooks are expected: leaving the cover, then showing the test view.
        QTRY_COMPARE(hookLog().size(), 2);
        QCOMPARE(hookLog(), QStringList({"cover.BeforeLeaveTest", "view.ShowCurrent"}));
        QCOMPARE(RapportPenetro->IndexCourant, 2);
        QCOMPARE(w.FormDisplay->currentWidget(), static_cast<QWidget*>(win.view));
        // A user click on another node.
        hookLog().clear();
        QTreeWidgetItem* first = w.TreeRapports->topLevelItem(0);
        // A click at the first item's centre selects test 1 as a user would.
        QTest::mouseClick(w.TreeRapports->viewport(), Qt::LeftButton, {},
                          w.TreeRapports->visualItemRect(first).center());
        QTRY_COMPARE(hookLog(), QStringList({"view.BeforeLeaveTest", "view.ShowCurrent"}));
        QCOMPARE(RapportPenetro->IndexCourant, 1);
        // A direct call from the window skips the leave hook, and runs no window messages
        // inside itself (a posted event waits for the loop).
        hookLog().clear();
        bool ranInside = false;
        // The zero-delay timer would only fire if TreeRapportsChange ran the event loop inside
        // itself.
        QTimer::singleShot(0, &w, [&] { ranInside = true; });
        // Item 1 is test 2, so the job's current index becomes 2.
        w.Tree().TreeRapportsChange(&w, w.TreeRapports->topLevelItem(1));
        QVERIFY(!ranInside);
        QCOMPARE(hookLog(), QStringList({"view.ShowCurrent"}));
        QCOMPARE(RapportPenetro->IndexCourant, 2);
        // The cover-page item: the test view's leave hook, then the cover's show routine; the
        // deselection then reaches the handler with no node.
        hookLog().clear();
        w.Tree().ShowCoverPage();
        QCOMPARE(hookLog(), QStringList({"view.BeforeLeaveTest", "cover.ShowCurrent"}));
        QVERIFY(w.Tree().CoverPageShown());
        // The delayed deselection adds the third hook, the cover's leave hook, after the two
        // direct ones.
        QTRY_COMPARE(hookLog().size(), 3);
        QCOMPARE(hookLog().last(), QString("cover.BeforeLeaveTest"));
        QVERIFY(w.Tree().CoverPageShown());
        QCOMPARE(w.Tree().SelectedTest(), 0);
    }

    void clickOnEmptySpaceShowsCover()
    {
        AppEnv env;
        Window win;
        TMainWindow& w = *win.w;
        // Sizing and showing the window give the viewport empty space below its single row.
        w.resize(900, 600);
        w.show();
        RapportPenetro->AddTest();
        w.Tree().FillTestTree();
        w.Tree().SelectTest(1);
        QTRY_VERIFY(w.FormDisplay->currentWidget() == win.view);
        hookLog().clear();
        // The point is 5 px above the viewport's bottom edge, below the only item.
        QTest::mouseClick(w.TreeRapports->viewport(), Qt::LeftButton, {},
                          QPoint(10, w.TreeRapports->viewport()->height() - 5));
        // The tree drops its selection: the test view is left as for the cover-page item and
        // the cover page stands for no test.
        QTRY_COMPARE(hookLog(), QStringList({"view.BeforeLeaveTest", "cover.ShowCurrent"}));
        QCOMPARE(w.Tree().SelectedTest(), 0);
        QVERIFY(w.Tree().CoverPageShown());
    }

    void hooksOnShownView()
    {
        AppEnv env;
        Window win;
        TMainWindow& w = *win.w;
        // With the cover page docked, both calls reach the cover, in call order.
        w.Tree().DockedBeforeSave();
        w.Tree().DockedShowCurrent();
        QCOMPARE(hookLog(), QStringList({"cover.BeforeSave", "cover.ShowCurrent"}));
    }

    void commandsReachTheirObjects()
    {
        // Through the actions, as a click or a shortcut runs them: the open command loads the
        // chosen job, the PDF export asks for its file.
        AppEnv env;
        const QString job = env.path("reports/CHANTIER.KLD");
        // The job file is written with two tests, which the open command must load.
        writeJob(job, 2);
        TMainWindow w(QStringList{});
        // An empty OpenLinksOverride keeps the first show from opening serial links.
        w.OpenLinksOverride = [] {};
        w.FormShow();
        plat::ScriptedDialogs dialogs;
        dialogs.answerFile(job);
        w.btnOpen->trigger();
        QCOMPARE(RapportPenetro->NbTests(), 2);
        QCOMPARE(dialogs.fileRequests().size(), size_t(1));
        // No file answer is left, so this second file request is cancelled.
        w.BtnExportPDF->trigger();   // cancelled
        QCOMPARE(dialogs.fileRequests().size(), size_t(2));
    }

    void realViewsDocked()
    {
        // The real cover page docks for the root, the real test view for a test node.
        AppEnv env;
        TMainWindow w;
        // Done only at its end: the links are opened while window messages still run.
        bool doneAtLinks = true;
        // FirstShowDone is sampled while the links open. It must still be false then and true once
        // FormShow returns.
        w.OpenLinksOverride = [&] { doneAtLinks = w.FirstShowDone(); };
        w.FormShow();
        QVERIFY(!doneAtLinks);
        QVERIFY(w.FirstShowDone());
        QVERIFY(w.Tree().CoverPageShown());
        auto* cover = dynamic_cast<TPageDeGardeForm*>(w.Tree().PageDeGardeForm());
        QVERIFY(cover);
        QCOMPARE(w.FormDisplay->currentWidget(), static_cast<QWidget*>(cover));
        // The file commands hold the cover's own logo and situation widgets.
        QCOMPARE(w.FileCommands().CoverLogo, cover->Logo);
        QCOMPARE(w.FileCommands().CoverSituation, cover->Situation);
        RapportPenetro->AddTest();
        w.Tree().FillTestTree();
        w.Tree().SelectTest(1);
        QTRY_COMPARE(RapportPenetro->IndexCourant, 1);
        QTRY_VERIFY(!w.Tree().CoverPageShown());
        QVERIFY(qobject_cast<TAfficheEssaiForm*>(w.Tree().AfficheEssaiForm()));
        QCOMPARE(w.FormDisplay->currentWidget(), w.Tree().AfficheEssaiForm());
    }

    void firstShowPaintsTheWindowOnce()
    {
        // As the start shows it: the window up, its views made, then its first show from the
        // event loop. That show docks and fills the cover page in a window already up; the
        // window is then painted once, at the layout it keeps: nothing of it moves, changes
        // size or disappears after its first paint.
        AppEnv env;
        TMainWindow w;
        w.OpenLinksOverride = [] {};
        w.CreateDockedViews();
        // Maximising before show gives the window its final size before the first paint.
        w.maximise();
        w.show();
        struct Record : QObject {
            QWidget* window = nullptr;
            int windowPaints = 0;
            QStringList changed;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                auto* widget = qobject_cast<QWidget*>(o);
                // Only events for widgets inside this window are considered. Returning false lets
                // every event through unchanged.
                if (!widget || widget->window() != window) return false;
                if (e->type() == QEvent::Paint && widget == window) ++windowPaints;
                const bool change = e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Hide;
                // Moves, resizes and hides before the first paint are allowed. After it, each is
                // recorded with class, object name and event type.
                if (windowPaints > 0 && change)
                    changed << QString("%1 %2 (event %3)").arg(o->metaObject()->className(), o->objectName()).arg(int(e->type()));
                return false;
            }
        } record;
        record.window = &w;
        qApp->installEventFilter(&record);
        // FormShow is run from the event loop, as at start, after the window is already up.
        QTimer::singleShot(0, &w, [&w] { w.FormShow(); });
        QTRY_VERIFY(w.FirstShowDone());
        QTRY_VERIFY(record.windowPaints > 0);
        // 200 ms leaves time for any late repaint or layout change to be caught.
        QTest::qWait(200);
        qApp->removeEventFilter(&record);
        // The window itself must be painted exactly once.
        QCOMPARE(record.windowPaints, 1);
        QCOMPARE(record.changed, QStringList());
        QVERIFY(w.Tree().CoverPageShown());
    }

    void backupFolderNotCreatable()
    {
        AppEnv env;
        // A file where a folder must go: the folder cannot be made, even by root.
        QFile blocker(env.path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The reports folder is set beneath a plain file, so no folder can be made there.
        ConfigurationDlg().RepertoireRapports = env.path("blocker/reports/");
        plat::ScriptedDialogs dialogs;
        Window win({}, false);
        bool opened = false;
        win.w->OpenLinksOverride = [&] { opened = true; };
        win.w->FormShow();
        QCOMPARE(int(dialogs.shown().size()), 1);
        QCOMPARE(dialogs.shown()[0].text,
                 QString("Impossible de créer le répertoire :\n\"%1\"").arg(env.path("blocker/reports/Sauvegardes")));
        // The start continues past the box: the links are still opened.
        QVERIFY(opened);   // the start went on
    }

    void firstShowOpensLinksAndReadsFirmware()
    {
        AppEnv env;
        sim::PtyDevice pen, osd;
        QVERIFY(pen.start() && osd.start());
        pen.on(0xDA, {sim::Step::send(sim::bytes({0x2A}))});
        pen.on(0xC0, {sim::Step::send(QByteArray("*08.01.07\0", 10))});
        osd.on(0xC0, {sim::Step::send(QByteArray("*02.03.04\0", 10))});
        IniFile ini(CheminConfigIni);
        ini.load();
        // The parameters link uses port 0 and the OSD link port 1. These read the COM1 and COM2
        // entries of the [Ports] section.
        ini.writeString("Ports", "COM1", pen.path());
        ini.writeString("Ports", "COM2", osd.path());
        ini.save();
        ConfigurationDlg().LiaisonParams = true;
        ConfigurationDlg().PortParams = 0;
        ConfigurationDlg().LiaisonOSD = true;
        ConfigurationDlg().PortOSD = 1;
        plat::ScriptedDialogs dialogs;
        Window win({}, false);
        // nullptr lets the real link opening run instead of an override.
        win.w->OpenLinksOverride = nullptr;
        win.w->FormShow();
        QVERIFY(win.w->Links().VaCommParams.isOpen());
        QVERIFY(win.w->Links().VaCommOSD.isOpen());
        QVERIFY(win.w->BtnGereEtalon->isEnabled());
        // The reply "*08.01.07" is shown as "8.01.07": the leading "*" and the first field's
        // leading zero are dropped.
        QCOMPARE(win.w->StatusPanels[5]->text(), QString("FW Tarsk : 8.01.07"));
        QCOMPARE(win.w->StatusPanels[4]->text(), QString("FW Quilo : 2.03.04"));
        // With the measures link closed the waits end at once instead of hanging.
        win.w->Links().VaCommParams.close();
        QElapsedTimer t;
        t.start();
        // With the link closed, WaitAck returns false well under the 500 ms it was given.
        QVERIFY(!win.w->Links().WaitAck(500));
        QVERIFY(t.elapsed() < 400);
    }

    // The battery unit unplugged: the status bar's gauge empties instead of keeping its last charge.
    void lostBatteryUnitEmptiesTheGauge()
    {
        AppEnv env;
        sim::BatteryUnit unit;
        QVERIFY(unit.start());
        plat::ScriptedDialogs dialogs;
        Window win;
        win.w->show();
        TDeviceLinks& l = win.w->Links();
        l.VaCommBMS.setDevicePath(unit.path());
        // Port number 4 is what the loss message later names as COM4.
        l.VaCommBMS.setPortNumber(4);
        QVERIFY(l.VaCommBMS.open());
        // 20.0 Ah left of a 27 Ah pack.
        unit.sendMessage(sim::BatteryUnit::message(
            sim::bytes({0x01, 0x80, 0x40, 0x00, 0x00, 12, 135, 2, 3, 25, 0x01, 0x02, 0x03})));
        // 20.0 Ah of 27 Ah is 74.07 %, shown as 74.
        QTRY_COMPARE_WITH_TIMEOUT(win.w->ProgressBarBatt->value(), 74, 10000);
        unit.stop();
        QTRY_COMPARE_WITH_TIMEOUT(win.w->StatusPanels[2]->text(), QString("Liaison COM4 perdue"), 10000);
        // Once the loss is reported, the gauge reads 0 rather than the last 74.
        QCOMPARE(win.w->ProgressBarBatt->value(), 0);
    }

    void closeSequence_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("closes");
        // The first answer goes to the quit question. No keeps the window open without asking
        // about saving.
        QTest::newRow("No") << QList<int>{plat::mrNo} << true << false;
        QTest::newRow("Yes, Cancel") << QList<int>{plat::mrYes, plat::mrCancel} << true << false;
        QTest::newRow("Yes, No") << QList<int>{plat::mrYes, plat::mrNo} << true << true;
        QTest::newRow("Yes, unmodified") << QList<int>{plat::mrYes} << false << true;
        // Yes to the save question, then the save-as dialog cancelled: the job has no name.
        QTest::newRow("Yes, Yes, no name") << QList<int>{plat::mrYes, plat::mrYes} << true << false;
    }
    void closeSequence()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, modified);
        QFETCH(bool, closes);
        AppEnv env;
        // One pseudo-terminal device per link, so all four links can be opened and checked for
        // closing.
        sim::PtyDevice devices[4];
        plat::ScriptedDialogs dialogs;
        for (int a : answers) dialogs.answer(a);
        Window win;
        win.w->show();
        TDeviceLinks& l = win.w->Links();
        plat::SerialLink* links[4] = {&l.VaCommParams, &l.VaCommOSD, &l.VaCommGPS, &l.VaCommBMS};
        for (int i = 0; i < 4; ++i) {
            QVERIFY(devices[i].start());
            links[i]->setDevicePath(devices[i].path());
            QVERIFY(links[i]->open());
        }
        RapportPenetro->AddTest();
        RapportPenetro->Modifie = modified;
        win.w->ExitItemClick();
        QCOMPARE(dialogs.shown()[0].text, QString("Voulez-vous quitter le logiciel ?"));
        // The save question follows only when the job is modified and the quit was answered Yes.
        const bool asked = modified && answers[0] == plat::mrYes;
        QCOMPARE(int(dialogs.shown().size()), asked ? 2 : 1);
        if (asked) QCOMPARE(dialogs.shown()[1].text, QString("Le rapport a été modifié.\nVoulez-vous le sauvegarder ?"));
        QCOMPARE(win.w->isVisible(), !closes);
        // Every link is closed exactly when the window closes, and stays open otherwise.
        for (plat::SerialLink* link : links) QCOMPARE(link->isOpen(), !closes);
        // Quitting never clears the job, whether the window closes or not.
        QCOMPARE(RapportPenetro->NbTests(), 1);   // the job is untouched either way
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
