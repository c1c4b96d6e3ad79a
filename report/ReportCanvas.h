#pragma once
// The report's canvas: report-to-device conversions, the pen, brush and font state and the
// drawing primitives the page drawers use. One drawing path serves the preview bitmap, the
// printer and the PDF file.
#include "platform/PdfPost.h"
#include "report/ReportUnits.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPen>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QHash>
#include <QImage>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>
#include <utility>

class QPainter;
class QTextLayout;

// Windows colour value 0x00BBGGRR.
using TColor = std::uint32_t;
QColor toQColor(TColor color);

enum TFontStyle : unsigned { fsBold = 1u, fsItalic = 2u, fsUnderline = 4u, fsStrikeOut = 8u };
using TFontStyles = unsigned;

// Face names the pages use map onto their metric-compatible faces.
QString reportFontFamily(const QString& face);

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

// Where a text goes when its place may be too small for it (device units).
struct TTextPlace {
    int align = 0;          // horizontal: 0 left, 1 right, 2 centre
    // Written at (x, y) as TextOut writes it (y its top, or its bottom when bottom is set),
    // else laid out in the box as TextInRect lays it out.
    bool point = false;
    int x = 0;
    int y = 0;
    bool bottom = false;
    bool wrap = true;       // word-wrapped onto the lines the box holds
    int maxLines = 0;       // 0: as many lines as the box holds, and at least one
    // Regular, at the box's top left, before the text in the current style (LabelAndValue).
    QString label;
    // The part of a line from top to bottom that is free across: a text beside others on a
    // line of its own gets less than its box. Default: the box's width; a text written up from
    // its bottom always has the box's width.
    std::function<std::pair<int, int>(int top, int bottom)> span;
};

// A text set to stay whole inside its box: measured once, then drawn as measured.
struct TFittedText {
    struct Line {
        QString text;
        int x = 0;          // left edge
        int width = 0;
        int layout = -1;    // drawn from the shaped line of layouts[layout], else as text
        int lineInLayout = 0;
    };
    std::vector<std::shared_ptr<QTextLayout>> layouts;
    QString text;           // as given
    QString label;
    QRect box;
    int fontHeight = 0;     // the device height it is set in
    int nominalHeight = 0;  // the height its page gave it
    QString face;
    TFontStyles style = 0;
    int lineHeight = 0;
    int ascent = 0;
    int top = 0;            // of the first line; each next one a line height lower
    bool cut = false;       // its end gave way to "…"
    QVector<Line> lines;

    int lineCount() const { return int(lines.size()); }
    int bottom() const { return top + lineCount() * lineHeight; }
    // The lines' extent, ascent to descent.
    QRect bounds() const;
};

// One line of text as the canvas drew it, for the tests: the text it belongs to, the place it
// was given and where it lies.
struct TTextTrace {
    int id = 0;             // the same for every line of one text
    QString text;           // the whole text as given
    QString line;           // this line as drawn
    QRect box;
    QRect rect;             // advance by ascent plus descent
    int pixelSize = 0;      // character height drawn
    int nominalPixelSize = 0;
    bool cut = false;
};

class TReportCanvas : public report::DeviceMetrics {
public:
    TReportCanvas();
    ~TReportCanvas();
    TReportCanvas(const TReportCanvas&) = delete;
    TReportCanvas& operator=(const TReportCanvas&) = delete;

    std::uint8_t Mode = 1;                 // 0 preview, 1 printer, 2 PDF; else nothing is drawn
    std::uint16_t LeftMargin = 0;          // mm
    std::uint16_t TopMargin = 0;           // mm
    // The eight device metrics (LogPixelsX .. PhysicalHeight) come from report::DeviceMetrics.
    QPainter* Canvas = nullptr;            // not owned
    std::int32_t CanvasWidth = 0;
    std::int32_t CanvasHeight = 0;
    double Zoom = 1.0;
    std::function<int()> FontPercent;      // the settings' TaillePolices; tests replace it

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
    // A picture drawn on every page (the accreditation logo): decoded and embedded once per
    // run. Bytes that do not decode draw nothing.
    void DrawKeptPicture(const QByteArray& picture, const QRect& rect);
    // A picture file read once per run and decoded by content; false when nothing could be
    // drawn (missing, unreadable or damaged).
    bool DrawKeptPictureFile(const QString& path, const QRect& rect);

    // Canvas defaults: black solid pen of 1 unit, white solid brush, black font, alignment
    // left/top. Applied at every page so no page depends on the one drawn before it.
    void ResetCanvasState();

    // Face, report height (tenths of a mm, through ToFontHeight), style and colour at once.
    void UseFont(const QString& face, int height, TFontStyles style, TColor color);
    // A black solid pen, a black brush left clear and text at left/top: where the cover,
    // criteria and summary pages start.
    void UseBlackPenClearBrush();
    // The canvas when something is to be drawn on it, else null.
    QPainter* canvas() const;

    // --- Texts kept whole inside their places ------------------------------------------
    // The current font when the text fits (on the lines the box holds where it wraps), else
    // the largest smaller one down to 6 points at which it does, else the smallest with its
    // last line cut with "…". A centred or right-aligned point text that is too wide for its
    // place around x first moves over within the box. Nothing is drawn outside the box and
    // nothing is clipped. Measures only; the canvas keeps its font.
    TFittedText FitText(const QRect& box, const QString& text, const TTextPlace& place = {});
    void DrawFitted(const TFittedText& fitted);
    // TextOut's text at (x, y) under the current alignment, kept inside box.
    TFittedText TextInBox(int x, int y, const QString& text, const QRect& box);
    // The smallest font height a text is set in: 6 points on this target, or the height asked
    // for when that is smaller already.
    int FloorFontHeight(int height) const;
    // For texts that give way together: the current font when fits() holds, else the largest
    // smaller height down to the floor at which it does (the floor when none does). The canvas
    // keeps the height found, which is returned.
    int ShrinkFont(const std::function<bool()>& fits);
    // Every text drawn, line by line, for the tests.
    std::function<void(const TTextTrace&)> TraceText;
    // What the page drawn so far covers: each text line and picture, so that a part drawn
    // last (the footer) keeps clear of them. Emptied when a page starts.
    const QVector<QRect>& Taken() const { return m_taken; }
    void ClearTaken() { m_taken.clear(); }

    // Current state, for the drawers and the tests.
    int TextAlignFlags() const { return m_textAlign; }
    const QFont& Font() const { return m_face->font; }
    TFontStyles FontStyle() const { return m_fontStyle; }
    int FontHeight() const { return m_fontHeight; }

protected:
    // Pictures read or decoded for a run are dropped, the job may change before the next one;
    // and so are the texts measured and shaped, which take memory.
    void forgetRunData();
    TReportTarget* m_target = nullptr;     // during a run

private:
    bool layoutLines(TFittedText& fit, const TTextPlace& place, bool anywhere);
    void cutLines(TFittedText& fit, const TTextPlace& place);
    void trace(const QString& text, const QString& line, const QRect& box, const QRect& rect, int nominalHeight,
               bool cut);
    int m_traceId = 0;
    QVector<QRect> m_taken;
    void applyPen(QPainter* p) const;
    void applyFont();
    void drawAlignedText(QPainter* p, int x, int y, const QString& text);

    // A picture from its bytes: a JPEG put as it is into a PDF, else decoded. Kept pictures
    // are decoded once per run and kept until it ends, so a logo on every page is decoded and
    // embedded once (the PDF writer shares an image drawn again); any other picture is decoded
    // for its one drawing and freed. False when nothing could be drawn.
    struct Picture {
        QByteArray bytes;
        QImage image;
        bool decoded = false;
    };
    bool drawPicture(Picture& picture, QPainter* target, const QRect& rect, bool centre);
    bool drawJpegAsIs(const QByteArray& bytes, QPainter* target, const QRect& rect, bool centre);
    Picture m_keptPicture;
    QHash<QString, Picture> m_pictureFiles;

    // Fonts: the family looked up once per face, the font and its metrics kept per face,
    // height and style.
    struct FontFace {
        QFont font;
        QFont deviceFont;                        // font as set for the device of metricsDpi
        std::unique_ptr<QFontMetrics> metrics;   // for metricsDpi
        int metricsDpi = -1;
    };
    const QFontMetrics& metrics(QPaintDevice* device);
    // The current face's font as set for the canvas's device.
    const QFont& deviceFont();
    std::unordered_map<QString, std::unordered_map<quint64, std::unique_ptr<FontFace>>> m_fonts;
    FontFace* m_face = nullptr;

    // Texts are shaped once: a width measured and a line shaped in a face are kept (a bounded
    // number of them) and used again wherever the same text comes back in the run.
    class TextShapes;
    std::unique_ptr<TextShapes> m_shapes;
    // A text on one line in a face: its advance, and the line shaped to draw it from (none for
    // a text the painter lays out itself).
    struct ShapedLine {
        int advance = 0;
        std::shared_ptr<QTextLayout> layout;
    };
    // The text in the current face on the canvas's device, shaped once for its measure and its
    // drawing.
    const ShapedLine& shapedLine(const QString& text);
    // A layout of one line holding a whole text in the current face, kept to draw the text from.
    void keepShapedLine(const std::shared_ptr<QTextLayout>& layout);
    // The text's width in the current face on the canvas's device, as QFontMetrics gives it.
    int advance(const QString& text);
    // Writes text with its baseline at y from x in the current face, drawn from its shaped line.
    void drawLine(QPainter* p, int x, int y, const QString& text);
    // The part of a line that ink covers: its advance without the blanks around it.
    QRect inkRect(int x, int top, const QString& line);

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
};
