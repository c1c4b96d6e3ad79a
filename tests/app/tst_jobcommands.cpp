// The job file commands: new, open, save, save as, recent files, merge and archive, with the
// questions and messages they show.
#include "AppFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include "app/ArchiveDrive.h"
#include "model/AppInfo.h"
#include "platform/SystemError.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTreeWidget>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>

using namespace apptest;

namespace {

QStringList mruKeys()
{
    QStringList out;
    for (int i = 1; i <= 4; ++i)
        out << ConfigurationDlg().ReadIniString("MRUListe", QString("Fichier 0%1").arg(i), "<none>");
    return out;
}

// Texts of the recent-file actions that are visible, in menu order; hidden slots are left out, so
// the size of the list is the number of files offered.
QStringList visibleRecent(const TMainWindow& w)
{
    QStringList out;
    for (QAction* a : w.BtnLastFile)
        if (a->isVisible()) out << a->text();
    return out;
}

// Limits the size of files this process writes, so a write past it fails (even for root).
struct FileSizeLimit {
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        // SIGXFSZ is ignored so that a write past the limit fails with an error the code can
        // report, instead of ending the test process.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit l = old;
        // Only the soft limit is lowered; the hard limit is left as it was, so the destructor can
        // raise the soft limit back to the saved value.
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    // Restores the saved limit when the scope ends, so the writes of later steps are not cut
    // short.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};
}

class TestJobCommands : public QObject {
    Q_OBJECT
private slots:
    // New on an unmodified job asks nothing: the tree is emptied, the header's Cartouche1 comes
    // from the settings, the name falls back to NOUVEAU.KLD, the title carries no file name and
    // the cover page is shown last.
    void newOnUnmodifiedJob()
    {
        AppEnv env;
        ConfigurationDlg().Cartouche1 = "Société X";
        Window win;
        plat::ScriptedDialogs dialogs;
        RapportPenetro->AddTest();
        win.w->Tree().FillTestTree();
        // Adding a test and filling the tree would leave the job modified; clearing the flag puts
        // the command on its no-question path.
        RapportPenetro->Modifie = false;
        win.w->FileCommands().NouveauItemClick();
        QVERIFY(dialogs.shown().empty());
        QCOMPARE(win.w->TreeRapports->topLevelItemCount(), 0);
        QCOMPARE(RapportPenetro->NbTests(), 0);
        QCOMPARE(RapportPenetro->Entete.Cartouche1, QString("Société X"));
        QCOMPARE(QFileInfo(RapportPenetro->NomFichier).fileName(), QString("NOUVEAU.KLD"));
        QCOMPARE(win.w->windowTitle(), GetApplicationTitle());
        QVERIFY(win.w->Tree().CoverPageShown());
        QCOMPARE(hookLog().last(), QString("cover.ShowCurrent"));
    }

    void saveOfNewJobCancelled()
    {
        AppEnv env;
        Window win;
        plat::ScriptedDialogs dialogs;
        RapportPenetro->AddTest();
        RapportPenetro->Modifie = true;
        // A job still named NOUVEAU.KLD is saved through save-as; with no file answer queued, the
        // scripted dialog counts as cancelled, so the save returns false and the name is kept.
        QVERIFY(!win.w->FileCommands().SaveItemClick());   // the save-as dialog is cancelled
        QCOMPARE(QFileInfo(RapportPenetro->NomFichier).fileName(), QString("NOUVEAU.KLD"));
        QCOMPARE(int(dialogs.fileRequests().size()), 1);
        const plat::FileDialogRequest& r = dialogs.fileRequests()[0];
        QCOMPARE(int(r.kind), int(plat::FileDialogRequest::Save));
        // The save-as dialog opens in the reports folder from the settings, with KLD as its
        // default extension, an overwrite prompt and a filter matching both cases of the
        // extension.
        QCOMPARE(r.folder, env.reports);
        QCOMPARE(r.defaultExt, QString("KLD"));
        QVERIFY(r.overwritePrompt);
        QVERIFY(r.filter.contains("*.KLD") && r.filter.contains("*.kld"));
        // From the new command: Yes to the question, no name given -> the command stops.
        dialogs.answer(plat::mrYes);
        win.w->FileCommands().NouveauItemClick();
        QCOMPARE(dialogs.shownTexts(), QStringList{"Le rapport a été modifié.\nVoulez-vous le sauvegarder ?"});
        QCOMPARE(RapportPenetro->NbTests(), 1);
        QVERIFY(RapportPenetro->Modifie);
    }

    void saveAsNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        // KLD is appended unless the name already ends in .kld in either case: "essai.kld" is kept
        // as typed, while "essai.txt" becomes "essai.txt.KLD".
        QTest::newRow("no extension") << "rapport" << "rapport.KLD";
        QTest::newRow("lower case") << "essai.kld" << "essai.kld";
        QTest::newRow("other extension") << "essai.txt" << "essai.txt.KLD";
    }
    void saveAsNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        AppEnv env;
        Window win;
        plat::ScriptedDialogs dialogs;
        RapportPenetro->AddTest();
        RapportPenetro->Modifie = true;
        dialogs.answerFile(env.reports + typed);
        QVERIFY(win.w->FileCommands().EnregistrersousItemClick());
        QCOMPARE(RapportPenetro->NomFichier, env.reports + saved);
        QVERIFY(QFile::exists(env.reports + saved));
        QVERIFY(!RapportPenetro->Modifie);
        QCOMPARE(win.w->windowTitle(), GetApplicationTitle() + " - " + saved);
        QVERIFY(win.w->BtnArchivageVers->isEnabled());
        // Window cleared the log after its first show, so the only hook called is the cover page's
        // BeforeSave, the cover being the current view.
        QCOMPARE(hookLog(), QStringList{"cover.BeforeSave"});
        // Save-as writes nothing to the recent files: every key is still absent.
        QCOMPARE(mruKeys(), QStringList({"<none>", "<none>", "<none>", "<none>"}));   // unchanged
    }

    void saveAsNouveauAsksAgain()
    {
        AppEnv env;
        Window win;
        plat::ScriptedDialogs dialogs;
        RapportPenetro->Modifie = true;
        // The name NOUVEAU.KLD is refused even in another folder, so the dialog is shown a second
        // time; the second answer, "Chantier", gets the KLD extension.
        dialogs.answerFile(env.path("elsewhere/NOUVEAU.KLD"));
        dialogs.answerFile(env.reports + "Chantier");
        QVERIFY(win.w->FileCommands().EnregistrersousItemClick());
        QCOMPARE(int(dialogs.fileRequests().size()), 2);
        QCOMPARE(RapportPenetro->NomFichier, env.reports + "Chantier.KLD");
    }

    // Saving as into a place where the file cannot be created: the error box, and the job keeps
    // its name, its caption, its commands and the recent files; Ctrl+S then writes the old file.
    void failedSaveAsKeepsTheJob_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("new job") << false;
        QTest::newRow("named job") << true;
    }
    void failedSaveAsKeepsTheJob()
    {
        QFETCH(bool, named);
        AppEnv env;
        const QString job = env.reports + "Chantier.KLD";
        Window win;
        plat::ScriptedDialogs dialogs;
        if (named) {
            // In the named case the job has two tests, is opened and listed in the recent files,
            // so the failed save-as can be checked against a non-empty list.
            writeJob(job, 2);
            QVERIFY(win.w->FileCommands().OpenReport(job));
            win.w->FileCommands().AddToMRU(job);
        }
        RapportPenetro->AddTest();
        RapportPenetro->Modifie = true;
        const QString name = RapportPenetro->NomFichier;
        const QString title = win.w->windowTitle();
        const QStringList recent = mruKeys();
        const bool archivable = win.w->BtnArchivageVers->isEnabled();
        // The archive command is enabled only once the job has a file name of its own.
        QCOMPARE(archivable, named);
        // A regular file stands where the folder should be: no user, root included, creates in it.
        testsupport::writeBytes(env.path("blocked"), "x");
        const QString refused = env.path("blocked/Autre.KLD");
        dialogs.answerFile(refused);
        QVERIFY(!win.w->FileCommands().EnregistrersousItemClick());
        // The system's reason follows, as for every failed save; the box adds no full stop then.
        QCOMPARE(dialogs.shownTexts(), QStringList{"Impossible de créer le fichier " + refused + " ("
                                                   + plat::SystemErrorText(ENOTDIR) + ")"});
        QCOMPARE(dialogs.shown().back().type, plat::MsgType::Error);
        QCOMPARE(RapportPenetro->NomFichier, name);
        QCOMPARE(win.w->windowTitle(), title);
        QCOMPARE(mruKeys(), recent);
        QCOMPARE(win.w->BtnArchivageVers->isEnabled(), archivable);
        QVERIFY(RapportPenetro->Modifie);
        // The job still holds the test added before the save-as: two read plus one gives three for
        // the named job, none plus one gives one for the new job.
        QCOMPARE(RapportPenetro->NbTests(), named ? 3 : 1);

        // Ctrl+S: a named job goes to its own file; a new one asks for a name again.
        dialogs.clear();
        // Only the new job asks for a name again; the named job is written to its own file with no
        // dialog.
        if (!named) dialogs.answerFile(env.reports + "Premier");
        QVERIFY(win.w->FileCommands().SaveItemClick());
        QCOMPARE(int(dialogs.fileRequests().size()), named ? 0 : 1);
        QVERIFY(dialogs.shown().empty());
        const QString saved = named ? job : env.reports + "Premier.KLD";
        QCOMPARE(RapportPenetro->NomFichier, saved);
        QCOMPARE(win.w->windowTitle(), GetApplicationTitle() + " - " + QFileInfo(saved).fileName());
        QVERIFY(!RapportPenetro->Modifie);
        // Reading the saved file back checks that the tests on disk are the ones in memory.
        TRapportPenetro reread(ConfigurationDlg());
        QCOMPARE(reread.LoadFromFile(saved), LoadResult::Loaded);
        QCOMPARE(reread.NbTests(), named ? 3 : 1);
    }

    void failedSaveStopsTheCaller_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("new") << "new";
        QTest::newRow("open") << "open";
        // Each command that must first save a modified job is tried: New, Open and closing the
        // window.
        QTest::newRow("close") << "close";
    }
    void failedSaveStopsTheCaller()
    {
        QFETCH(QString, command);
        AppEnv env;
        Window win;
        win.w->show();
        plat::ScriptedDialogs dialogs;
        RapportPenetro->AddTest();
        // The job's folder went away: the save fails.
        RapportPenetro->NomFichier = env.path("gone/Chantier.KLD");
        RapportPenetro->Modifie = true;
        // Answers are used in the order the questions come: closing asks first whether to quit,
        // then whether to save.
        if (command == "close") dialogs.answer(plat::mrYes);   // quit?
        dialogs.answer(plat::mrYes);                           // save?
        if (command == "new") win.w->FileCommands().NouveauItemClick();
        else if (command == "open") win.w->FileCommands().OpenItemClick();
        else win.w->close();
        const QStringList texts = dialogs.shownTexts();
        // At least the save question and the save's error must have been shown before anything
        // else happens.
        QVERIFY2(texts.size() >= 2, qPrintable(texts.join(" | ")));
        QCOMPARE(dialogs.shown().back().type, plat::MsgType::Error);   // the save's error
        QVERIFY(dialogs.fileRequests().empty());                      // open went no further
        QCOMPARE(RapportPenetro->NbTests(), 1);
        QVERIFY(RapportPenetro->Modifie);
        QCOMPARE(RapportPenetro->NomFichier, env.path("gone/Chantier.KLD"));
        // The window is still visible: the failed save kept it from closing, as it kept New from
        // clearing the job and Open from showing its dialog.
        QVERIFY(win.w->isVisible());
    }

    void openAndRecentFiles()
    {
        AppEnv env;
        QStringList files;
        // Job i holds i tests, so NbTests tells which of the five files is loaded.
        for (int i = 1; i <= 5; ++i) {
            files << env.reports + QString("job%1.KLD").arg(i);
            writeJob(files.last(), i);
        }
        Window win;
        plat::ScriptedDialogs dialogs;
        // Open the same file twice: once in the list, at the head.
        dialogs.answerFile(files[0]);
        win.w->FileCommands().OpenItemClick();
        QCOMPARE(RapportPenetro->NbTests(), 1);
        QCOMPARE(win.w->windowTitle(), GetApplicationTitle() + " - job1.KLD");
        QCOMPARE(win.w->TreeRapports->topLevelItemCount(), 1);
        dialogs.answerFile(files[0]);
        win.w->FileCommands().OpenItemClick();
        QCOMPARE(mruKeys(), QStringList({files[0], "", "", ""}));
        QCOMPARE(visibleRecent(*win.w), QStringList{"&1 " + files[0]});
        QCOMPARE(win.w->BtnLastFile[0]->statusTip(), files[0]);
        // The first open dialog starts in the reports folder with no file name filled in.
        const plat::FileDialogRequest& r = dialogs.fileRequests()[0];
        QCOMPARE(r.folder, env.reports);
        QVERIFY(r.fileName.isEmpty());
        // A fifth file drops the oldest.
        for (int i = 1; i < 5; ++i) {
            dialogs.answerFile(files[i]);
            win.w->FileCommands().OpenItemClick();
        }
        // Four files are kept, newest first; opening the fifth distinct file dropped job1.
        QCOMPARE(mruKeys(), QStringList({files[4], files[3], files[2], files[1]}));
        QCOMPARE(RapportPenetro->NbTests(), 5);
        QVERIFY(dialogs.shown().empty());
        // A recent file opens without the dialog and moves to the head.
        win.w->BtnLastFile[2]->trigger();
        QCOMPARE(RapportPenetro->NbTests(), 3);
        QCOMPARE(mruKeys(), QStringList({files[2], files[4], files[3], files[1]}));
        QCOMPARE(int(dialogs.fileRequests().size()), 6);
    }

    void recentFilesIgnoreCase()
    {
        AppEnv env;
        Window win;
        win.w->FileCommands().AddToMRU("/data/A.KLD");
        win.w->FileCommands().AddToMRU("/data/b.KLD");
        win.w->FileCommands().AddToMRU("/data/a.KLD");
        // Paths are compared without regard to case: "/data/a.KLD" replaces "/data/A.KLD" and
        // takes the head with its own spelling, leaving two entries.
        QCOMPARE(mruKeys(), QStringList({"/data/a.KLD", "/data/b.KLD", "", ""}));
        QCOMPARE(visibleRecent(*win.w), QStringList({"&1 /data/a.KLD", "&2 /data/b.KLD"}));
        // An "&" in a path shows as itself, not as a shortcut mark.
        win.w->FileCommands().AddToMRU("/data/R&D.KLD");
        // The menu text doubles the "&" so it shows as itself, while the action's data keeps the
        // real path, which is what gets opened.
        QCOMPARE(win.w->BtnLastFile[0]->text(), QString("&1 /data/R&&D.KLD"));
        QCOMPARE(win.w->BtnLastFile[0]->data().toString(), QString("/data/R&D.KLD"));
    }

    void recentFileDeleted()
    {
        AppEnv env;
        const QString a = env.reports + "a.KLD", b = env.reports + "b.KLD";
        writeJob(a, 1);
        writeJob(b, 2);
        Window win;
        win.w->FileCommands().AddToMRU(a);
        win.w->FileCommands().AddToMRU(b);
        QFile::remove(a);
        plat::ScriptedDialogs dialogs;
        RapportPenetro->AddTest();
        RapportPenetro->Modifie = false;
        // The second entry is a, since b was added last and sits at the head; a was removed from
        // disk before the click.
        win.w->BtnLastFile[1]->trigger();
        QVERIFY(!dialogs.shown().empty());
        QVERIFY(dialogs.shown()[0].text.startsWith("Impossible de lire le fichier " + a));
        QCOMPARE(RapportPenetro->NbTests(), 0);   // a new job
        QCOMPARE(QFileInfo(RapportPenetro->NomFichier).fileName(), QString("NOUVEAU.KLD"));
        QVERIFY(!RapportPenetro->Modifie);
        // After the failed read, the job is reset to a new unmodified one and a's entry leaves the
        // recent files, so only b is listed.
        QCOMPARE(mruKeys(), QStringList({b, "", "", ""}));
        QCOMPARE(visibleRecent(*win.w).size(), 1);
    }

    void recentFileAsksToSaveFirst()
    {
        AppEnv env;
        const QString a = env.reports + "a.KLD";
        writeJob(a, 2);
        Window win;
        win.w->FileCommands().AddToMRU(a);
        plat::ScriptedDialogs dialogs;
        RapportPenetro->AddTest();
        RapportPenetro->Modifie = true;
        // Cancel at the save question keeps the current job; No then discards it and opens a, with
        // its two tests.
        dialogs.answer(plat::mrCancel);
        win.w->BtnLastFile[0]->trigger();
        QCOMPARE(dialogs.shownTexts(), QStringList{"Le rapport a été modifié.\nVoulez-vous le sauvegarder ?"});
        QCOMPARE(RapportPenetro->NbTests(), 1);   // kept
        dialogs.answer(plat::mrNo);
        win.w->BtnLastFile[0]->trigger();
        QCOMPARE(RapportPenetro->NbTests(), 2);
    }

    void openWithMissingLogo()
    {
        AppEnv env;
        const QString a = env.reports + "logo.KLD";
        {
            TRapportPenetro job(ConfigurationDlg());
            job.NewReport();
            job.AddTest();
            // The logo is looked up in the program folder set below, where no such file exists.
            job.Cartouche.FichierLogo = "ABSENT.BMP";
            job.Cartouche.LogoSuppl = testsupport::readBytes(testsupport::dataPath("kld/rich.KLD")).left(0);
            job.NomFichier = a;
            job.SaveToFile();
        }
        Window win;
        // The cover's onShow hook joins FichierLogo to this folder before loading the image.
        win.logoFolder = env.path("program");
        auto* situation = new ImageBox(win.cover);
        win.w->FileCommands().CoverSituation = situation;
        plat::ScriptedDialogs dialogs;
        QVERIFY(win.w->FileCommands().OpenReport(a));
        // The missing logo gives one message, the logo name is cleared, and the job still counts
        // as unmodified despite that change.
        QCOMPARE(dialogs.shownTexts(), QStringList{"Impossible d'ouvrir le fichier ABSENT.BMP\nAucun logo n'est actuellement sélectionné..."});
        QCOMPARE(RapportPenetro->Cartouche.FichierLogo, QString());
        QVERIFY(!RapportPenetro->Modifie);
        // The situation image box is emptied when the job is opened.
        QVERIFY(situation->isEmpty());
        // The cover page showed the new job before any of its hooks could write into it.
        QCOMPARE(hookLog().mid(0, 2), QStringList({"cover.BeforeLeaveTest", "cover.ShowCurrent"}));
        QVERIFY(hookLog().indexOf("cover.ShowCurrent", 2) > 0);
    }

    void openAppendsExtension()
    {
        AppEnv env;
        writeJob(env.reports + "noext.KLD", 1);
        Window win;
        plat::ScriptedDialogs dialogs;
        // Opening a name with no extension loads the file with KLD appended, and the job takes the
        // full name.
        QVERIFY(win.w->FileCommands().OpenReport(env.reports + "noext"));
        QCOMPARE(RapportPenetro->NomFichier, env.reports + "noext.KLD");
    }

    // Merging adds the other file's tests: one plus two gives three tests and three tree nodes.
    // The job keeps its name and no question is asked, even though it is modified.
    void mergeKeepsNameAndAsksNothing()
    {
        AppEnv env;
        const QString other = env.reports + "other.KLD";
        writeJob(other, 2);
        Window win;
        plat::ScriptedDialogs dialogs;
        RapportPenetro->AddTest();
        RapportPenetro->Modifie = true;
        const QString name = RapportPenetro->NomFichier;
        dialogs.answerFile(env.reports + "other");
        win.w->FileCommands().BtnFusionnerClick();
        QVERIFY(dialogs.shown().empty());
        QCOMPARE(RapportPenetro->NbTests(), 3);
        QCOMPARE(win.w->TreeRapports->topLevelItemCount(), 3);
        QCOMPARE(RapportPenetro->NomFichier, name);
        QVERIFY(win.w->MenuSupprimerEssai->isEnabled());
        QCOMPARE(hookLog().last(), QString("cover.ShowCurrent"));
        // Cancelled: nothing.
        win.w->FileCommands().BtnFusionnerClick();
        QCOMPARE(RapportPenetro->NbTests(), 3);
    }

    void archiveRefusals_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<qint64>("free");
        QTest::addColumn<QString>("message");
        // Refusal rows: a modified job must be saved first; 1000 free bytes are less than the
        // file, whose size the test checks to be over 1000; -1 stands for a drive that cannot be
        // read.
        QTest::newRow("modified") << true << qint64(1 << 20) << "Le rapport a été modifié. Sauvegardez-le auparavant.";
        QTest::newRow("too full") << false << qint64(1000) << "Espace disque insuffisant ou lecteur inaccessible !";
        QTest::newRow("unreadable") << false << qint64(-1) << "Espace disque insuffisant ou lecteur inaccessible !";
    }
    void archiveRefusals()
    {
        QFETCH(bool, modified);
        QFETCH(qint64, free);
        QFETCH(QString, message);
        AppEnv env;
        const QString job = env.reports + "Chantier.KLD";
        writeJob(job, 3);
        QVERIFY(QFileInfo(job).size() > 1000);
        Window win;
        plat::ScriptedDialogs dialogs;
        QVERIFY(win.w->FileCommands().OpenReport(job));
        RapportPenetro->Modifie = modified;
        const QString drive = env.path("drive");
        QDir().mkpath(drive);
        // The volume choice and the free space are replaced by lambdas, so the command runs
        // against a folder of the temporary directory instead of a real drive.
        win.w->FileCommands().ChooseArchiveVolume = [&](QString& root) {
            root = drive;
            return true;
        };
        win.w->FileCommands().FreeSpaceOf = [&](const QString&) { return free; };
        win.w->FileCommands().BtnArchivageVersClick();
        QCOMPARE(dialogs.shownTexts(), QStringList{message});
        // After each refusal, nothing was copied to the volume.
        QVERIFY(!QFile::exists(drive + "/Chantier.KLD"));
    }

    void archiveCopies()
    {
        AppEnv env;
        const QString job = env.reports + "Chantier.KLD";
        writeJob(job, 3);
        const QByteArray jobBytes = testsupport::readBytes(job);
        Window win;
        plat::ScriptedDialogs dialogs;
        QVERIFY(win.w->FileCommands().OpenReport(job));
        QVERIFY(win.w->BtnArchivageVers->isEnabled());
        const QString drive = env.path("drive");
        QDir().mkpath(drive);
        const QByteArray older(500, 'o');
        testsupport::writeBytes(drive + "/Chantier.KLD", older);
        bool asked = false;
        win.w->FileCommands().ChooseArchiveVolume = [&](QString& root) {
            asked = true;
            root = drive;
            return true;
        };
        // A write that fails half way leaves the older copy whole.
        {
            // The 1000-byte limit is smaller than the job file, so the copy fails part of the way
            // through.
            FileSizeLimit limit(1000);
            win.w->FileCommands().BtnArchivageVersClick();
        }
        QVERIFY(asked);
        QCOMPARE(dialogs.shownTexts(), QStringList{"Le transfert n'a pas pu être mené à terme correctement !\nVeuillez "
                                                "corriger le problème puis renouveler l'opération."});
        QCOMPARE(testsupport::readBytes(drive + "/Chantier.KLD"), older);
        // Hidden files are counted too, so a leftover temporary file, even one whose name starts
        // with a dot, would make the count two.
        QCOMPARE(QDir(drive).entryList(QDir::Files | QDir::Hidden).size(), 1);   // no temporary left
        // Then the copy replaces it silently.
        dialogs.clear();
        // With the limit gone, the copy replaces the older file and the success message is shown.
        win.w->FileCommands().BtnArchivageVersClick();
        QCOMPARE(dialogs.shownTexts(), QStringList{"Le transfert s'est effectué avec succés"});
        QCOMPARE(testsupport::readBytes(drive + "/Chantier.KLD"), jobBytes);
        // Cancelled volume choice: nothing.
        dialogs.clear();
        // A cancelled volume choice ends the command with no message.
        win.w->FileCommands().ChooseArchiveVolume = [](QString&) { return false; };
        win.w->FileCommands().BtnArchivageVersClick();
        QVERIFY(dialogs.shown().empty());
    }

    void archiveReplacesPlantedLink()
    {
        // The archive's name on the volume planted as a link to a document: the copy replaces
        // the link, the document stays as it was.
        AppEnv env;
        const QString job = env.reports + "Chantier.KLD";
        writeJob(job, 2);
        Window win;
        plat::ScriptedDialogs dialogs;
        QVERIFY(win.w->FileCommands().OpenReport(job));
        const QString drive = env.path("drive");
        QDir().mkpath(drive);
        const QString document = env.path("document.txt");
        testsupport::writeBytes(document, "the user's document");
        // The archive's name on the volume is a symbolic link to the user's document.
        QVERIFY(QFile::link(document, drive + "/Chantier.KLD"));
        win.w->FileCommands().ChooseArchiveVolume = [&](QString& root) {
            root = drive;
            return true;
        };
        win.w->FileCommands().BtnArchivageVersClick();
        QCOMPARE(dialogs.shownTexts(), QStringList{"Le transfert s'est effectué avec succés"});
        // The copy replaced the link with a regular file holding the job, and the document the
        // link pointed to is unchanged.
        QVERIFY(!QFileInfo(drive + "/Chantier.KLD").isSymLink());
        QCOMPARE(testsupport::readBytes(drive + "/Chantier.KLD"), testsupport::readBytes(job));
        QCOMPARE(testsupport::readBytes(document), QByteArray("the user's document"));
    }

    void archiveVolumes()
    {
        // Whatever this machine mounts: only writable volumes of real file systems.
        for (const ArchiveVolume& v : ArchiveVolumes()) {
            QVERIFY(QFileInfo(v.root).isWritable());
            QVERIFY(!v.root.startsWith("/proc") && !v.root.startsWith("/sys"));
        }
        // A path that cannot be read reports -1 free bytes, the value of the "unreadable" row
        // above.
        QCOMPARE(VolumeFreeBytes("/nonexistent/volume"), qint64(-1));
    }
};

QTEST_MAIN(TestJobCommands)
#include "tst_jobcommands.moc"
