#include "report/ReportCanvas.h"

#include "model/Pictures.h"
#include "model/Settings.h"
#include "report/ReportLayout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMutex>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace report;

namespace {

// A picture file's bytes; empty when it is missing or cannot be read.
QByteArray pictureFileBytes(const QString& path)
{
    try {
        return ReadPictureFile(path);
    } catch (const std::exception&) {
        return {};
    }
}

// Whether a text laid out on a line of its own is measured and drawn as QFontMetrics and
// QPainter::drawText measure and draw it: left-to-right text without tabs, controls, format
// characters or line separators.
bool drawsAsLaidOut(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xAD || c.isSurrogate())
            return false;
        if (u >= 0x0590) {
            if (c.category() == QChar::Other_Format || c.category() == QChar::Separator_Line
                || c.category() == QChar::Separator_Paragraph)
                return false;
            switch (c.direction()) {
            case QChar::DirR: case QChar::DirAL: case QChar::DirAN: case QChar::DirRLE:
            case QChar::DirRLO: case QChar::DirRLI: case QChar::DirPDF: case QChar::DirPDI:
            case QChar::DirLRE: case QChar::DirLRO: case QChar::DirLRI: case QChar::DirFSI:
                return false;
            default:
                break;
            }
        }
    }
    return true;
}

// A laid-out line's advance as QFontMetrics::horizontalAdvance gives it for the same text.
int roundedAdvance(const QTextLine& line)
{
    return qRound(line.horizontalAdvance());
}

} // namespace

// What the faces measured and shaped: a text in a face at a resolution. Each kind keeps two
// generations, the newer one up to a limit: when it is full it becomes the older one and the
// older one is dropped, so the texts that keep coming back stay while memory stays bounded.
class TReportCanvas::TextShapes {
public:
    // A text in a face at a resolution.
    struct Key {
        const void* face;
        int dpi;
        QString text;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.face, k.dpi, k.text); }
    };
    // A text fitted into a place: all that the fitting reads, the place relative to its box.
    struct FitKey {
        QString text, label, face;
        int height = 0;
        TFontStyles style = 0;
        int dpi = 0;
        int logPixelsY = 0;
        double zoom = 0;
        int mode = 0;
        QSize box;
        int align = 0;
        bool point = false, bottom = false, wrap = false;
        int x = 0, y = 0, maxLines = 0;
        friend bool operator==(const FitKey&, const FitKey&) = default;
        friend size_t qHash(const FitKey& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.text, k.label, k.face, k.height, k.style, k.dpi, k.box.width(), k.box.height(),
                              k.x, k.y, k.maxLines, k.align);
        }
    };
    template <class K, class T>
    class Memo {
    public:
        explicit Memo(qsizetype limit) : m_limit(limit) {}
        // Valid until the next keep().
        const T* find(const K& key)
        {
            if (auto it = m_new.constFind(key); it != m_new.constEnd())
                return &*it;
            auto old = m_old.find(key);
            if (old == m_old.end())
                return nullptr;
            T value = std::move(*old);
            m_old.erase(old);
            return &keep(key, std::move(value));
        }
        const T& keep(const K& key, T value)
        {
            if (m_new.size() >= m_limit) {
                m_old = std::move(m_new);
                m_new.clear();
            }
            return *m_new.insert(key, std::move(value));
        }
        void clear()
        {
            m_new.clear();
            m_old.clear();
        }

    private:
        qsizetype m_limit;
        QHash<K, T> m_new, m_old;
    };

    // A shaped line takes about a kilobyte: room for a page's texts and those that come back
    // from page to page.
    Memo<Key, ShapedLine> lines{1024};
    // Kept relative to their boxes, so a text comes back wherever its box lies.
    Memo<FitKey, TFittedText> fits{512};
};

QColor toQColor(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QString reportFontFamily(const QString& face)
{
    static const struct { const char* face; const char* family; } map[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    for (const auto& m : map)
        if (face.compare(QLatin1String(m.face), Qt::CaseInsensitive) == 0) {
            if (!qGuiApp)
                return QString::fromLatin1(m.family);
            // Asking the font database goes through fontconfig: once per face for the process.
            static QMutex mutex;
            static QHash<QString, bool> installed;
            const QString family = QString::fromLatin1(m.family);
            QMutexLocker lock(&mutex);
            auto it = installed.constFind(family);
            if (it == installed.constEnd())
                it = installed.insert(family, QFontDatabase::hasFamily(family));
            return *it ? family : face;
        }
    return face;
}

TReportCanvas::TReportCanvas() : m_shapes(std::make_unique<TextShapes>())
{
    FontPercent = [] { return int(ConfigurationDlg().TaillePolices); };
    m_fontFace = QStringLiteral("Arial");
    applyFont();
}

TReportCanvas::~TReportCanvas() = default;

// ---------------------------------------------------------------------------------------------
// Conversions

std::int32_t TReportCanvas::ToDeviceX(std::int32_t x) const
{
    return toDeviceX(x, LeftMargin, LogPixelsX, PhysicalOffsetX, Zoom);
}

std::int32_t TReportCanvas::ToDeviceY(std::int32_t y) const
{
    return toDeviceY(y, TopMargin, LogPixelsY, PhysicalOffsetY, Zoom);
}

std::int32_t TReportCanvas::ToDeviceW(std::int32_t w) const { return toDeviceLength(w, LogPixelsX, Zoom); }
std::int32_t TReportCanvas::ToDeviceH(std::int32_t h) const { return toDeviceLength(h, LogPixelsY, Zoom); }

std::int32_t TReportCanvas::ToFontHeight(std::int32_t h) const
{
    return toFontHeight(h, LogPixelsY, Zoom, FontPercent ? FontPercent() : 100);
}

std::int32_t TReportCanvas::ToPenWidth(std::int32_t w) const { return toPenWidth(w, LogPixelsX, Zoom); }

// ---------------------------------------------------------------------------------------------
// Drawing state

QPainter* TReportCanvas::canvas() const
{
    if (Mode > 2 || !Canvas || !Canvas->isActive())
        return nullptr;
    return Canvas;
}

void TReportCanvas::ResetCanvasState()
{
    m_penColor = Qt::black;
    m_penStyle = 0;
    m_penWidth = 1;
    m_brushColor = Qt::white;
    m_brushStyle = 0;
    m_textAlign = 0;
    m_fontFace = QStringLiteral("Arial");
    // 8 points at the target's resolution until a drawer sets its own.
    m_fontHeight = roundEven(8.0 * LogPixelsY * Zoom / 72 / 0.83);
    m_fontStyle = 0;
    m_fontColor = Qt::black;
    m_penPos = QPoint();
    applyFont();
}

void TReportCanvas::applyFont()
{
    const int pixels = fontPixelSize(m_fontHeight);
    const TFontStyles style = m_fontStyle & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
    std::unique_ptr<FontFace>& face = m_fonts[m_fontFace][quint64(unsigned(pixels)) | quint64(style) << 32];
    if (!face) {
        face = std::make_unique<FontFace>();
        QFont& f = face->font;
        f.setFamily(reportFontFamily(m_fontFace));
        f.setPixelSize(pixels);
        f.setBold(style & fsBold);
        f.setItalic(style & fsItalic);
        f.setUnderline(style & fsUnderline);
        f.setStrikeOut(style & fsStrikeOut);
        // No kerning: the page layouts were measured with unkerned widths.
        f.setKerning(false);
    }
    m_face = face.get();
}

const QFontMetrics& TReportCanvas::metrics(QPaintDevice* device)
{
    const int dpi = device ? device->logicalDpiY() : 0;
    if (!m_face->metrics || m_face->metricsDpi != dpi) {
        m_face->deviceFont = device ? QFont(m_face->font, device) : m_face->font;
        // One font for all the metrics and layouts of the face: each new one would look up
        // its font engine again.
        m_face->metrics = std::make_unique<QFontMetrics>(m_face->deviceFont);
        m_face->metricsDpi = dpi;
    }
    return *m_face->metrics;
}

const QFont& TReportCanvas::deviceFont()
{
    QPainter* p = canvas();
    metrics(p ? p->device() : nullptr);
    return m_face->deviceFont;
}

const TReportCanvas::ShapedLine& TReportCanvas::shapedLine(const QString& text)
{
    QPainter* p = canvas();
    const QFontMetrics& fm = metrics(p ? p->device() : nullptr);
    const TextShapes::Key key{m_face, m_face->metricsDpi, text};
    if (const ShapedLine* known = m_shapes->lines.find(key))
        return *known;
    ShapedLine shaped;
    if (text.isEmpty() || !drawsAsLaidOut(text)) {
        shaped.advance = fm.horizontalAdvance(text);
        return m_shapes->lines.keep(key, std::move(shaped));
    }
    shaped.layout = std::make_shared<QTextLayout>(text, m_face->deviceFont);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    shaped.layout->setTextOption(option);
    // Kept shaped after the layout, to be drawn as often as it comes.
    shaped.layout->setCacheEnabled(true);
    shaped.layout->beginLayout();
    shaped.layout->createLine();
    shaped.layout->endLayout();
    shaped.advance = roundedAdvance(shaped.layout->lineAt(0));
    return m_shapes->lines.keep(key, std::move(shaped));
}

void TReportCanvas::keepShapedLine(const std::shared_ptr<QTextLayout>& layout)
{
    const TextShapes::Key key{m_face, m_face->metricsDpi, layout->text()};
    if (!m_shapes->lines.find(key))
        m_shapes->lines.keep(key, {roundedAdvance(layout->lineAt(0)), layout});
}

int TReportCanvas::advance(const QString& text)
{
    return shapedLine(text).advance;
}

void TReportCanvas::drawLine(QPainter* p, int x, int y, const QString& text)
{
    if (text.isEmpty())
        return;
    const std::shared_ptr<QTextLayout> layout = shapedLine(text).layout;
    if (!layout) {
        p->setFont(m_face->font);
        p->drawText(QPoint(x, y), text);
        return;
    }
    const QTextLine line = layout->lineAt(0);
    line.draw(p, QPointF(x - line.x(), y - line.y() - line.ascent()));
}

QRect TReportCanvas::inkRect(int x, int top, const QString& line)
{
    qsizetype first = 0;
    while (first < line.size() && line[first].isSpace())
        ++first;
    qsizetype end = line.size();
    while (end > first && line[end - 1].isSpace())
        --end;
    const int lead = first > 0 ? advance(line.left(first)) : 0;
    const int width = first == 0 && end == line.size() ? advance(line) : advance(line.mid(first, end - first));
    return QRect(x + lead, top, width, metrics(canvas() ? canvas()->device() : nullptr).height());
}

void TReportCanvas::applyPen(QPainter* p) const
{
    if (m_penStyle == 5) {
        p->setPen(Qt::NoPen);
    } else {
        QPen pen(m_penColor);
        pen.setWidth(m_penWidth);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        // Dash lengths as on a screen, scaled to the target's resolution (Qt counts them in
        // pen widths, so a thin line at printer resolution would look solid).
        static const std::vector<qreal> patterns[] = {
            {}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
        if (m_penStyle >= 1 && m_penStyle <= 4) {
            const double scale = std::max(1.0, LogPixelsX * Zoom / 96.0) / std::max(1, m_penWidth);
            QList<qreal> dashes;
            for (qreal d : patterns[m_penStyle])
                dashes.append(std::max(0.5, d * scale));
            pen.setDashPattern(dashes);
        }
        p->setPen(pen);
    }
    QBrush brush;
    switch (m_brushStyle) {
    case 0: brush = QBrush(m_brushColor, Qt::SolidPattern); break;
    case 1: brush = QBrush(Qt::NoBrush); break;
    case 2: brush = QBrush(m_brushColor, Qt::HorPattern); break;
    case 3: brush = QBrush(m_brushColor, Qt::VerPattern); break;
    case 4: brush = QBrush(m_brushColor, Qt::FDiagPattern); break;
    case 5: brush = QBrush(m_brushColor, Qt::BDiagPattern); break;
    case 6: brush = QBrush(m_brushColor, Qt::CrossPattern); break;
    default: brush = QBrush(m_brushColor, Qt::DiagCrossPattern); break;
    }
    p->setBrush(brush);
}

void TReportCanvas::SetPenColor(TColor color) { m_penColor = toQColor(color); }
void TReportCanvas::SetPenStyle(int style) { m_penStyle = style; }
void TReportCanvas::SetPenWidth(int width) { m_penWidth = std::max(0, width); }
void TReportCanvas::SetBrushColor(TColor color) { m_brushColor = toQColor(color); }
void TReportCanvas::SetBrushStyle(int style) { m_brushStyle = style; }

void TReportCanvas::SetTextAlign(int horizontal, int vertical)
{
    textAlignFlags(horizontal, vertical, m_textAlign);
}

void TReportCanvas::SetFontName(const QString& face)
{
    m_fontFace = face;
    applyFont();
}

void TReportCanvas::SetFontHeight(int height)
{
    m_fontHeight = height;
    applyFont();
}

void TReportCanvas::SetFontStyle(TFontStyles style)
{
    m_fontStyle = style;
    applyFont();
}

void TReportCanvas::SetFontColor(TColor color) { m_fontColor = toQColor(color); }

// ---------------------------------------------------------------------------------------------
// Text

void TReportCanvas::trace(const QString& text, const QString& line, const QRect& box, const QRect& rect,
                          int nominalHeight, bool cut)
{
    if (!TraceText || line.trimmed().isEmpty())
        return;
    TTextTrace t;
    t.id = m_traceId;
    t.text = text;
    t.line = line.trimmed();
    t.box = box;
    t.rect = rect;
    t.pixelSize = fontPixelSize(m_fontHeight);
    t.nominalPixelSize = fontPixelSize(nominalHeight);
    t.cut = cut;
    TraceText(t);
}

void TReportCanvas::drawAlignedText(QPainter* p, int x, int y, const QString& text)
{
    const QFontMetrics& fm = metrics(p->device());
    int dx = 0;
    if ((m_textAlign & TA_HORZ_MASK) == TA_CENTER)
        dx = -(advance(text) / 2);
    else if ((m_textAlign & TA_HORZ_MASK) == TA_RIGHT)
        dx = -advance(text);
    const int baseline = (m_textAlign & TA_BOTTOM) ? y - fm.descent() : y + fm.ascent();
    p->setPen(QPen(m_fontColor));
    drawLine(p, x + dx, baseline, text);
    const bool turned = !p->transform().isIdentity();
    const QRect rect = turned ? p->transform().mapRect(inkRect(x + dx, baseline - fm.ascent(), text))
                              : inkRect(x + dx, baseline - fm.ascent(), text);
    if (!turned)
        m_taken << rect;
    ++m_traceId;
    trace(text, text, rect, rect, m_fontHeight, false);
}

void TReportCanvas::TextOut(int x, int y, const QString& text)
{
    if (QPainter* p = canvas())
        drawAlignedText(p, x, y, text);
}

void TReportCanvas::TextOutAngle(int x, int y, const QString& text, int angle)
{
    QPainter* p = canvas();
    if (!p)
        return;
    if (angle == 0) {
        drawAlignedText(p, x, y, text);
        return;
    }
    p->save();
    p->translate(x, y);
    p->rotate(-angle);   // anticlockwise on a y-down device
    drawAlignedText(p, 0, 0, text);
    p->restore();
}

int TReportCanvas::TextHeight(const QString&)
{
    QPainter* p = canvas();
    return p ? metrics(p->device()).height() : 0;
}

int TReportCanvas::TextWidth(const QString& text)
{
    return canvas() ? advance(text) : 0;
}

namespace {
// The lines of a text block: CR, LF, CR LF and LF CR each
// end a line (CR CR ends two); a break at the very end opens no further line, and an empty
// text is one empty line.
QStringList textBlockLines(const QString& text)
{
    QStringList lines;
    QString current;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            current += c;
            continue;
        }
        lines << current;
        current.clear();
        if (i + 1 < n && text[i + 1] != c
            && (text[i + 1] == QLatin1Char('\r') || text[i + 1] == QLatin1Char('\n')))
            ++i;
        if (i + 1 == n)
            return lines;
    }
    lines << current;
    return lines;
}

QString withoutTrailingBlanks(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

// The lines a place holds at a line height: those its maximum allows, else those its box has
// room for, and at least one.
int linesRoom(const TFittedText& fit, const TTextPlace& place, int lineHeight)
{
    if (place.maxLines > 0)
        return place.maxLines;
    const int height = !place.point ? fit.box.height()
                       : place.bottom ? place.y - fit.box.top()
                                      : fit.box.top() + fit.box.height() - place.y;
    return std::max(1, height / std::max(1, lineHeight));
}

// Where line i (from 0) may lie across: the place's span for its height, else the box's width.
std::pair<int, int> lineSpan(const TFittedText& fit, const TTextPlace& place, int i, int lineHeight)
{
    if (place.span && !place.bottom) {
        const int top = (place.point ? place.y : fit.box.top()) + i * lineHeight;
        return place.span(top, top + lineHeight);
    }
    return {fit.box.left(), fit.box.left() + fit.box.width()};
}

// The left edge of a line of the given width between left and right: a point text aligned on
// its anchor as TextOut aligns it, moved over to stay in its place rather than leave it; a
// block text aligned in its place as the text block aligns it.
int lineLeft(const TTextPlace& place, int left, int right, int width)
{
    if (!place.point)
        return place.align == 2 ? left + (right - left - width) / 2 : place.align == 1 ? right - width : left;
    const int x = place.align == 2 ? place.x - width / 2 : place.align == 1 ? place.x - width : place.x;
    return width <= right - left ? std::clamp(x, left, right - width) : x;
}
} // namespace

namespace {
// The fitted text with its box and lines moved by d.
TFittedText movedBy(TFittedText fit, QPoint d)
{
    fit.box.translate(d);
    fit.top += d.y();
    for (TFittedText::Line& line : fit.lines)
        line.x += d.x();
    return fit;
}
} // namespace

int TReportCanvas::DrawTextRect(QPainter* canvas, const QRect& rect, const QString& text,
                              bool calcOnly, bool centre, bool right, bool wordBreak)
{
    if (Mode > 2 || !canvas || !canvas->isActive())
        return 0;
    if (!calcOnly) {
        // Drawn kept inside the rectangle: never a line cut by it.
        TTextPlace place;
        place.align = centre ? 2 : right ? 1 : 0;
        place.wrap = wordBreak;
        QPainter* const current = Canvas;
        Canvas = canvas;
        const TFittedText fitted = FitText(rect, text, place);
        DrawFitted(fitted);
        Canvas = current;
        return fitted.lineCount();
    }
    QPaintDevice* device = canvas->device();
    const QStringList paragraphs = textBlockLines(text);
    QTextOption option;
    option.setWrapMode(wordBreak ? QTextOption::WordWrap : QTextOption::NoWrap);
    int lines = 0;
    for (const QString& para : paragraphs) {
        QTextLayout layout(para, m_face->font, device);
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(rect.width());
            ++count;
        }
        layout.endLayout();
        lines += std::max(count, 1);
    }
    return lines;
}

int TReportCanvas::TextInRect(int x1, int y1, int x2, int y2, const QString& text)
{
    QPainter* p = canvas();
    if (!p)
        return 0;
    const int h = m_textAlign & TA_HORZ_MASK;
    TTextPlace place;
    place.align = h == TA_CENTER ? 2 : h == TA_RIGHT ? 1 : 0;
    const TFittedText fitted = FitText(RectLTRB(x1, y1, x2, y2), text, place);
    DrawFitted(fitted);
    return fitted.lineCount();
}

void TReportCanvas::LabelAndValue(int x, int y, int width, int height, const QString& label,
                                const QString& value)
{
    if (!canvas())
        return;
    const TFontStyles saved = m_fontStyle;
    SetFontStyle(fsBold);
    TTextPlace place;
    place.label = label;
    DrawFitted(FitText(QRect(x, y, width, height), value, place));
    SetFontStyle(saved);
}

TFittedText TReportCanvas::TextInBox(int x, int y, const QString& text, const QRect& box)
{
    const int h = m_textAlign & TA_HORZ_MASK;
    TTextPlace place;
    place.point = true;
    place.x = x;
    place.y = y;
    place.bottom = (m_textAlign & TA_BOTTOM) != 0;
    place.align = h == TA_CENTER ? 2 : h == TA_RIGHT ? 1 : 0;
    TFittedText fitted = FitText(box, text, place);
    DrawFitted(fitted);
    return fitted;
}

QRect TFittedText::bounds() const
{
    QRect r;
    for (int i = 0; i < lineCount(); ++i)
        r |= QRect(lines[i].x, top + i * lineHeight, lines[i].width, lineHeight);
    return r;
}

int TReportCanvas::FloorFontHeight(int height) const
{
    // 6 points in pixels of this target, as a character height.
    const int pixels = int(std::ceil(6.0 * LogPixelsY * Zoom / 72 - 1e-9));
    if (fontPixelSize(height) <= pixels)
        return height;
    int h = std::max(1, int((pixels - 0.5) / 0.83) - 1);
    while (fontPixelSize(h) < pixels)
        ++h;
    return std::min(h, height);
}

int TReportCanvas::ShrinkFont(const std::function<bool()>& fits)
{
    const int nominal = m_fontHeight;
    if (fits())
        return nominal;
    const int floor = FloorFontHeight(nominal);
    // Largest height that fits: the texts take fewer and narrower lines as the font shrinks.
    int lo = floor, hi = nominal - 1, best = floor;
    while (lo <= hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        SetFontHeight(mid);
        if (fits()) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    SetFontHeight(best);
    return best;
}

bool TReportCanvas::layoutLines(TFittedText& fit, const TTextPlace& place, bool anywhere)
{
    QPainter* p = canvas();
    fit.lines.clear();
    fit.layouts.clear();
    fit.cut = false;
    fit.fontHeight = m_fontHeight;
    fit.face = m_fontFace;
    fit.style = m_fontStyle;

    // A label goes first in regular type, the text after a run of blanks as wide.
    QString prefix;
    if (!place.label.isEmpty()) {
        const TFontStyles style = m_fontStyle;
        SetFontStyle(0);
        const int labelWidth = advance(place.label + (Mode == 2 ? QStringLiteral("  ") : QStringLiteral(" ")));
        SetFontStyle(style);
        prefix = QStringLiteral(" ");
        if (advance(prefix) > 0)
            while (labelWidth > advance(prefix))
                prefix += QLatin1Char(' ');
    }
    const QFontMetrics& fm = metrics(p->device());
    fit.lineHeight = fm.height();
    fit.ascent = fm.ascent();
    const int lh = std::max(1, fit.lineHeight);
    const int room = linesRoom(fit, place, lh);
    auto span = [&](int i) { return lineSpan(fit, place, i, lh); };

    QTextOption option;
    option.setWrapMode(!place.wrap ? QTextOption::NoWrap
                       : anywhere  ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                   : QTextOption::WordWrap);
    bool fits = true;
    // One line more than the room is kept: it tells that the text goes on.
    const int keep = anywhere ? room + 1 : room;
    for (const QString& para : textBlockLines(prefix + fit.text)) {
        if (fit.lineCount() >= keep) {
            fits = false;
            break;
        }
        QStringList texts;
        QVector<qreal> natural;
        // A block text is drawn from the lines shaped here, a point text as TextOut draws it.
        auto layout = std::make_shared<QTextLayout>(para, deviceFont());
        layout->setTextOption(option);
        // Kept shaped after the layout: the lines are drawn from it.
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            const auto [left, right] = span(fit.lineCount() + int(texts.size()));
            // A point text is measured in whole pixels, as it is placed: it wraps only where
            // that measure would not fit.
            line.setLineWidth(std::max(0, right - left) + (place.point ? 0.49 : 0));
            texts << para.mid(line.textStart(), line.textLength());
            natural << line.naturalTextWidth();
            if (fit.lineCount() + texts.size() > keep)
                break;
        }
        layout->endLayout();
        if (texts.isEmpty()) {
            texts << QString();
            natural << 0;
        } else if (!place.point) {
            fit.layouts.push_back(layout);
        } else if (texts.size() == 1 && !para.isEmpty() && texts[0].size() == para.size() && !para.back().isSpace()
                   && drawsAsLaidOut(para)) {
            // A point text on one line: measured and drawn from what was shaped here.
            keepShapedLine(layout);
        }
        for (qsizetype j = 0; j < texts.size(); ++j) {
            if (fit.lineCount() >= keep) {
                fits = false;
                break;
            }
            const int i = fit.lineCount();
            const auto [left, right] = span(i);
            TFittedText::Line line;
            if (!place.point && !texts[j].isEmpty()) {
                line.layout = int(fit.layouts.size()) - 1;
                line.lineInLayout = int(j);
            }
            // The blanks where a line wraps are not part of it.
            line.text = j + 1 < texts.size() ? withoutTrailingBlanks(texts[j]) : texts[j];
            line.width = place.point ? advance(line.text) : report::roundEven(natural[j]);
            if (line.width > right - left)
                fits = false;
            line.x = lineLeft(place, left, right, line.width);
            fit.lines << line;
        }
        if (!fits && !anywhere)
            break;
    }
    if (fit.lineCount() > room)
        fits = false;
    fit.top = !place.point ? fit.box.top() : place.bottom ? place.y - std::min(fit.lineCount(), room) * lh : place.y;
    return fits;
}

void TReportCanvas::cutLines(TFittedText& fit, const TTextPlace& place)
{
    QPainter* p = canvas();
    const QFontMetrics& fm = metrics(p->device());
    const int lh = std::max(1, fit.lineHeight);
    const int room = linesRoom(fit, place, lh);
    const bool more = fit.lineCount() > room;
    fit.lines.resize(std::min(fit.lineCount(), room));
    const QString ellipsis = QStringLiteral("…");
    for (int i = 0; i < fit.lineCount(); ++i) {
        TFittedText::Line& line = fit.lines[i];
        const auto [left, right] = lineSpan(fit, place, i, lh);
        if (line.width <= right - left && !(i == fit.lineCount() - 1 && more))
            continue;
        // The longest start of the line that leaves room for the sign.
        qsizetype lo = 0, hi = line.text.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (fm.horizontalAdvance(line.text.left(mid) + ellipsis) <= right - left)
                lo = mid;
            else
                hi = mid - 1;
        }
        const QString text = withoutTrailingBlanks(line.text.left(lo)) + ellipsis;
        const int width = advance(text);
        line = {text, std::clamp(lineLeft(place, left, right, width), left, std::max(left, right - width)), width, -1, 0};
        fit.cut = true;
    }
    if (place.point && place.bottom)
        fit.top = place.y - fit.lineCount() * lh;
}

TFittedText TReportCanvas::FitText(const QRect& box, const QString& text, const TTextPlace& place)
{
    TFittedText fit;
    fit.text = text;
    fit.label = place.label;
    fit.box = box;
    fit.nominalHeight = m_fontHeight;
    QPainter* p = canvas();
    if (!p)
        return fit;
    // The same text fitted the same way comes out the same wherever its box lies: found again
    // rather than shaped again. A place whose span depends on its page is fitted each time.
    std::optional<TextShapes::FitKey> key;
    if (!place.span) {
        metrics(p->device());
        key = TextShapes::FitKey{text, place.label, m_fontFace, m_fontHeight, m_fontStyle, m_face->metricsDpi,
                                 LogPixelsY, Zoom, Mode, box.size(), place.align, place.point, place.bottom,
                                 place.wrap, place.x - box.left(), place.y - box.top(), place.maxLines};
        if (const TFittedText* known = m_shapes->fits.find(*key))
            return movedBy(*known, box.topLeft());
    }
    const int nominal = m_fontHeight;
    if (!layoutLines(fit, place, false)) {
        // The largest smaller height that fits: a text takes fewer and narrower lines as its
        // font shrinks.
        const int floor = FloorFontHeight(nominal);
        int best = -1;
        for (int lo = floor, hi = nominal - 1; lo <= hi;) {
            const int mid = lo + (hi - lo + 1) / 2;
            SetFontHeight(mid);
            if (layoutLines(fit, place, false)) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        if (best >= 0) {
            SetFontHeight(best);
            layoutLines(fit, place, false);
        } else {
            // At the smallest size a word longer than its line breaks where it must; a text
            // still too long ends with "…".
            SetFontHeight(floor);
            if (!layoutLines(fit, place, true))
                cutLines(fit, place);
        }
    }
    SetFontHeight(nominal);
    if (key)
        m_shapes->fits.keep(*key, movedBy(fit, -box.topLeft()));
    return fit;
}

void TReportCanvas::DrawFitted(const TFittedText& fit)
{
    QPainter* p = canvas();
    if (!p || fit.lines.isEmpty())
        return;
    const QString face = m_fontFace;
    const int height = m_fontHeight;
    const TFontStyles style = m_fontStyle;
    m_fontFace = fit.face;
    SetFontHeight(fit.fontHeight);
    p->setPen(QPen(m_fontColor));
    if (!fit.label.isEmpty()) {
        ++m_traceId;
        SetFontStyle(0);
        drawLine(p, fit.box.left(), fit.top + metrics(p->device()).ascent(), fit.label);
        m_taken << inkRect(fit.box.left(), fit.top, fit.label);
        trace(fit.label, fit.label, fit.box, m_taken.last(), fit.nominalHeight, false);
    }
    ++m_traceId;
    SetFontStyle(fit.style);
    for (int i = 0; i < fit.lineCount(); ++i) {
        const TFittedText::Line& line = fit.lines[i];
        const int top = fit.top + i * fit.lineHeight;
        const int baseline = top + fit.ascent;
        if (line.layout >= 0) {
            const QTextLine shaped = fit.layouts[std::size_t(line.layout)]->lineAt(line.lineInLayout);
            shaped.draw(p, QPointF(line.x - shaped.x(), baseline - shaped.y() - shaped.ascent()));
        } else {
            drawLine(p, line.x, baseline, line.text);
        }
        m_taken << inkRect(line.x, top, line.text);
        trace(fit.text, line.text, fit.box, m_taken.last(), fit.nominalHeight, fit.cut);
    }
    m_fontFace = face;
    SetFontHeight(height);
    SetFontStyle(style);
}

// ---------------------------------------------------------------------------------------------
// Shapes and pictures

void TReportCanvas::MoveTo(int x, int y) { m_penPos = QPoint(x, y); }

void TReportCanvas::LineTo(int x, int y)
{
    if (QPainter* p = canvas()) {
        applyPen(p);
        p->drawLine(m_penPos, QPoint(x, y));
    }
    m_penPos = QPoint(x, y);
}

void TReportCanvas::Line(int x1, int y1, int x2, int y2)
{
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

namespace {
// The outline covers left..right-1 and top..bottom-1, as the page layouts expect.
QRect shapeRect(int x1, int y1, int x2, int y2)
{
    const QRect r = RectLTRB(x1, y1, x2, y2).normalized();
    return QRect(r.left(), r.top(), std::max(0, r.width() - 1), std::max(0, r.height() - 1));
}
} // namespace

void TReportCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (QPainter* p = canvas()) {
        applyPen(p);
        p->drawRect(shapeRect(x1, y1, x2, y2));
    }
}

void TReportCanvas::Polygon(const QPolygon& points)
{
    if (QPainter* p = canvas()) {
        applyPen(p);
        p->drawPolygon(points);
    }
}

void TReportCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (QPainter* p = canvas()) {
        applyPen(p);
        p->drawEllipse(shapeRect(x1, y1, x2, y2));
    }
}

// The shared fitting always keeps the proportions, so the stretch argument changes nothing.
void TReportCanvas::DrawImageFile(const QString& fileName, QPainter* target, const QRect& rect,
                                bool centre, bool)
{
    if (Mode <= 2 && target && target->isActive()) {
        ::DrawImageFile(fileName, *target, rect, centre);
        m_taken << rect;
    }
}

void TReportCanvas::DrawBitmapFile(const QImage& picture, QPainter* target, const QRect& rect,
                                 bool centre, bool)
{
    if (Mode <= 2 && target && target->isActive()) {
        ::DrawBitmapFile(picture, *target, rect, centre);
        m_taken << FitPictureRect(picture.width(), picture.height(), rect, centre);
    }
}

void TReportCanvas::DrawBitmapFile(const QByteArray& picture, QPainter* target, const QRect& rect,
                                   bool centre, bool)
{
    if (Mode > 2 || !target || !target->isActive())
        return;
    Picture once{picture, QImage(), false};
    drawPicture(once, target, rect, centre);
}

void TReportCanvas::DrawKeptPicture(const QByteArray& picture, const QRect& rect)
{
    if (Mode > 2 || !Canvas || !Canvas->isActive())
        return;
    if (picture.isEmpty())
        return;
    if (m_keptPicture.bytes != picture)
        m_keptPicture = Picture{picture, QImage(), false};
    drawPicture(m_keptPicture, Canvas, rect, true);
}

bool TReportCanvas::DrawKeptPictureFile(const QString& path, const QRect& rect)
{
    auto it = m_pictureFiles.find(path);
    if (it == m_pictureFiles.end())
        it = m_pictureFiles.insert(path, Picture{pictureFileBytes(path), QImage(), false});
    return drawPicture(*it, Canvas, rect, true);
}

bool TReportCanvas::drawJpegAsIs(const QByteArray& bytes, QPainter* target, const QRect& rect, bool centre)
{
    if (!m_target || target != m_target->painter())
        return false;
    const plat::JpegFacts facts = plat::embeddableJpeg(bytes);
    if (facts.components == 0
        || qint64(facts.width) * facts.height * 4 > qint64(PictureAllocationLimitMb) * 1024 * 1024)
        return false;
    const QRect fitted = FitPictureRect(facts.width, facts.height, rect, centre);
    if (fitted.width() <= 0 || fitted.height() <= 0)
        return true;
    m_taken << fitted;
    return m_target->drawJpeg(*target, QRectF(fitted), bytes, facts);
}

bool TReportCanvas::drawPicture(Picture& picture, QPainter* target, const QRect& rect, bool centre)
{
    if (picture.bytes.isEmpty())
        return false;
    if (drawJpegAsIs(picture.bytes, target, rect, centre))
        return true;
    if (!picture.decoded) {
        DecodePicture(picture.bytes, picture.image);
        picture.decoded = true;
    }
    if (picture.image.isNull())
        return false;
    ::DrawBitmapFile(picture.image, *target, rect, centre);
    m_taken << FitPictureRect(picture.image.width(), picture.image.height(), rect, centre);
    return true;
}

void TReportCanvas::forgetRunData()
{
    m_keptPicture = Picture();
    m_pictureFiles.clear();
    m_shapes->lines.clear();
    m_shapes->fits.clear();
}

// ---------------------------------------------------------------------------------------------
// Helpers of the page drawers

void TReportCanvas::UseFont(const QString& face, int height, TFontStyles style, TColor color)
{
    SetFontName(face);
    SetFontHeight(ToFontHeight(height));
    SetFontStyle(style);
    SetFontColor(color);
}

void TReportCanvas::UseBlackPenClearBrush()
{
    SetPenColor(Black);
    SetPenStyle(0);
    SetBrushColor(Black);
    SetBrushStyle(1);
    SetTextAlign(0, 0);
}
