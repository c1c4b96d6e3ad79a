#include "platform/Metafile.h"

#include "platform/MetafileCheck.h"

#include <QColor>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtEndian>
#include <stdexcept>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <exception>
#include <locale.h>
#include <malloc.h>

#if defined(STRATIVORE_HAVE_EMF2SVG)
extern "C" {
#include <emf2svg.h>
}
#endif

#include <libwmf/api.h>
#include <libwmf/ipa.h>
#include <libwmf/svg.h>

namespace plat {

namespace {
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// The converters write the SVG's numbers with the C library's printf, which follows the
// process's locale; Qt takes that from the environment, and a French one writes "1,5" and loses
// the picture. This thread uses the C locale while one runs.
class CLocaleOnThisThread {
public:
    CLocaleOnThisThread() : m_c(newlocale(LC_ALL_MASK, "C", locale_t(nullptr)))
    {
        if (m_c)
            m_previous = uselocale(m_c);
    }
    ~CLocaleOnThisThread()
    {
        if (!m_c)
            return;
        uselocale(m_previous);
        freelocale(m_c);
    }
    CLocaleOnThisThread(const CLocaleOnThisThread&) = delete;
    CLocaleOnThisThread& operator=(const CLocaleOnThisThread&) = delete;

private:
    locale_t m_c;
    locale_t m_previous = locale_t(nullptr);
};

quint32 le32(QByteArrayView b, qsizetype at) { return qFromLittleEndian<quint32>(b.data() + at); }
quint16 le16(QByteArrayView b, qsizetype at) { return qFromLittleEndian<quint16>(b.data() + at); }

QString shown(const QString& name) { return name.isEmpty() ? QStringLiteral("(mémoire)") : name; }

// The most the WMF player may hold at once, as much as one decoded picture may take.
constexpr size_t WmfMemoryLimit = size_t(256) * 1024 * 1024;
} // namespace

MetafileFormat detectMetafile(QByteArrayView bytes)
{
    // EMF: first record EMR_HEADER (type 1, size >= 88) with the signature " EMF" at offset 40.
    if (bytes.size() >= 88 && le32(bytes, 0) == 1 && le32(bytes, 4) >= 88
        && le32(bytes, 40) == 0x464D4520u)
        return MetafileFormat::Emf;
    // WMF: the placeable header's key, or a standard header (type 1/2, 9 words, version 1 or 3).
    if (bytes.size() >= 4 && le32(bytes, 0) == 0x9AC6CDD7u)
        return MetafileFormat::Wmf;
    if (bytes.size() >= 18) {
        const quint16 type = le16(bytes, 0), words = le16(bytes, 2), version = le16(bytes, 4);
        if ((type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300))
            return MetafileFormat::Wmf;
    }
    return MetafileFormat::Unknown;
}

bool canDrawMetafile(MetafileFormat format)
{
#if defined(STRATIVORE_HAVE_EMF2SVG)
    return format == MetafileFormat::Emf || format == MetafileFormat::Wmf;
#else
    return format == MetafileFormat::Wmf;
#endif
}

QByteArray emfToSvg(const QByteArray& emf)
{
    // The converter trusts every size and offset of the records: it only sees checked bytes.
    const QByteArrayView records = checkedEmf(emf);
    if (detectMetafile(emf) != MetafileFormat::Emf || records.isEmpty())
        fail(QStringLiteral("Métafichier EMF incorrect"));
#if defined(STRATIVORE_HAVE_EMF2SVG)
    generatorOptions options{};
    char emptyNamespace[] = "";
    options.nameSpace = emptyNamespace;
    options.verbose = false;
    // The converter draws nothing of the EMF+ records that some files embed in comments; it
    // would only parse them, unchecked.
    options.emfplus = false;
    options.svgDelimiter = true;
    char* out = nullptr;
    size_t length = 0;
    QByteArray input = records.toByteArray();   // the converter takes a non-const buffer
    const CLocaleOnThisThread cNumbers;
    const int ok = ::emf2svg(input.data(), size_t(input.size()), &out, &length, &options);
    QByteArray svg;
    if (out) {
        svg = QByteArray(out, qsizetype(length));
        std::free(out);
    }
    if (ok != 1 || svg.isEmpty())
        fail(QStringLiteral("Métafichier EMF incorrect"));
    return svg;
#else
    fail(QStringLiteral("Les métafichiers EMF ne peuvent pas être dessinés : "
                        "le programme a été construit sans la bibliothèque libemf2svg"));
#endif
}

namespace {
// libwmf's SVG writer rounds every colour to an SVG colour name, so a logo's own blue would
// print as "lightseagreen". The drawing calls are wrapped to know the colours in use, and the
// writer's output goes through our own stream, which puts the exact colour back for each name.
enum class WmfPaint { Other, Shape, Text, Pixel };

struct WmfExactColours {
    wmfFunctionReference original{};
    const wmfDC* dc = nullptr;
    WmfPaint paint = WmfPaint::Other;
    wmfRGB pixel{};
    QByteArray out;
    // The player is C: nothing may be thrown through it. What the output threw (out of
    // memory) is kept, the rest dropped, and thrown again once the player has returned.
    std::exception_ptr error;
};
thread_local WmfExactColours* t_wmf = nullptr;

int colourDistance(const QColor& a, const QColor& b)
{
    const int dr = a.red() - b.red(), dg = a.green() - b.green(), db = a.blue() - b.blue();
    return dr * dr + dg * dg + db * db;
}

// The exact colour for "fill"/"stroke" written as `name`, or an empty text: of the colours the
// call draws with, the one nearest to the name, when the name is plausibly its rounding.
QString exactColour(const QString& property, const QString& name)
{
    const WmfExactColours& w = *t_wmf;
    const QColor named = QColor::fromString(name);
    if (!w.dc || w.paint == WmfPaint::Other || !named.isValid())
        return {};
    QList<wmfRGB> candidates{w.dc->bgcolor};
    if (property == QLatin1String("stroke")) {
        if (w.dc->pen)
            candidates << w.dc->pen->lopnColor;
    } else if (w.paint == WmfPaint::Text) {
        candidates << w.dc->textcolor;
    } else if (w.paint == WmfPaint::Pixel) {
        candidates << w.pixel;
    } else if (w.dc->brush) {
        candidates << w.dc->brush->lbColor;
    }
    QColor best;
    for (const wmfRGB& rgb : candidates) {
        const QColor c(rgb.r, rgb.g, rgb.b);
        if (!best.isValid() || colourDistance(c, named) < colourDistance(best, named))
            best = c;
    }
    // The named colours lie at most a few dozen steps from any colour.
    constexpr int Rounding = 3 * 72 * 72;
    return colourDistance(best, named) <= Rounding ? best.name() : QString();
}

void putExact(const char* text)
{
    static const QRegularExpression re(QStringLiteral("\\b(fill|stroke):([a-z]+)"));
    QString chunk = QString::fromUtf8(text);
    if (chunk.contains(u':')) {
        QString done;
        qsizetype at = 0;
        auto it = re.globalMatch(chunk);
        while (it.hasNext()) {
            const auto m = it.next();
            const QString exact = exactColour(m.captured(1), m.captured(2));
            done += chunk.mid(at, m.capturedStart() - at);
            done += exact.isEmpty() ? m.captured(0) : m.captured(1) + u':' + exact;
            at = m.capturedEnd();
        }
        chunk = done + chunk.mid(at);
    }
    t_wmf->out += chunk.toUtf8();
}

int wmfExactPut(char* text, void*)
{
    if (t_wmf->error)
        return 0;
    try {
        putExact(text);
    } catch (...) {
        t_wmf->error = std::current_exception();
    }
    return 0;
}

int wmfExactReset(void*)
{
    t_wmf->out.clear();
    return 0;
}

struct WmfPaintScope {
    WmfPaintScope(const wmfDC* dc, WmfPaint paint)
    {
        t_wmf->dc = dc;
        t_wmf->paint = paint;
    }
    ~WmfPaintScope()
    {
        t_wmf->dc = nullptr;
        t_wmf->paint = WmfPaint::Other;
    }
};

// The SVG writer's drawing calls, with the colours each paints with.
#define STRATIVORE_WMF_DRAWING(X)                                                              \
    X(draw_pie, wmfDrawArc_t, Shape)                                                          \
    X(draw_chord, wmfDrawArc_t, Shape)                                                        \
    X(draw_arc, wmfDrawArc_t, Shape)                                                          \
    X(draw_ellipse, wmfDrawArc_t, Shape)                                                      \
    X(draw_line, wmfDrawLine_t, Shape)                                                        \
    X(poly_line, wmfPolyLine_t, Shape)                                                        \
    X(draw_polygon, wmfPolyLine_t, Shape)                                                     \
    X(draw_polypolygon, wmfPolyPoly_t, Shape)                                                 \
    X(draw_rectangle, wmfDrawRectangle_t, Shape)                                              \
    X(region_frame, wmfPolyRectangle_t, Shape)                                                \
    X(region_paint, wmfPolyRectangle_t, Shape)                                                \
    X(draw_text, wmfDrawText_t, Text)

#define STRATIVORE_WMF_WRAP(member, type, paint)                                               \
    void member##Exact(wmfAPI* api, type* d)                                                  \
    {                                                                                         \
        const WmfPaintScope scope(d->dc, WmfPaint::paint);                                    \
        t_wmf->original.member(api, d);                                                       \
    }
STRATIVORE_WMF_DRAWING(STRATIVORE_WMF_WRAP)
#undef STRATIVORE_WMF_WRAP

void draw_pixelExact(wmfAPI* api, wmfDrawPixel_t* d)
{
    const WmfPaintScope scope(d->dc, WmfPaint::Pixel);
    t_wmf->pixel = d->color;
    t_wmf->original.draw_pixel(api, d);
}

// Puts the wrappers in place of the SVG writer's drawing calls that the metafile uses.
void wrapWmfDrawing(wmfAPI* api)
{
    auto* f = static_cast<wmfFunctionReference*>(api->function_reference);
    t_wmf->original = *f;
#define STRATIVORE_WMF_SET(member, type, paint)                                                \
    if (f->member)                                                                            \
        f->member = member##Exact;
    STRATIVORE_WMF_DRAWING(STRATIVORE_WMF_SET)
    STRATIVORE_WMF_SET(draw_pixel, wmfDrawPixel_t, Pixel)
#undef STRATIVORE_WMF_SET
#undef STRATIVORE_WMF_DRAWING
}

// The player's allocations, bounded all together by the size of the metafile it plays: neither a
// header field nor many records that each ask for what one may (pattern brushes, bitmaps kept
// as objects) can make it hold more memory than a picture of that size may need. The blocks
// are counted at their real size, so a block handed back is taken off whatever allocated it.
// The player goes on without a block it was refused (a brush without its bitmap): the file is
// refused afterwards rather than drawn in part.
struct WmfMemory {
    size_t limit = 0;
    size_t held = 0;
    bool refused = false;

    size_t sizeOf(void* mem) const { return mem ? ::malloc_usable_size(mem) : 0; }
    void take(size_t size) { held -= std::min(held, size); }
};

void* wmfMalloc(void* context, size_t size)
{
    auto* m = static_cast<WmfMemory*>(context);
    if (size > m->limit - m->held) {
        m->refused = true;
        return nullptr;
    }
    void* mem = std::malloc(size);
    m->held += m->sizeOf(mem);
    return mem;
}

void* wmfRealloc(void* context, void* mem, size_t size)
{
    auto* m = static_cast<WmfMemory*>(context);
    const size_t before = m->sizeOf(mem);
    if (size > m->limit - (m->held - std::min(m->held, before))) {
        m->refused = true;
        return nullptr;
    }
    void* moved = std::realloc(mem, size);
    if (moved || size == 0) {
        m->take(before);
        m->held += m->sizeOf(moved);
    }
    return moved;
}

void wmfFree(void* context, void* mem)
{
    static_cast<WmfMemory*>(context)->take(static_cast<WmfMemory*>(context)->sizeOf(mem));
    std::free(mem);
}
} // namespace

QByteArray wmfToSvg(const QByteArray& wmf)
{
    const auto incorrect = [] { fail(QStringLiteral("Métafichier WMF incorrect")); };
    const QByteArrayView records = checkedWmf(wmf);
    if (detectMetafile(wmf) != MetafileFormat::Wmf || records.isEmpty())
        incorrect();
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    // A bitmap's pixels (at most 8 per byte) as RGB, with room for the player's own tables; never
    // more than a decoded picture may take.
    WmfMemory memory{std::min(size_t(16) * 1024 * 1024 + size_t(64) * size_t(records.size()), WmfMemoryLimit)};
    options.context = &memory;
    options.malloc = wmfMalloc;
    options.realloc = wmfRealloc;
    options.free = wmfFree;
    // Silent: problems come back as the error code, not as text on the terminal.
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_ALLOC | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR
                                | WMF_OPT_NO_DEBUG;
    const CLocaleOnThisThread cNumbers;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        incorrect();
    }
    QByteArray input = records.toByteArray();   // the player takes a non-const buffer
    QByteArray svg;
    std::exception_ptr error;
    bool ok = wmf_mem_open(api, reinterpret_cast<unsigned char*>(input.data()), long(input.size())) == wmf_E_None;
    wmfD_Rect bbox{};
    // The picture is the extent of what it draws, stretched over the target like an EMF.
    ok = ok && wmf_scan(api, 0, &bbox) == wmf_E_None;
    unsigned int width = 0, height = 0;
    ok = ok && wmf_display_size(api, &width, &height, 72, 72) == wmf_E_None && width > 0 && height > 0;
    if (ok) {
        WmfExactColours exact;
        t_wmf = &exact;
        wrapWmfDrawing(api);
        wmfStream stream{nullptr, wmfExactPut, wmfExactReset};
        wmf_svg_t* device = WMF_SVG_GetData(api);
        device->out = &stream;
        device->bbox = bbox;
        device->width = width;
        device->height = height;
        device->flags |= WMF_SVG_INLINE_IMAGES;
        ok = wmf_play(api, 0, &bbox) == wmf_E_None;
        device->out = nullptr;
        *static_cast<wmfFunctionReference*>(api->function_reference) = exact.original;
        t_wmf = nullptr;
        svg = exact.out;
        error = exact.error;
    }
    wmf_mem_close(api);
    wmf_api_destroy(api);
    if (error)
        std::rethrow_exception(error);
    if (!ok || svg.isEmpty() || memory.refused)
        incorrect();
    return svg;
}

void drawMetafile(const QByteArray& bytes, QPainter& painter, const QRectF& target, const QString& name)
{
    const MetafileFormat format = detectMetafile(bytes);
    if (format == MetafileFormat::Unknown)
        fail(QStringLiteral("Le fichier « %1 » n'est pas un métafichier correct").arg(shown(name)));
    const bool emf = format == MetafileFormat::Emf;
    QByteArray svg;
    try {
        svg = emf ? emfToSvg(bytes) : wmfToSvg(bytes);
    } catch (const std::runtime_error& e) {
        fail(QString::fromUtf8(e.what()) + QStringLiteral(" : ") + shown(name));
    }
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        fail(QStringLiteral("Métafichier %1 incorrect : %2").arg(emf ? QStringLiteral("EMF") : QStringLiteral("WMF"), shown(name)));
    painter.save();
    renderer.render(&painter, target);
    painter.restore();
}

} // namespace plat
