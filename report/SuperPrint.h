#pragma once
// The report engine: page table, report-to-device conversions, the drawing primitives of the
// page drawers and the print and PDF runs. One drawing path serves the preview bitmap, the
// printer and the PDF file.
#include "platform/PdfPost.h"
#include "report/ReportUnits.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QMarginsF>
#include <QPen>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QHash>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;
class QPrinter;
class TImpDlg;
struct TRunScope;
class TRapportPenetro;

// Windows colour value 0x00BBGGRR.
using TColor = std::uint32_t;
QColor toQColor(TColor color);

enum TFontStyle : unsigned { fsBold = 1u, fsItalic = 2u, fsUnderline = 4u, fsStrikeOut = 8u };
using TFontStyles = unsigned;

// Face names the pages use map onto their metric-compatible faces.
QString reportFontFamily(const QString& face);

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

// Where a run draws: the printer job or the PDF document (tests supply their own).
class TReportTarget {
public:
    virtual ~TReportTarget() = default;
    // Overrides the engine's metrics when the target fixes its own; false keeps them.
    virtual bool metrics(report::DeviceMetrics&) { return false; }
    // Starts the job or document with its first page; false with error() set on failure.
    virtual bool begin() = 0;
    virtual QPainter* painter() = 0;
    virtual void newPage() = 0;
    // An outline entry for the current page (PDF only).
    virtual void addOutline(const QString&) {}
    // Draws a JPEG file into rect (already fitted) from its bytes as they are, where the target
    // embeds them without decoding (a PDF); false leaves the drawing to the engine.
    virtual bool drawJpeg(QPainter&, const QRectF&, const QByteArray&, const plat::JpegFacts&) { return false; }
    // Ends normally: the printer spools, the PDF is finished and put in place. May throw.
    virtual void end() = 0;
    // Stopped by the user: a PDF is discarded, a printer job ends normally.
    virtual void abort() = 0;
    QString error() const { return m_error; }

protected:
    QString m_error;
};

class TSuperPrint : public report::DeviceMetrics {
public:
    static constexpr int MaxPages = 10000;
    using TDrawPageEvent = std::function<void(std::uint16_t page, bool& last)>;
    using TBuildPagesEvent = std::function<void()>;

    TSuperPrint();
    ~TSuperPrint();
    TSuperPrint(const TSuperPrint&) = delete;
    TSuperPrint& operator=(const TSuperPrint&) = delete;

    // --- Fields ------------------------------------------------------------------------
    std::uint8_t Mode = 1;                 // 0 preview, 1 printer, 2 PDF; else nothing is drawn
    std::uint16_t LeftMargin = 0;          // mm
    std::uint16_t TopMargin = 0;           // mm
    std::uint8_t Orientation = 0;          // 0 portrait, 1 landscape
    TRapportPenetro* Document = nullptr;   // not owned
    std::int32_t CanvasWidth = 0;
    std::int32_t CanvasHeight = 0;
    std::uint16_t PageCount = 0;
    TDrawPageEvent OnDrawPage;
    TBuildPagesEvent OnBuildPages;
    std::vector<TPageEntry> Pages;         // entries 1..MaxPages; 0 unused
    // The eight device metrics (LogPixelsX .. PhysicalHeight) come from report::DeviceMetrics.
    QPainter* Canvas = nullptr;            // not owned
    std::uint16_t FirstPage = 0;
    std::uint16_t LastPage = 0;
    std::int32_t Copies = 1;
    double Zoom = 1.0;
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

    // --- Report pages (ReportPages.cpp and the page drawers) ---------------------------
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
    void DrawPageFooter(std::uint16_t page);
    void DrawCoverPage(std::uint16_t page);
    void DrawCriteriaPage(std::uint16_t page);
    void DrawSummaryPage(std::uint16_t page, std::uint16_t k, std::uint16_t firstTest);
    void DrawTestHeader(std::uint16_t test, std::uint16_t page);
    void DrawPenetrogramPage(std::uint16_t test, std::uint16_t page);
    void DrawMeasuresPage(std::uint16_t test, std::uint16_t firstTablePage, std::uint16_t page);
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

    // --- Conversions -------------------------------------------------------------------
    std::int32_t ToDeviceX(std::int32_t x) const;
    std::int32_t ToDeviceY(std::int32_t y) const;
    std::int32_t ToDeviceW(std::int32_t w) const;
    std::int32_t ToDeviceH(std::int32_t h) const;
    std::int32_t ToFontHeight(std::int32_t h) const;
    std::int32_t ToPenWidth(std::int32_t w) const;

    // --- Drawing primitives (device units) ---------------------------------------------
    void SetPenColor(TColor color);
    void SetPenStyle(int style);           // 0 solid .. 4 dash-dot-dot, 5 clear, 6 inside frame
    void SetPenWidth(int width);
    void SetBrushColor(TColor color);
    void SetBrushStyle(int style);         // 0 solid, 1 clear, 2.. hatches
    void SetTextAlign(int horizontal, int vertical);
    void SetFontName(const QString& face);
    void SetFontHeight(int height);        // font height -R(0.83 x height)
    void SetFontStyle(TFontStyles style);
    void SetFontColor(TColor color);
    void TextOut(int x, int y, const QString& text);
    void TextOutAngle(int x, int y, const QString& text, int angle);
    int TextInRect(int x1, int y1, int x2, int y2, const QString& text);
    void LabelAndValue(int x, int y, int width, int height, const QString& label,
                       const QString& value);
    int DrawTextRect(QPainter* canvas, const QRect& rect, const QString& text, bool calcOnly,
                     bool centre, bool right, bool wordBreak);
    int TextHeight(const QString& text);
    int TextWidth(const QString& text);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Line(int x1, int y1, int x2, int y2);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Polygon(const QPolygon& points);
    void Ellipse(int x1, int y1, int x2, int y2);
    void DrawImageFile(const QString& fileName, QPainter* canvas, const QRect& rect, bool centre,
                       bool stretch);
    void DrawBitmapFile(const QImage& picture, QPainter* canvas, const QRect& rect, bool centre,
                        bool stretch);
    void DrawBitmapFile(const QByteArray& picture, QPainter* canvas, const QRect& rect,
                        bool centre, bool stretch);

    // Canvas defaults: black solid pen of 1 unit, white solid brush, black font, alignment
    // left/top. Applied at every page so no page depends on the one drawn before it.
    void ResetCanvasState();

    // Face, report height (tenths of a mm, through ToFontHeight), style and colour at once.
    void UseFont(const QString& face, int height, TFontStyles style, TColor color);
    // The left column text of a test page: word-wrapped in maxLines lines of step s from y;
    // returns the lines taken (at most maxLines).
    int ColumnText(int y, int s, int maxLines, const QString& text, int x1 = 10, int x2 = 690);
    // The canvas when something is to be drawn on it, else null.
    QPainter* canvas() const;

    // Current state, for the drawers and the tests.
    int TextAlignFlags() const { return m_textAlign; }
    const QFont& Font() const { return m_face->font; }
    TFontStyles FontStyle() const { return m_fontStyle; }

    // --- Hooks (defaults serve the program; tests replace them) ------------------------
    std::function<int()> FontPercent;                 // the settings' TaillePolices
    std::function<int()> ScreenPpi;                   // the screen's logical resolution
    std::function<QMarginsF(const QPrinter&)> HardwareMargins;   // in the layout's units
    std::function<std::unique_ptr<TReportTarget>(int mode)> TargetFactory;
    std::function<void(const QString&)> OpenFile;     // opens a written PDF
    QString SecretFolder;                             // empty: the data folder
    TImpDlg* ProgressDialog = nullptr;                // empty: the global ImpDlg

private:
    // A black solid pen, a black brush left clear and text at left/top: where the cover,
    // criteria and summary pages start.
    void UseBlackPenClearBrush();
    // A logo file of the program's folder; a missing or damaged file draws nothing.
    void DrawLogoFile(const QString& fileName, const QRect& rect);
    void DrawWatermark();
    // The footer's accreditation logo and mention lines.
    void DrawAccreditation(bool first);
    // The bottom of a text rectangle from top to bottom cut to the whole lines of the current
    // font it holds, so a text too long for it shows no sliver of a cut line.
    int WholeLines(int top, int bottom);
    void applyPen(QPainter* p) const;
    void applyFont();
    void drawAlignedText(QPainter* p, int x, int y, const QString& text);
    TImpDlg* progress();
    void takeMetrics(TReportTarget& target);
    TRunResult runPrinter();
    TRunResult runPdf();
    TRunResult drawPages(TReportTarget& target, bool pdf, TRunScope& scope);
    std::unique_ptr<TReportTarget> makeTarget(int mode);

    // A picture from its bytes: a JPEG put as it is into a PDF, else decoded. Logos are
    // decoded once per run and kept until it ends, so a logo on every page is decoded and
    // embedded once (the PDF writer shares an image drawn again); any other picture is decoded
    // for its one drawing and freed. False when nothing could be drawn.
    struct Picture {
        QByteArray bytes;
        QImage image;
        bool decoded = false;
    };
    bool drawPicture(Picture& picture, QPainter* target, const QRect& rect, bool centre);
    bool drawJpegAsIs(const QByteArray& bytes, QPainter* target, const QRect& rect, bool centre);
    Picture& logoFile(const QString& path);
    void forgetPictures();
    Picture m_accreditationLogo;
    QHash<QString, Picture> m_logoFiles;

    // Fonts: the family looked up once per face, the font and its metrics kept per face,
    // height and style.
    struct FontFace {
        QFont font;
        std::unique_ptr<QFontMetrics> metrics;   // for metricsDpi
        int metricsDpi = -1;
    };
    const QFontMetrics& metrics(QPaintDevice* device);
    std::unordered_map<QString, std::unordered_map<quint64, std::unique_ptr<FontFace>>> m_fonts;
    FontFace* m_face = nullptr;

    QColor m_penColor{Qt::black};
    int m_penStyle = 0;
    int m_penWidth = 1;
    QColor m_brushColor{Qt::white};
    int m_brushStyle = 0;
    int m_textAlign = 0;
    QString m_fontFace;
    int m_fontHeight = 0;                  // device units, as given to SetFontHeight
    TFontStyles m_fontStyle = 0;
    QColor m_fontColor{Qt::black};
    QPoint m_penPos;

    std::unique_ptr<QPrinter> m_printer;
    TReportTarget* m_target = nullptr;     // during a run
};

// The one engine, created before the forms and never freed.
extern TSuperPrint& SuperPrint;
