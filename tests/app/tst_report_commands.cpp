// The report commands: print (range, copies, cancel), PDF export (name, protection, selection
// restored), e-mail through xdg-email with MAILER recording the call, and page set-up.
#include "app/ReportCommands.h"
#include "app/TransMailForm.h"
#include "model/RapportPenetro.h"
#include "report/PdfTools.h"
#include "model/Settings.h"
#include "platform/Mail.h"
#include "platform/ui/Printers.h"
#include "report/ImpDlg.h"
#include "report/ImpressionDlg.h"
#include "report/MiseEnPageDlg.h"
#include "report/PreviewProForm.h"
#include "report/RecordingTarget.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

#include <stdexcept>

namespace {
// The commands over a report of `pages` pages, with the main window's hooks recorded.
struct Commands {
    // Tests the report commands by wiring them to a print engine whose hooks append to a string
    // log instead of touching windows, viewers or the main window, then running each command and
    // checking the engine's settings, the order of the log, the message texts and the files
    // written. The Commands fixture builds the pages, draws them (throwing on a chosen page), and
    // runs dialogs through a lambda that fills their controls. In print mode 1 it can hand the
    // engine a recording target. Mail tests point MAILER at a generated shell script so
    // xdg-email's call is captured in files, and they set MAILER back to /bin/true at their end.
    TSuperPrint engine;
    TImpDlg progress;
    TRapportPenetro job;
    // Must stay after `engine`: members are built in declaration order, so moving this line up
    // would hand the commands an engine that does not exist yet.
    TReportCommands commands{engine};
    // Every hook appends one line here, and tests compare the order: for a print, "dialog
    // Imprimer" comes first and "chart" comes last.
    QStringList log;
    // Page count given to the engine by BuildPages; the default of 5 is what the PageMax, "Pages:
    // 5" and outline-count checks expect.
    int pages = 5;
    // Page whose drawing throws "page illisible"; pages start at 1, so the default 0 never throws.
    int throwPage = 0;
    // Returned by TestNodeSelected; when true, a successful or failed export ends with "test" in
    // the log.
    bool testSelected = false;
    std::function<void(QDialog&)> answer;   // fills a dialog's controls
    // Returned by ExecDialog for every dialog; QDialog::Rejected stands for the user cancelling.
    int dialogResult = QDialog::Accepted;

    // Passing false leaves TargetFactory unset so the engine uses its own target; the PDF and
    // printer-file tests need this to get real files.
    explicit Commands(bool recordPrinter = true)
    {
        engine.ProgressDialog = &progress;
        // A fixed 100 % font size keeps the drawn text independent of the settings.
        engine.FontPercent = [] { return 100; };
        engine.AutoLaunch = false;
        // A written file is opened through this hook, so the opening shows up as "open <path>" in
        // the log.
        engine.OpenFile = [this](const QString& f) { log << "open " + f; };
        if (recordPrinter)
            engine.TargetFactory = [this](int mode) -> std::unique_ptr<TReportTarget> {
                if (mode == 1)
                    return std::make_unique<RecordingTarget>(log);
                return nullptr;
            };
        // A path with a space and an accented letter, used as given in the print title and in the
        // suggested "RUE DES ÉCOLES.PDF".
        job.NomFichier = "/chantiers/RUE DES ÉCOLES.KLD";
        // Marge 15 and MargeH 8 reappear as the engine's LeftMargin and TopMargin after a print.
        job.Entete.Marge = 15;
        job.Entete.MargeH = 8;
        commands.Job = &job;
        // Fills pages 1..pages, so the array is indexed from 1; the captions run "p1" to "p5" with
        // the default.
        commands.BuildPages = [this] {
            engine.PageCount = std::uint16_t(pages);
            for (int p = 1; p <= pages; ++p)
                engine.Pages[p].Caption = QString("p%1").arg(p);
        };
        // The page is logged before the throw, so a failing page still shows as "draw N". `last`
        // is set only on the final page, for example p = 5 of 5.
        commands.DrawPage = [this](std::uint16_t p, bool& last) {
            log << QString("draw %1").arg(p);
            // Draws one line of text at the device position of logical (100, 100), so every page
            // of a real PDF has content.
            engine.TextOut(engine.ToDeviceX(100), engine.ToDeviceY(100), QString("Page %1").arg(p));
            if (p == throwPage)
                throw std::runtime_error("page illisible");
            last = p == engine.PageCount;
        };
        commands.TestNodeSelected = [this] { return testSelected; };
        commands.ShowCoverPage = [this] { log << "cover"; };
        commands.SelectCurrentTestNode = [this] { log << "test"; };
        commands.RepaintChart = [this] { log << "chart"; };
        // Shows and hides the dialog without running its event loop, so the answer lambda sees it
        // after its show step. The title is logged after the answer, and the preset result is
        // returned.
        commands.ExecDialog = [this](QDialog& d) {
            d.show();   // runs the show step
            if (answer)
                answer(d);
            d.hide();
            log << "dialog " + d.windowTitle();
            return dialogResult;
        };
    }
};

// A mail program for xdg-email: records the mailto URL it gets and the files of the folder at
// that moment (files.txt), optionally waits until the test creates "go" (at most 20 s), then
// exits with the given code.
QString mailerScript(const QString& folder, int exitCode, bool waitForGo = false)
{
    // The exit code is part of the script name, so scripts for different codes in one folder do
    // not overwrite each other.
    const QString script = folder + QString("/mailer%1.sh").arg(exitCode);
    // 400 rounds of 0.05 s give the 20 s ceiling. The loop ends early once the test creates "go".
    const QString wait = waitForGo ? QString("i=0\n"
                                             "while [ ! -e \"%1/go\" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n")
                                         .arg(folder)
                                   : QString();
    // %1 is the folder, %2 the exit code and %3 the optional wait. $1 is the mailto URL xdg-email
    // passes. The file list is written to files.tmp and then moved, so a reader never sees half a
    // list. The wait comes after the list, so files.txt exists while the script is still blocked.
    testsupport::writeBytes(script, QString("#!/bin/sh\n"
                                            "printf '%s\\n' \"$1\" > \"%1/mailto.txt\"\n"
                                            "find \"%1\" -type f > \"%1/files.tmp\"\n"
                                            "mv \"%1/files.tmp\" \"%1/files.txt\"\n"
                                            "%3"
                                            "exit %2\n")
                                        .arg(folder)
                                        .arg(exitCode)
                                        .arg(wait)
                                        .toUtf8());
    // Owner execute permission lets xdg-email run the script as MAILER.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}
} // namespace

class TestReportCommands : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Never the desktop's own mail program, even after a test that ended early.
        qputenv("MAILER", "/bin/true");
    }

    // ".PDF" is appended unless the name already ends in .pdf in any case: "rapport.kld" becomes
    // "rapport.kld.PDF", and the extension is not replaced.
    void pdfNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no extension") << "rapport" << "rapport.PDF";
        QTest::newRow("lower case") << "rapport.pdf" << "rapport.pdf";
        QTest::newRow("mixed case") << "x.Pdf" << "x.Pdf";
        QTest::newRow("other extension") << "rapport.kld" << "rapport.kld.PDF";
    }
    void pdfNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(WithPdfExtension(name), expected);
    }

    // first/last are the engine's expected page bounds and drawn is the expected run of draw/sheet
    // lines. A range of 4-9 on 5 pages is cut to 4-5. Two collated copies of 2-3 repeat 2,3,2,3,
    // with a sheet between pages but none after the last.
    void print_data()
    {
        QTest::addColumn<bool>("range");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("pages 2-3, 2 copies, collated") << true << 2 << 3 << 2 << 2 << 3
            << "draw 2,sheet,draw 3,sheet,draw 2,sheet,draw 3";
        QTest::newRow("range 4-9 of 5: clamped") << true << 4 << 9 << 1 << 4 << 5 << "draw 4,sheet,draw 5";
        QTest::newRow("whole report") << false << 0 << 0 << 1 << 1 << 5
            << "draw 1,sheet,draw 2,sheet,draw 3,sheet,draw 4,sheet,draw 5";
    }
    void print()
    {
        QFETCH(bool, range);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, copies);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, drawn);
        plat::ScriptedDialogs dialogs;
        // The answer queued here goes to the watermark question, which the print asks after its
        // dialog.
        dialogs.answer(plat::mrNo);   // no watermark
        // Without a print queue the printer is the built-in PDF one, which asks for its file.
        dialogs.answerFile(dir.filePath("print.PDF"));
        Commands c;
        // Runs while the print dialog is up. PageMax 5 shows the pages were built before the
        // dialog, and Mode 1 with one copy shows the run was prepared before it too.
        c.answer = [&](QDialog& d) {
            auto& dlg = dynamic_cast<TImpressionDlg&>(d);
            // Pages counted before the dialog; the run's mode and one copy already set
            QCOMPARE(dlg.PageMax, 5);
            QCOMPARE(c.engine.Mode, 1);
            QCOMPARE(c.engine.Copies, 1);
            QVERIFY(dlg.BtnTout->isChecked());
            // Checking BtnPage selects the range; in the whole-report row it stays unchecked and
            // BtnTout decides.
            dlg.BtnPage->setChecked(range);
            dlg.PageDebut = from;
            dlg.PageFin = to;
            dlg.NbCopies = copies;
        };
        c.commands.PrintItemClick();
        QCOMPARE(c.engine.Mode, 1);
        QCOMPARE(c.engine.FirstPage, first);
        QCOMPARE(c.engine.LastPage, last);
        QCOMPARE(c.engine.Copies, copies);
        // A print uses zoom 1 and takes its margins from the job header set in the fixture.
        QCOMPARE(c.engine.Zoom, 1.0);
        QCOMPARE(c.engine.LeftMargin, 15);
        QCOMPARE(c.engine.TopMargin, 8);
        QCOMPARE(c.engine.Title, QString("Strativore - RUE DES ÉCOLES.KLD"));
        QVERIFY(!c.engine.Watermark);
        QCOMPARE(dialogs.shown().size(), size_t(1));
        QCOMPARE(dialogs.shown()[0].text, QString("Voulez-vous imprimer le filigrane 'PROVISOIRE' ?"));
        QCOMPARE(c.log.first(), QString("dialog Imprimer"));
        // Keeps only the draw and sheet lines, dropping the dialog and chart entries around them.
        QCOMPARE(c.log.filter(QRegularExpression("^(draw|sheet)")).join(','), drawn);
        QCOMPARE(c.log.last(), QString("chart"));
    }

    // A rejected print dialog ends the run before the watermark question and any drawing, but the
    // chart is still repainted.
    void printCancelled()
    {
        plat::ScriptedDialogs dialogs;
        Commands c;
        c.dialogResult = QDialog::Rejected;
        c.commands.PrintItemClick();
        QVERIFY(dialogs.shown().empty());   // no watermark question
        QCOMPARE(c.log, QStringList({"dialog Imprimer", "chart"}));
    }

    // The built-in PDF printer: a file is asked for; cancelling it prints nothing.
    void printToPdfFilePrinterAsksForTheFile()
    {
        plat::ScriptedDialogs dialogs;
        // No recording target here, so the engine prints through the real QPrinter to the PDF file
        // printer.
        Commands c(false);
        QVERIFY(plat::selectPrinter(c.engine.Printer(), plat::PdfFilePrinterName));
        // An empty output file name makes the print ask for a file; no answer is queued for the
        // first call, so that request is cancelled.
        c.engine.Printer().setOutputFileName(QString());
        c.commands.PrintItemClick();   // file dialog cancelled
        QCOMPARE(dialogs.fileRequests().size(), size_t(1));
        QVERIFY(!c.log.contains("draw 1"));
        const QString file = dir.filePath("imprime.PDF");
        dialogs.answerFile(file);
        dialogs.answer(plat::mrNo);
        // With a file answer and a watermark answer queued, the second call prints all five pages.
        c.commands.PrintItemClick();
        QVERIFY(c.log.contains("draw 5"));
        // pdfinfo confirms that all five drawn pages reached the file.
        QCOMPARE(pdftools::run("pdfinfo", {file}).contains(QRegularExpression("Pages:\\s+5")), true);
    }

    // The chosen file lies in folders that do not exist, so starting the print fails. The second
    // box, after the watermark question, names the printer and the path.
    void printFailureNamesThePrinter()
    {
        plat::ScriptedDialogs dialogs;
        Commands c(false);
        QVERIFY(plat::selectPrinter(c.engine.Printer(), plat::PdfFilePrinterName));
        dialogs.answerFile(dir.filePath("absent/folder/x.PDF"));
        dialogs.answer(plat::mrNo);
        c.commands.PrintItemClick();
        QCOMPARE(dialogs.shown().size(), size_t(2));
        QCOMPARE(dialogs.shown()[1].text,
                 "Impossible de démarrer l'impression sur Fichier PDF (" + dir.filePath("absent/folder/x.PDF") + ")");
    }

    void exportPdf()
    {
        plat::ScriptedDialogs dialogs;
        // Yes to the watermark question sets Watermark on the engine.
        dialogs.answer(plat::mrYes);   // watermark
        Commands c(false);
        c.engine.SecretFolder = dir.filePath("secret");
        c.testSelected = true;
        const QString name = dir.filePath("rapport");
        // With `true` the cover page is shown first and the test node is selected again at the
        // end; the name has no extension, so the file gets ".PDF".
        QCOMPARE(c.commands.ExportReportPDF(name, true), TRunResult::Completed);
        const QString file = name + ".PDF";
        QVERIFY(c.engine.Watermark);
        QCOMPARE(c.log.first(), QString("cover"));
        // The last two log lines show the file is opened first and the test node is selected again
        // after it.
        QCOMPARE(c.log.mid(c.log.size() - 2), QStringList({"open " + file, "test"}));
        const QString info = pdftools::run("pdfinfo", {file});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+5")), qPrintable(info));
        // pdfinfo reports the file as encrypted, with printing allowed but copying and changing
        // refused.
        QVERIFY2(info.contains(QRegularExpression("Encrypted:\\s+yes \\(print:yes copy:no change:no")),
                 qPrintable(info));
        // qpdf's JSON outline dump holds one "title" per page, so five pages give five titles.
        const QString outlines = pdftools::run("qpdf", {"--json=2", "--json-key=outlines", file});
        QCOMPARE(outlines.count("\"title\""), 5);
    }

    // The first call has no file answer queued, so the save request is cancelled: nothing is
    // logged and no box appears. The request itself is still checked for its title, folder,
    // suggested name and overwrite prompt.
    void exportPdfCommandAsksForTheName()
    {
        plat::ScriptedDialogs dialogs;
        Commands c(false);
        c.engine.SecretFolder = dir.filePath("secret");
        // The reports folder comes from the settings, and its trailing slash is kept in the
        // request's folder.
        ConfigurationDlg().RepertoireRapports = dir.path() + "/";
        c.commands.ExportPDFBtnClick();   // cancelled: nothing
        QCOMPARE(dialogs.fileRequests().size(), size_t(1));
        const plat::FileDialogRequest& r = dialogs.fileRequests()[0];
        QCOMPARE(r.kind, plat::FileDialogRequest::Save);
        QCOMPARE(r.title, QString("Export au format Acrobat"));
        QCOMPARE(r.folder, dir.path() + "/");
        // The suggested name is the job file's base name with .KLD replaced by .PDF.
        QCOMPARE(r.fileName, QString("RUE DES ÉCOLES.PDF"));
        QCOMPARE(r.defaultExt, QString("PDF"));
        QVERIFY(r.overwritePrompt);
        QVERIFY(c.log.isEmpty());
        QVERIFY(dialogs.shown().empty());
        // Chosen: written and opened
        const QString file = dir.filePath("choisi.pdf");
        dialogs.answerFile(file);
        dialogs.answer(plat::mrNo);
        // The chosen name already ends in lower-case .pdf, so it is kept as is; the export
        // encrypts, writes and opens that exact path.
        c.commands.ExportPDFBtnClick();
        QCOMPARE(c.log.last(), "open " + file);
        QVERIFY(c.engine.EncryptPdf);
        QVERIFY(QFile::exists(file));
    }

    void exportPdfRestoresTheSelectionAfterAFailure()
    {
        plat::ScriptedDialogs dialogs;
        dialogs.answer(plat::mrNo);
        Commands c(false);
        c.engine.SecretFolder = dir.filePath("secret");
        c.testSelected = true;
        // Drawing page 2 throws, so the export fails part-way through.
        c.throwPage = 2;
        const QString file = dir.filePath("echec.PDF");
        QCOMPARE(c.commands.ExportReportPDF(file, true), TRunResult::Failed);
        // A failed export leaves no file at the requested path.
        QVERIFY(!QFile::exists(file));
        // The selection is still restored after the failure, and the exception's text is shown as
        // the last box.
        QCOMPARE(c.log.last(), QString("test"));
        QCOMPARE(dialogs.shown().back().text, QString("page illisible"));
        // With the cover page shown, nothing is selected again.
        Commands cover(false);
        cover.engine.SecretFolder = dir.filePath("secret");
        // Queued again because the first export used up the earlier answer.
        dialogs.answer(plat::mrNo);
        QCOMPARE(cover.commands.ExportReportPDF(dir.filePath("couverture"), false), TRunResult::Completed);
        QVERIFY(!cover.log.contains("cover") && !cover.log.contains("test"));
    }

    // kld and pdf choose the attachments and exitCode is the mail script's exit code. box is the
    // expected last message, or empty when no box beyond the watermark question may appear.
    void mail_data()
    {
        QTest::addColumn<bool>("kld");
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("box");
        QTest::newRow("job file only") << true << false << 0 << "";
        QTest::newRow("both") << true << true << 0 << "";
        QTest::newRow("pdf only") << false << true << 0 << "";
        // xdg-email reports a failed mail program as 4
        QTest::newRow("mail program fails") << true << false << 1 << "Result :4";
    }
    void mail()
    {
        QFETCH(bool, kld);
        QFETCH(bool, pdf);
        QFETCH(int, exitCode);
        QFETCH(QString, box);
        QTemporaryDir data;
        // MAILER makes xdg-email run the recording script instead of a desktop mail program.
        qputenv("MAILER", mailerScript(data.path(), exitCode).toUtf8());
        // A send folder of two days ago goes; other entries stay.
        const QString old = data.filePath("mail/") + QDateTime::currentDateTime().addDays(-2).toString("yyyyMMdd-hhmmss-zzz");
        QVERIFY(QDir().mkpath(old));
        QVERIFY(QDir().mkpath(data.filePath("mail/notes")));

        plat::ScriptedDialogs dialogs;
        dialogs.answer(plat::mrNo);   // watermark, asked only for the PDF
        Commands c(false);
        c.engine.SecretFolder = dir.filePath("secret");
        c.commands.DataFolder = data.path() + "/";
        c.job.NomFichier = data.filePath("RUE DES ÉCOLES.KLD");
        testsupport::writeBytes(c.job.NomFichier, "job");
        // The send button starts disabled and is enabled once either attachment box is checked.
        c.answer = [&](QDialog& d) {
            auto& form = dynamic_cast<TTransMailForm&>(d);
            QVERIFY(!form.BtnEnvoyer->isEnabled());
            form.CBFichierSource->setChecked(kld);
            form.CBRapportPDF->setChecked(pdf);
            QVERIFY(form.BtnEnvoyer->isEnabled());
        };
        QSignalSpy finished(&c.commands, &TReportCommands::mailFinished);
        c.commands.BtnSendMailClick();
        // mailFinished comes only after the mail program ends; its argument is 0 on success and 4
        // when the program fails.
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.at(0).at(0).toInt(), exitCode == 0 ? 0 : 4);
        QVERIFY(!QDir(old).exists());
        QVERIFY(QDir(data.filePath("mail/notes")).exists());

        const QString mailto = QString::fromUtf8(testsupport::readBytes(data.filePath("mailto.txt"))).trimmed();
        QVERIFY2(mailto.startsWith("mailto:?"), qPrintable(mailto));
        // Line ends in the body are CR LF, never a doubled CR.
        QVERIFY(!mailto.contains("%0D%0D"));
        const QUrlQuery query(QUrl(mailto).query());
        QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded),
                 "Envoi de fichiers depuis Strativore V8 le " + QDate::currentDate().toString("dd/MM/yyyy"));
        QStringList attached;
        // Collects the attach items in URL order; the expected order is the PDF first, then the
        // job file.
        for (const auto& item : query.queryItems(QUrl::FullyDecoded))
            if (item.first == "attach")
                attached << item.second;
        QStringList expected;
        QString lines;
        if (pdf) {
            // The "2*" pattern matches the dated send folders; exactly one new one holds the
            // exported PDF.
            const QStringList sends = QDir(data.filePath("mail")).entryList({"2*"}, QDir::Dirs);
            QCOMPARE(sends.size(), 1);
            expected << data.filePath("mail/" + sends[0] + "/RUE DES ÉCOLES.PDF");
            lines += "   - RUE DES ÉCOLES.PDF\r\n";
            QVERIFY(c.engine.Watermark == false);
            QCOMPARE(dialogs.shown()[0].text, QString("Voulez-vous imprimer le filigrane 'PROVISOIRE' ?"));
        } else {
            // Without the PDF the watermark question is never asked and no send folder is made.
            QVERIFY(dialogs.shown().empty() || dialogs.shown()[0].text != "Voulez-vous imprimer le filigrane 'PROVISOIRE' ?");
            QVERIFY(QDir(data.filePath("mail")).entryList({"2*"}, QDir::Dirs).isEmpty());
        }
        if (kld) {
            expected << c.job.NomFichier;
            lines += "   - RUE DES ÉCOLES.KLD\r\n";
        }
        QCOMPARE(attached, expected);
        // There when the mail program read them, and still there once it has ended.
        const QStringList present =
            QString::fromUtf8(testsupport::readBytes(data.filePath("files.txt"))).split('\n', Qt::SkipEmptyParts);
        // Each attachment was present while the script ran (files.txt) and is still there after
        // mailFinished.
        for (const QString& f : expected) {
            QVERIFY2(present.contains(f), qPrintable(f));
            QVERIFY2(QFile::exists(f), qPrintable(f));
        }
        // The shell drops the last line end.
        lines.chop(2);
        QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded),
                 "Fichier(s) transmis depuis Stratovire V8 :\r\n\r\n" + lines);
        if (box.isEmpty())
            QVERIFY(dialogs.shown().size() == (pdf ? 1u : 0u));
        else
            QCOMPARE(dialogs.shown().back().text, box);
        // Resets MAILER so later tests never reach the recording script of a deleted folder.
        qputenv("MAILER", "/bin/true");
    }

    // The window goes on while the mail program runs: the command returns at once and the
    // result comes when the mail program ends.
    void mailDoesNotWaitForTheMailProgram()
    {
        // The script lists the files and then blocks until "go" exists, so the test can look while
        // the mail program is still running.
        QTemporaryDir data;
        qputenv("MAILER", mailerScript(data.path(), 0, true).toUtf8());
        plat::ScriptedDialogs dialogs;
        Commands c(false);
        c.commands.DataFolder = data.path() + "/";
        c.job.NomFichier = data.filePath("A.KLD");
        testsupport::writeBytes(c.job.NomFichier, "job");
        c.answer = [&](QDialog& d) { dynamic_cast<TTransMailForm&>(d).CBFichierSource->setChecked(true); };
        QSignalSpy finished(&c.commands, &TReportCommands::mailFinished);
        c.commands.BtnSendMailClick();
        // No signal yet: the command returned while the script still runs or has not started.
        QVERIFY(finished.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(data.filePath("files.txt")), 30000);
        QVERIFY(finished.isEmpty());
        // Creating "go" lets the script exit 0, and only then does mailFinished come.
        testsupport::writeBytes(data.filePath("go"), "");
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
        QVERIFY(dialogs.shown().empty());
        qputenv("MAILER", "/bin/true");
    }

    void mailStopsWhenThePdfFails()
    {
        QTemporaryDir data;
        qputenv("MAILER", mailerScript(data.path(), 0).toUtf8());
        plat::ScriptedDialogs dialogs;
        dialogs.answer(plat::mrNo);
        Commands c(false);
        c.engine.SecretFolder = dir.filePath("secret");
        c.commands.DataFolder = data.path() + "/";
        // Page 1 throws, so making the PDF fails before anything is sent.
        c.throwPage = 1;
        c.answer = [&](QDialog& d) {
            auto& form = dynamic_cast<TTransMailForm&>(d);
            form.CBFichierSource->setChecked(true);
            form.CBRapportPDF->setChecked(true);
        };
        QSignalSpy finished(&c.commands, &TReportCommands::mailFinished);
        c.commands.BtnSendMailClick();
        // No mailFinished within 500 ms, no mailto.txt and an empty mail folder: the mail program
        // never ran and the send folder was removed.
        QVERIFY(!finished.wait(500));
        QVERIFY(!QFile::exists(data.filePath("mailto.txt")));
        QVERIFY(QDir(data.filePath("mail")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        QCOMPARE(dialogs.shown().back().text, QString("page illisible"));
        qputenv("MAILER", "/bin/true");
    }

    void mailProgramMissing()
    {
        QTemporaryDir data;
        plat::ScriptedDialogs dialogs;
        Commands c(false);
        c.commands.DataFolder = data.path() + "/";
        // A program path that does not exist: the start fails, mailFinished carries -1, and one
        // box names the program.
        c.commands.MailProgram = data.filePath("absent-xdg-email");
        c.job.NomFichier = data.filePath("A.KLD");
        testsupport::writeBytes(c.job.NomFichier, "job");
        c.answer = [&](QDialog& d) { dynamic_cast<TTransMailForm&>(d).CBFichierSource->setChecked(true); };
        QSignalSpy finished(&c.commands, &TReportCommands::mailFinished);
        c.commands.BtnSendMailClick();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toInt(), -1);
        QCOMPARE(dialogs.shown().size(), size_t(1));
        QCOMPARE(dialogs.shown()[0].text,
                 "Impossible de lancer le programme de messagerie (" + data.filePath("absent-xdg-email") + ").");
    }

    void mailCancelled()
    {
        plat::ScriptedDialogs dialogs;
        Commands c(false);
        // Rejecting the transmission form ends the command with only the dialog logged and no box
        // shown.
        c.dialogResult = QDialog::Rejected;
        QSignalSpy finished(&c.commands, &TReportCommands::mailFinished);
        c.commands.BtnSendMailClick();
        QVERIFY(dialogs.shown().empty());
        QCOMPARE(c.log, QStringList({"dialog Transmission par email"}));
    }

    void pageSetupCommand()
    {
        Commands c;
        // The page set-up dialog gets the commands' job.
        c.answer = [&](QDialog& d) { QCOMPARE(dynamic_cast<TMiseEnPageDlg&>(d).Job, &c.job); };
        c.commands.ConfigImpItemClick();
        QCOMPARE(c.log, QStringList({"dialog Mise en page du rapport"}));
    }

    void previewCommand()
    {
        plat::ScriptedDialogs dialogs;
        // Yes to the watermark question, so the preview shows the watermark.
        dialogs.answer(plat::mrYes);
        Commands c;
        c.answer = [&](QDialog& d) {
            auto& preview = dynamic_cast<TPreviewProForm&>(d);
            // Maximised, and the whole work area where maximising is not done
            QVERIFY(preview.windowState() & Qt::WindowMaximized);
            QCOMPARE(preview.normalGeometry(), QGuiApplication::primaryScreen()->availableGeometry());
            QCOMPARE(preview.CurrentPage, 1);
            // The preview runs in mode 0 with the pages already built and opens on page 1.
            QCOMPARE(c.engine.Mode, 0);
            QCOMPARE(c.engine.PageCount, 5);
            // Maximised even without a window manager to honour the state.
            QCOMPARE(preview.size(), preview.screen()->availableGeometry().size());
        };
        c.commands.PreviewItemClick();
        QVERIFY(c.engine.Watermark);
        // The cover page is shown first, page 1 is drawn for the preview, and the chart is
        // repainted last.
        QCOMPARE(c.log.first(), QString("cover"));
        QVERIFY(c.log.contains("draw 1"));
        QCOMPARE(c.log.last(), QString("chart"));
    }
};

QTEST_MAIN(TestReportCommands)
#include "tst_report_commands.moc"
