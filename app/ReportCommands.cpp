/*
 * Carries out the window's report commands on one shared TSuperPrint engine. A print or PDF run
 * first counts pages with countPages, then sets its mode, page range, margins, watermark and
 * callbacks on the engine and calls execute, which shows a failure itself. The four dialogs are
 * built lazily on first use. The hooks set by the window and the replaceable ExecDialog,
 * BuildPages and DrawPage keep the commands apart from the window. BtnSendMailClick reuses
 * ExportReportPDF to write a temporary PDF before handing the mail to an external program without
 * waiting for it.
 */
#include "app/ReportCommands.h"

#include "app/TransMailForm.h"
#include "model/Folders.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/DateTime.h"
#include "platform/ui/Dialogs.h"
#include "platform/Files.h"
#include "platform/Mail.h"
#include "platform/ui/Printers.h"
#include "platform/ui/WindowState.h"
#include "report/ImpressionDlg.h"
#include "report/MiseEnPageDlg.h"
#include "report/PreviewProForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QRadioButton>

#include <algorithm>

// Only the end of the name is checked: "rapport.Pdf" is kept as it is, while "rapport" and
// "rapport.txt" get ".PDF" appended, giving "rapport.PDF" and "rapport.txt.PDF".
QString WithPdfExtension(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return fileName;
    return fileName + QStringLiteral(".PDF");
}

// Only the file names of the paths are listed, one indented line each. An empty path adds no line,
// so with both empty the body is the heading alone.
QString MailBody(const QString& pdf, const QString& job)
{
    // xdg-email turns each line end into CR LF itself.
    QString body = QStringLiteral("Fichier(s) transmis depuis Stratovire V8 :\n\n");
    if (!pdf.isEmpty())
        body += QStringLiteral("   - ") + QFileInfo(pdf).fileName() + QLatin1Char('\n');
    if (!job.isEmpty())
        body += QStringLiteral("   - ") + QFileInfo(job).fileName() + QLatin1Char('\n');
    return body;
}

QString MailSubject()
{
    // The short date as the report pages write it, not the desktop's language.
    return QStringLiteral("Envoi de fichiers depuis Strativore V8 le ") + plat::DateToStr(plat::Date());
}

// By default, pages go to the engine's own builder and drawer and dialogs run modally. The window
// or a test may replace any of the three before a command runs.
TReportCommands::TReportCommands(TSuperPrint& engine, QObject* parent)
    : QObject(parent), m_engine(engine)
{
    ExecDialog = [](QDialog& dialog) { return dialog.exec(); };
    BuildPages = [this] { m_engine.BuildPages(); };
    DrawPage = [this](std::uint16_t page, bool& last) { m_engine.DrawPage(page, last); };
}

TReportCommands::~TReportCommands()
{
    delete m_impression.data();
    delete m_preview.data();
    delete m_miseEnPage.data();
    delete m_transMail.data();
}

TImpressionDlg& TReportCommands::Impression()
{
    // The dialog is built on first use with whatever Window holds at that moment as its parent.
    // Setting Window later does not reparent a dialog that already exists.
    if (!m_impression)
        m_impression = new TImpressionDlg(m_engine, Window);
    return *m_impression;
}

TPreviewProForm& TReportCommands::Preview()
{
    if (!m_preview)
        m_preview = new TPreviewProForm(m_engine, Window);
    return *m_preview;
}

TMiseEnPageDlg& TReportCommands::MiseEnPage()
{
    if (!m_miseEnPage)
        m_miseEnPage = new TMiseEnPageDlg(Window);
    return *m_miseEnPage;
}

TTransMailForm& TReportCommands::TransMail()
{
    if (!m_transMail)
        m_transMail = new TTransMailForm(Window);
    return *m_transMail;
}

void TReportCommands::countPages()
{
    // This is a counting pass with no canvas. After BuildPages, the callers read
    // m_engine.PageCount to bound their page range.
    m_engine.Mode = 0;
    m_engine.SetCanvas(nullptr, 0, 0);
    m_engine.SetDocument(Job);
    m_engine.InitPrinter();
    if (BuildPages)
        BuildPages();
}

void TReportCommands::askWatermark()
{
    // The question is asked on every run, so an earlier answer never carries over. Any reply other
    // than Yes leaves the watermark off.
    m_engine.Watermark = plat::MessageDlg(QStringLiteral("Voulez-vous imprimer le filigrane 'PROVISOIRE' ?"),
                                          plat::MsgType::Confirmation, plat::mbYesNo)
                         == plat::mrYes;
}

void TReportCommands::setCallbacks()
{
    m_engine.Orientation = 0;
    m_engine.SetOnDrawPage(DrawPage);
    m_engine.SetOnBuildPages(BuildPages);
}

void TReportCommands::setJobMargins()
{
    if (Job) {
        m_engine.LeftMargin = Job->Entete.Marge;
        m_engine.TopMargin = Job->Entete.MargeH;
    }
}

TRunResult TReportCommands::execute()
{
    const TRunResult result = m_engine.Execute();
    // Only a failure is shown here, with the engine's LastError. Any other result goes back to the
    // caller without a message.
    if (result == TRunResult::Failed)
        plat::MessageDlg(m_engine.LastError, plat::MsgType::Error, plat::mbOK);
    return result;
}

void TReportCommands::PrintItemClick()
{
    // Pages are counted first so that the dialog's PageMax matches the report. The dialog is then
    // reset to the whole report and one copy each time it opens.
    countPages();
    m_engine.Mode = 1;
    m_engine.Copies = 1;
    TImpressionDlg& dlg = Impression();
    dlg.PageMin = 1;
    dlg.PageMax = m_engine.PageCount;
    dlg.BtnRapport->setChecked(true);
    dlg.PageDebut = 0;
    dlg.PageFin = 0;
    dlg.BtnTout->setChecked(true);
    dlg.NbCopies = 1;
    // Nothing is printed if the dialog is cancelled or the output-file question is refused. The
    // chart repaint at the end still runs.
    if (ExecDialog(dlg) == QDialog::Accepted
        // The built-in PDF printer writes to a file the user names now.
        && plat::askPrinterOutputFile(m_engine.Printer())) {
        setCallbacks();
        askWatermark();
        const int count = m_engine.PageCount;
        if (dlg.BtnPage->isChecked()) {
            // Within the report: the run never asks for pages beyond it.
            m_engine.FirstPage = std::uint16_t(std::clamp(dlg.PageDebut, 1, std::max(1, count)));
            m_engine.LastPage = std::uint16_t(std::clamp(dlg.PageFin, 0, count));
        } else {
            m_engine.FirstPage = 1;
            m_engine.LastPage = std::uint16_t(count);
        }
        m_engine.Title = QStringLiteral("Strativore - ")
                         + (Job ? QFileInfo(Job->NomFichier).fileName() : QString());
        m_engine.Zoom = 1.0;
        m_engine.Copies = dlg.NbCopies;
        setJobMargins();
        execute();
    }
    if (RepaintChart)
        RepaintChart();
}

void TReportCommands::PreviewItemClick()
{
    // The tree is moved to its root and pending events are run before the watermark question and
    // the preview.
    if (ShowCoverPage)
        ShowCoverPage();
    QCoreApplication::processEvents();
    askWatermark();
    TPreviewProForm& preview = Preview();
    preview.Job = Job;
    preview.BuildPages = BuildPages;
    preview.DrawPage = DrawPage;
    plat::Maximise(preview);
    ExecDialog(preview);
    if (RepaintChart)
        RepaintChart();
}

void TReportCommands::ExportPDFBtnClick()
{
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogRequest::Save;
    request.title = QStringLiteral("Export au format Acrobat");
    request.folder = ConfigurationDlg().RepertoireRapports;
    // The proposed name is LessLastFour of the job file's name plus ".PDF", placed in the report
    // folder from the settings. The dialog itself confirms an overwrite.
    request.fileName = LessLastFour(Job ? QFileInfo(Job->NomFichier).fileName() : QString())
                       + QStringLiteral(".PDF");
    request.filter = QStringLiteral("Fichiers Acrobat (*.PDF *.pdf)");
    request.defaultExt = QStringLiteral("PDF");
    request.overwritePrompt = true;
    const plat::FileDialogResult chosen = plat::FileDialog(request);
    if (chosen.accepted && !chosen.file().isEmpty())
        ExportReportPDF(chosen.file(), true);
}

TRunResult TReportCommands::ExportReportPDF(const QString& fileName, bool autoLaunch)
{
    // The export switches to the cover page only when a test node was showing, and only then does
    // Restore reselect the current test, whether execute returns or throws.
    const bool testShown = TestNodeSelected && TestNodeSelected();
    // The current test comes back however the export ends.
    struct Restore {
        TReportCommands* self;
        bool active;
        ~Restore()
        {
            if (active && self->SelectCurrentTestNode)
                self->SelectCurrentTestNode();
        }
    } restore{this, testShown};
    if (testShown) {
        if (ShowCoverPage)
            ShowCoverPage();
        QCoreApplication::processEvents();
    }
    m_engine.PdfFileName = WithPdfExtension(fileName);
    countPages();
    m_engine.Mode = 2;
    m_engine.AutoLaunch = autoLaunch;
    setCallbacks();
    // The export always covers the full report, with one copy, encryption and zoom 1. Only the
    // watermark is asked, and only after the pages have been counted.
    m_engine.FirstPage = 1;
    m_engine.LastPage = m_engine.PageCount;
    m_engine.Zoom = 1.0;
    setJobMargins();
    m_engine.Copies = 1;
    m_engine.EncryptPdf = true;
    askWatermark();
    return execute();
}

void TReportCommands::ConfigImpItemClick()
{
    TMiseEnPageDlg& dlg = MiseEnPage();
    dlg.Job = Job;
    ExecDialog(dlg);
}

void TReportCommands::BtnSendMailClick()
{
    TTransMailForm& form = TransMail();
    // A cancelled form, or the absence of a job, ends the command before any folder is touched.
    if (ExecDialog(form) != QDialog::Accepted || !Job)
        return;
    const QString dataFolder = DataFolder.isEmpty() ? GetDataFolder() : DataFolder;
    plat::purgeMailFolders(dataFolder);

    QString pdf;
    if (form.CBRapportPDF->isChecked()) {
        // Its own folder: the mail program may read the file long after the hand-over.
        const QString folder = plat::newMailFolder(dataFolder);
        // An empty path means the folder could not be made. The message names the data folder
        // followed by "mail".
        if (folder.isEmpty()) {
            plat::MessageDlg(QStringLiteral("Impossible de créer le dossier ") + dataFolder
                                 + QStringLiteral("mail"),
                             plat::MsgType::Error, plat::mbOK);
            return;
        }
        pdf = folder + LessLastFour(QFileInfo(Job->NomFichier).fileName()) + QStringLiteral(".PDF");
        // A stopped or failed report is not sent.
        if (ExportReportPDF(pdf, false) != TRunResult::Completed) {
            plat::removeOwnEntry(folder);
            return;
        }
        pdf = m_engine.PdfFileName;
    }
    // With neither box ticked, the message goes out with no attachment and its body holds only the
    // heading.
    const QString job = form.CBFichierSource->isChecked() ? Job->NomFichier : QString();

    plat::MailMessage message;
    message.subject = MailSubject();
    message.body = MailBody(pdf, job);
    if (!pdf.isEmpty())
        message.attachments << pdf;
    if (!job.isEmpty())
        message.attachments << job;

    // Asynchronous: xdg-email may wait for the whole mail session.
    auto* composer = new plat::MailComposer(this);
    // The composer is a child of this object and is deleted through deleteLater once it reports.
    // send returns without waiting for the mail program.
    composer->Program = MailProgram;
    connect(composer, &plat::MailComposer::finished, this, [this, composer](int code) {
        composer->deleteLater();
        // A code of -1 is reported as a program that could not be started, and any other non-zero
        // code is shown as a number. mailFinished is emitted in every case.
        if (code == -1)
            plat::MessageDlg(QStringLiteral("Impossible de lancer le programme de messagerie (")
                                 + composer->Program + QStringLiteral(")."),
                             plat::MsgType::Error, plat::mbOK);
        else if (code != 0)
            plat::MessageDlg(QStringLiteral("Result :") + QString::number(code), plat::MsgType::Error,
                             plat::mbOK);
        emit mailFinished(code);
    });
    composer->send(message);
}
