#pragma once
// The report engine: the page table, the page dispatch and the print and PDF runs, drawing
// through its canvas (ReportCanvas.h).
#include "report/ImpDlg.h"
#include "report/ReportCanvas.h"

#include <QMarginsF>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
struct TRunScope;
class TRapportPenetro;

struct TPageEntry {
    QString Caption;
    std::uint8_t Level = 0;       // 0 top, 1 child of the page before
    std::uint16_t TestIndex = 0;  // 1-based, 0 for none
    std::uint8_t PageType = 0;    // 28 cover, 31 criteria, 9 summary, 30 penetrogram, 33 table
    std::uint16_t SubIndex = 0;
    std::uint16_t FirstRow = 0;
    std::uint8_t Flag = 0;
};

// Outcome of a run, for the command that started it.
enum class TRunResult { Completed, Stopped, Failed };

class TSuperPrint : public TReportCanvas {
public:
    static constexpr int MaxPages = 10000;
    using TDrawPageEvent = std::function<void(std::uint16_t page, bool& last)>;
    using TBuildPagesEvent = std::function<void()>;

    TSuperPrint();
    ~TSuperPrint();
    TSuperPrint(const TSuperPrint&) = delete;
    TSuperPrint& operator=(const TSuperPrint&) = delete;

    // --- Fields ------------------------------------------------------------------------
    std::uint8_t Orientation = 0;          // 0 portrait, 1 landscape
    TRapportPenetro* Document = nullptr;   // not owned
    std::uint16_t PageCount = 0;
    TDrawPageEvent OnDrawPage;
    TBuildPagesEvent OnBuildPages;
    std::vector<TPageEntry> Pages;         // entries 1..MaxPages; 0 unused
    std::uint16_t FirstPage = 0;
    std::uint16_t LastPage = 0;
    std::int32_t Copies = 1;
    QString Title;
    QString PdfFileName;
    bool EncryptPdf = false;
    bool AutoLaunch = true;
    bool Watermark = false;
    // Empty: the installation's secret (kept in the data folder) is used.
    QString PdfOwnerPassword;

    // --- Set-up ------------------------------------------------------------------------
    void SetDocument(TRapportPenetro* job) { Document = job; }
    // Modes 0 and 2 take the canvas given; mode 1 takes the printer job's canvas. Resets the
    // drawing state.
    void SetCanvas(QPainter* canvas, std::int32_t width, std::int32_t height);
    void InitPrinter();
    QString GetPrinterName();
    void SetOnDrawPage(TDrawPageEvent callback) { OnDrawPage = std::move(callback); }
    void SetOnBuildPages(TBuildPagesEvent callback) { OnBuildPages = std::move(callback); }
    // The engine's printer, kept for the whole program so the set-up choice persists.
    QPrinter& Printer();

    QString GetPageCaption(std::uint16_t page) const;
    std::uint8_t GetPageLevel(std::uint16_t page) const;

    // --- Report pages (ReportPageTable.cpp; the drawers are in pages/) ------------------
    // Fills the page table from Document (empty without one). Sets each test's PageRapport
    // and rewrites a function G interval of 0 as "0,10". Throws on an unreadable number in a
    // test, before anything is drawn.
    void BuildPages();
    // Draws page (1-based) of the table on the current canvas; last is set on the table's
    // last page.
    void DrawPage(std::uint16_t page, bool& last);
    // The number printed on page n (1-based): n + PremierePage - 1, in 64 bits, since the first
    // page number comes from the job file and may be any 32-bit value.
    qint64 PrintedNumber(qint64 n) const;
    // "p" + n, or "p" + n + " (" + printed number + ")" when the report does not start at 1.
    QString PageLabel(int n) const;
    // The calibrating laboratory printed after "Matériel étalonné par : " (a report setting);
    // taken from the settings when the pages are built.
    QString CalibrationStatement;

    // --- Runs --------------------------------------------------------------------------
    // Mode 1 prints, mode 2 writes the PDF; other modes do nothing (Completed). Never throws:
    // a failure ends the run through its closing steps and is returned with LastError set,
    // for the caller to report. A stopped or failed PDF run leaves no file.
    TRunResult Execute();
    QString LastError;
    void EndDocument();
    void AbortDocument();

    // --- Hooks (defaults serve the program; tests replace them) ------------------------
    std::function<int()> ScreenPpi;                   // the screen's logical resolution
    std::function<QMarginsF(const QPrinter&)> HardwareMargins;   // in the layout's units
    std::function<std::unique_ptr<TReportTarget>(int mode)> TargetFactory;
    std::function<void(const QString&)> OpenFile;     // opens a written PDF
    QString SecretFolder;                             // empty: the data folder
    // Empty: one is made under the active window at the first run. Cleared when its window
    // deletes it.
    QPointer<TImpDlg> ProgressDialog;

private:
    TImpDlg* progress();
    void takeMetrics(TReportTarget& target);
    TRunResult runPrinter();
    TRunResult runPdf();
    TRunResult drawPages(TReportTarget& target, bool pdf, TRunScope& scope);
    std::unique_ptr<TReportTarget> makeTarget(int mode);

    std::unique_ptr<QPrinter> m_printer;
};

// The one engine, created before the forms and never freed.
extern TSuperPrint& SuperPrint;
