#pragma once
// The main window's report commands: print, preview, PDF export, page set-up and the e-mail of
// the job file and/or a PDF report. They drive the one report engine and its dialogs; what
// they need of the main window comes through the hooks below.
#include "report/SuperPrint.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

class QDialog;
class QWidget;
class TRapportPenetro;
class TImpressionDlg;
class TMiseEnPageDlg;
class TPreviewProForm;
class TTransMailForm;

// "rapport" -> "rapport.PDF"; a name whose extension is ".pdf" in any case is kept.
QString WithPdfExtension(const QString& fileName);
// The e-mail texts; pdf and job are full paths or empty.
QString MailBody(const QString& pdf, const QString& job);
QString MailSubject();

class TReportCommands : public QObject {
    Q_OBJECT
public:
    explicit TReportCommands(TSuperPrint& engine, QObject* parent = nullptr);
    ~TReportCommands() override;

    // --- Set by the main window -------------------------------------------------------
    TRapportPenetro* Job = nullptr;
    QWidget* Window = nullptr;                       // parent of the dialogs
    std::function<bool()> TestNodeSelected;          // a test node is selected in the tree
    std::function<void()> ShowCoverPage;             // selects the tree's root
    std::function<void()> SelectCurrentTestNode;     // shows the current test again
    std::function<void()> RepaintChart;              // the test view's chart, when visible
    // The engine's page builder and drawer by default.
    std::function<void()> BuildPages;
    std::function<void(std::uint16_t page, bool& last)> DrawPage;
    // Runs a modal dialog (tests answer it); QDialog::exec by default.
    std::function<int(QDialog&)> ExecDialog;
    // The data folder of the e-mail's temporary PDFs; GetDataFolder() when empty.
    QString DataFolder;
    // The mail hand-over program (xdg-email).
    QString MailProgram = QStringLiteral("xdg-email");

    // --- Commands ----------------------------------------------------------------------
    void PrintItemClick();
    void PreviewItemClick();
    void ExportPDFBtnClick();
    // The whole report as a PDF file; the tree selection comes back afterwards. Failures are
    // shown here; the result says whether the file was written.
    TRunResult ExportReportPDF(const QString& fileName, bool autoLaunch);
    void ConfigImpItemClick();
    void BtnSendMailClick();

    TImpressionDlg& Impression();
    TPreviewProForm& Preview();
    TMiseEnPageDlg& MiseEnPage();
    TTransMailForm& TransMail();

signals:
    // A hand-over to the mail program ended (its exit code; see plat::MailComposer).
    void mailFinished(int exitCode);

private:
    void countPages();
    void askWatermark();
    // Portrait and the engine's own page builder and drawer, for a print or PDF run.
    void setCallbacks();
    void setJobMargins();
    TRunResult execute();

    TSuperPrint& m_engine;
    // Children of the window too: whichever goes first, the other knows.
    QPointer<TImpressionDlg> m_impression;
    QPointer<TPreviewProForm> m_preview;
    QPointer<TMiseEnPageDlg> m_miseEnPage;
    QPointer<TTransMailForm> m_transMail;
};
