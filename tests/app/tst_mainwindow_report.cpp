// The report commands of the main window with the real report pages: the PDF export shows the
// cover page meanwhile and the same test afterwards; "Update OSD" with the console closed does
// nothing; e-mail reports of earlier runs are cleared at start.
#include "AppFixture.h"
#include "app/ReportCommands.h"
#include "model/Folders.h"
#include "report/PdfTools.h"
#include "report/SuperPrint.h"
#include "support/ScriptedDialogs.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QtTest>

using namespace apptest;

class TestMainWindowReport : public QObject {
    Q_OBJECT
private slots:
    // With test 2 selected, the export runs while the message handler samples the tree; afterwards
    // the selection must be test 2 again and the viewer must get only the PDF.
    void exportShowsTheCoverThenTheSameTest()
    {
        AppEnv env;
        const QString job = env.path("reports/CHANTIER.KLD");
        writeJob(job, 3);
        Window win;
        TMainWindow& w = *win.w;
        QVERIFY(w.FileCommands().OpenReport(job));
        w.Tree().SelectTest(2);
        QTRY_VERIFY(w.FormDisplay->currentWidget() == win.view);
        QStringList opened;
        // The file handed to the viewer is recorded here instead of being opened.
        SuperPrint.OpenFile = [&](const QString& f) { opened << f; };
        bool coverDuringRun = false;
        plat::ScriptedDialogs dialogs;
        dialogs.answer(plat::mrNo);   // no watermark
        // Runs whenever a box is shown during the export: it records whether the cover page is up
        // at that moment and closes the box with mrNone.
        dialogs.onMessage = [&](const plat::ScriptedDialogs::Shown&) {
            coverDuringRun = w.Tree().CoverPageShown();
            return int(plat::mrNone);
        };
        w.ReportCommands().ExportReportPDF(env.path("reports/CHANTIER"), true);
        QVERIFY(coverDuringRun);
        const QString pdf = env.path("reports/CHANTIER.PDF");
        QCOMPARE(opened, QStringList{pdf});
        // QTRY_VERIFY polls while processing events, so the view may come back after the export
        // call returns.
        QTRY_VERIFY(w.FormDisplay->currentWidget() == win.view);
        QCOMPARE(w.Tree().SelectedTest(), 2);
        const QString text = pdftools::run("pdftotext", {"-layout", pdf, "-"});
        const int pages = SuperPrint.PageCount;
        QVERIFY(pages >= 3);
        // The footer must carry the engine's page count: with PageCount 3, the text must hold
        // "Page : 1/3" and "Page : 3/3". On failure the first 400 characters are printed.
        QVERIFY2(text.contains(QString("Page : 1/%1").arg(pages)), qPrintable(text.left(400)));
        QVERIFY(text.contains(QString("Page : %1/%1").arg(pages)));
        SuperPrint.OpenFile = nullptr;
    }

    void updateOsdWithTheConsoleClosedDoesNothing()
    {
        AppEnv env;
        Window win;
        plat::ScriptedDialogs dialogs;
        // The console link starts closed, so clicking the button must show no box and request no
        // file.
        QVERIFY(!win.w->Links().VaCommOSD.isOpen());
        win.w->dxBarLargeButton1Click();
        QVERIFY(dialogs.shown().empty());
        QVERIFY(dialogs.fileRequests().empty());
    }

    void oldMailReportsClearedAtStart()
    {
        AppEnv env;
        const QString mail = GetDataFolder() + "mail/";
        // Folder names use the timestamp pattern: one is two days old, the other one minute old.
        const QString old = mail + QDateTime::currentDateTime().addDays(-2).toString("yyyyMMdd-hhmmss-zzz");
        const QString recent = mail + QDateTime::currentDateTime().addSecs(-60).toString("yyyyMMdd-hhmmss-zzz");
        QVERIFY(QDir().mkpath(old) && QDir().mkpath(recent));
        // Building the window runs the start-up clearing: only the two-day-old folder is removed.
        Window win;
        QVERIFY(!QDir(old).exists());
        QVERIFY(QDir(recent).exists());
    }
};

QTEST_MAIN(TestMainWindowReport)
#include "tst_mainwindow_report.moc"
