/*
 * Runs the report engine's print and PDF jobs. Execute picks runPrinter or runPdf by Mode. Each
 * makes a target, takes its metrics and builds the page table through OnBuildPages; drawPages then
 * calls OnDrawPage for each page of the clamped range and each copy, under a progress dialog that
 * can stop the run. A TRunScope resets the dialog, m_target and Canvas however the run ends, and
 * exceptions become LastError with a Failed result.
 */
#include "report/SuperPrint.h"

#include "model/AppInfo.h"
#include "model/Folders.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/ui/Printers.h"
#include "report/ImpDlg.h"
#include "report/ReportTargets.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QLabel>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

using namespace report;

// Bound to a heap engine that is never deleted.
TSuperPrint& SuperPrint = *new TSuperPrint;

// One entry more than MaxPages, so pages are indexed 1..MaxPages directly and entry 0 stays
// unused.
TSuperPrint::TSuperPrint() : Pages(MaxPages + 1)
{
    ScreenPpi = [] {
        const QScreen* s = QGuiApplication::primaryScreen();
        // The screen's logical dots per inch, rounded; 96 when there is no primary screen.
        return s ? roundEven(s->logicalDotsPerInch()) : 96;
    };
    OpenFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

TSuperPrint::~TSuperPrint() = default;

// ---------------------------------------------------------------------------------------------
// Set-up

QPrinter& TSuperPrint::Printer()
{
    // Created at high resolution on first use and kept, so later runs reuse the same printer
    // set-up.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setCopyCount(1);
    }
    return *m_printer;
}

void TSuperPrint::SetCanvas(QPainter* canvas, std::int32_t width, std::int32_t height)
{
    // In mode 1 the argument is ignored, and outside a job Canvas becomes null.
    if (Mode == 1) {
        // The printer's canvas exists only while its job runs.
        Canvas = m_target ? m_target->painter() : nullptr;
    } else {
        Canvas = canvas;
    }
    CanvasWidth = width;
    CanvasHeight = height;
    ResetCanvasState();
}

void TSuperPrint::InitPrinter()
{
    if (Mode != 0 && Mode != 1)
        return;
    QPrinter& printer = Printer();
    printer.setPageOrientation(Orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Not full page: the paint rectangle lies inside the margins, which gives the offsets from the
    // sheet's edge.
    printer.setFullPage(false);
    // Qt starts with margins of its own; the printable area is the driver's.
    const QPageLayout layout = printer.pageLayout();
    // When set, the HardwareMargins hook replaces Qt's minimum margins.
    const QMarginsF margins = HardwareMargins ? HardwareMargins(printer) : layout.minimumMargins();
    printer.setPageMargins(margins, layout.units());
    const int res = printer.resolution();
    const QRect full = printer.pageLayout().fullRectPixels(res);
    const QRect paint = printer.pageLayout().paintRectPixels(res);
    LogPixelsX = res;
    LogPixelsY = res;
    // Example: at 600 dpi with a quarter-inch left margin, the paint rectangle starts 150 pixels
    // in, so PhysicalOffsetX is 150.
    PhysicalOffsetX = paint.left() - full.left();
    PhysicalOffsetY = paint.top() - full.top();
    HorzRes = paint.width();
    VertRes = paint.height();
    PhysicalWidth = full.width();
    PhysicalHeight = full.height();
}

QString TSuperPrint::GetPrinterName()
{
    return plat::printerDisplayName(Printer());
}

QString TSuperPrint::GetPageCaption(std::uint16_t page) const
{
    // Page 0 and pages beyond PageCount give an empty caption without reading the table.
    return page >= 1 && page <= PageCount ? Pages[page].Caption : QString();
}

std::uint8_t TSuperPrint::GetPageLevel(std::uint16_t page) const
{
    return page >= 1 && page <= PageCount ? Pages[page].Level : 0;
}

// ---------------------------------------------------------------------------------------------
// Runs

TImpDlg* TSuperPrint::progress()
{
    // The QPointer becomes null when the dialog is deleted, so the next run makes a new one.
    if (!ProgressDialog)
        ProgressDialog = new TImpDlg(QApplication::activeWindow());
    return ProgressDialog;
}

std::unique_ptr<TReportTarget> TSuperPrint::makeTarget(int mode)
{
    // A set TargetFactory replaces both built-in targets.
    if (TargetFactory)
        return TargetFactory(mode);
    if (mode == 1)
        return std::make_unique<TPrinterTarget>(Printer(), Title);

    plat::PdfPostOptions post;
    post.title = Document ? QFileInfo(Document->NomFichier).fileName() : QString();
    post.author = GetApplicationTitle();
    post.producer = post.author;
    post.encrypt = EncryptPdf;
    // An explicit password wins; otherwise the installation's secret is read from SecretFolder, or
    // from the data folder when SecretFolder is empty.
    if (EncryptPdf)
        post.ownerPassword = PdfOwnerPassword.isEmpty()
                                 ? plat::pdfOwnerSecret(SecretFolder.isEmpty() ? GetDataFolder()
                                                                               : SecretFolder)
                                 : PdfOwnerPassword;
    // The PDF uses the screen's resolution, or 96 when the hook is empty.
    return std::make_unique<TPdfTarget>(PdfFileName, ScreenPpi ? ScreenPpi() : 96, post);
}

void TSuperPrint::EndDocument()
{
    if (m_target)
        m_target->end();
}

void TSuperPrint::AbortDocument()
{
    // Only a PDF run is aborted; a printer job is left alone.
    if (Mode == 2 && m_target)
        m_target->abort();
}

TRunResult TSuperPrint::Execute()
{
    LastError.clear();
    if (Mode != 1 && Mode != 2)
        return TRunResult::Completed;
    // Pictures are read again for each run: the job may have changed in between.
    struct PictureRun {
        TSuperPrint& e;
        // Run data is forgotten both here and in the destructor, so it is cleared at the start and
        // on every exit, a throw included.
        explicit PictureRun(TSuperPrint& engine) : e(engine) { e.forgetRunData(); }
        ~PictureRun() { e.forgetRunData(); }
    } pictures(*this);
    try {
        return Mode == 1 ? runPrinter() : runPdf();
    } catch (const std::exception& e) {
        // Messages from std::exception are read as UTF-8; any other exception gets a fixed
        // message.
        LastError = QString::fromUtf8(e.what());
    } catch (...) {
        LastError = QStringLiteral("Erreur inconnue pendant l'impression");
    }
    return TRunResult::Failed;
}

// Closing steps that run however the run ends.
struct TRunScope {
    TSuperPrint& engine;
    TReportTarget*& current;
    TImpDlg* dialog = nullptr;
    TRunScope(TSuperPrint& e, TReportTarget*& c) : engine(e), current(c) {}
    // The steps run in order. The dialog is stopped and hidden. A target still current is aborted,
    // with any exception swallowed because this runs during unwinding. Finally the engine's target
    // and Canvas are cleared, so nothing draws on a finished painter.
    ~TRunScope()
    {
        if (dialog) {
            dialog->EndPaced();
            dialog->hide();
        }
        if (current) {
            try {
                current->abort();
            } catch (...) {
            }
        }
        current = nullptr;
        engine.Canvas = nullptr;
    }
};

void TSuperPrint::takeMetrics(TReportTarget& target)
{
    report::DeviceMetrics m;
    if (!target.metrics(m))
        return;
    // Only the DeviceMetrics part of the engine is replaced; a target that returns false leaves
    // the metrics as they were.
    static_cast<report::DeviceMetrics&>(*this) = m;
}

TRunResult TSuperPrint::runPrinter()
{
    std::unique_ptr<TReportTarget> target = makeTarget(1);
    InitPrinter();
    // InitPrinter runs first, so metrics that a target supplies override the printer's.
    takeMetrics(*target);
    // In a printer run, pages are built with no canvas.
    Canvas = nullptr;
    if (OnBuildPages)
        OnBuildPages();
    // A job with no page would still feed one blank sheet to the printer.
    const int first = std::max<int>(FirstPage, 1);
    const int last = std::min<int>(LastPage, PageCount);
    // Checked before begin, so nothing reaches the printer when the range or the copy count is
    // empty.
    if (Copies < 1 || last < first)
        return TRunResult::Completed;

    // The scope is made before begin, but m_target is set only after begin succeeds, so a failed
    // begin aborts nothing.
    TRunScope scope(*this, m_target);
    if (!target->begin())
        throw std::runtime_error(target->error().toStdString());
    m_target = target.get();
    // Mode is 1 here, so SetCanvas takes the job's painter now that m_target is set.
    SetCanvas(nullptr, HorzRes, VertRes);
    return drawPages(*target, false, scope);
}

TRunResult TSuperPrint::runPdf()
{
    std::unique_ptr<TReportTarget> target = makeTarget(2);
    takeMetrics(*target);
    TRunScope scope(*this, m_target);
    if (!target->begin())
        throw std::runtime_error(target->error().toStdString());
    m_target = target.get();
    // Unlike the printer run, the canvas is set before the pages are built, and an empty range
    // still goes through EndDocument.
    SetCanvas(target->painter(), 2100, 2970);
    if (OnBuildPages)
        OnBuildPages();
    return drawPages(*target, true, scope);
}

TRunResult TSuperPrint::drawPages(TReportTarget& target, bool pdf, TRunScope& scope)
{
    // Never ask for entries beyond the table a build left.
    const int first = std::max<int>(FirstPage, 1);
    const int last = std::min<int>(LastPage, PageCount);
    const int copies = std::max(0, Copies);
    // Example: FirstPage 2, LastPage 5, PageCount 4 and Copies 2 give pages 2..4, a perCopy of 3
    // and a bar maximum of 6.
    const int perCopy = last >= first ? last - first + 1 : 0;

    TImpDlg* dlg = progress();
    scope.dialog = dlg;
    dlg->setWindowTitle(pdf ? QStringLiteral("Export PDF") : QStringLiteral("Impression"));
    dlg->Label1->clear();
    dlg->ProgressBar->setMinimum(0);
    dlg->ProgressBar->setMaximum(perCopy * copies);
    dlg->ProgressBar->setValue(0);
    dlg->setWindowModality(Qt::ApplicationModal);
    dlg->FormShow();
    dlg->show();
    dlg->BeginPaced();

    bool stopped = false;
    int drawn = 0;
    for (int c = 1; c <= copies && !stopped && perCopy > 0; ++c) {
        for (int p = first; p <= last; ++p) {
            dlg->Label1->setText(pdf ? QStringLiteral("Création de la page %1").arg(p)
                                     : QStringLiteral("Impression de la page %1 (Copie %2/%3)")
                                           .arg(p).arg(c).arg(copies));
            // Lets the dialog repaint and take a stop request before each page.
            QCoreApplication::processEvents();
            // Each page starts from the default drawing state.
            ResetCanvasState();
            bool lastPage = false;
            if (OnDrawPage)
                OnDrawPage(std::uint16_t(p), lastPage);
            ++drawn;
            // Added after drawing and before newPage, so the outline entry points at the page just
            // drawn.
            if (pdf)
                target.addOutline(GetPageCaption(std::uint16_t(p)));
            dlg->ProgressBar->setValue(drawn);
            // Read on the last page of a copy too, or a stop would still start the next copy.
            QCoreApplication::processEvents();
            if (dlg->StopRequest != 0) {
                stopped = true;
                break;
            }
            // OnDrawPage may end the copy early; the next copy still starts on a new page.
            if (lastPage)
                break;
            if (p != last)
                target.newPage();
        }
        if (!stopped && c < copies)
            target.newPage();
    }

    dlg->EndPaced();
    dlg->hide();
    // What the pages needed (pictures, shaped texts) goes before the document is finished,
    // which holds the whole document for a while.
    forgetRunData();
    if (stopped) {
        // Printer: the sheets drawn so far are spooled; PDF: nothing is kept.
        if (pdf)
            AbortDocument();
        else
            EndDocument();
        // Cleared so the run scope does not abort the target again.
        m_target = nullptr;
        return TRunResult::Stopped;
    }
    EndDocument();
    m_target = nullptr;
    // A PDF is opened only when the run completed, AutoLaunch is on and an OpenFile hook is set.
    if (pdf && AutoLaunch && OpenFile)
        OpenFile(PdfFileName);
    return TRunResult::Completed;
}
