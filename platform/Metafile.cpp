#include "platform/Metafile.h"

#include "platform/Files.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <stdexcept>

#if defined(STRATIVORE_HAVE_EMF2SVG)
#include <cstdlib>
extern "C" {
#include <emf2svg.h>
}
#endif

#include <libwmf/api.h>
#include <libwmf/svg.h>

namespace plat {

namespace {
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

quint32 le32(QByteArrayView b, qsizetype at) { return qFromLittleEndian<quint32>(b.data() + at); }
quint16 le16(QByteArrayView b, qsizetype at) { return qFromLittleEndian<quint16>(b.data() + at); }

QString shown(const QString& name) { return name.isEmpty() ? QStringLiteral("(mémoire)") : name; }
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
    if (detectMetafile(emf) != MetafileFormat::Emf)
        fail(QStringLiteral("Métafichier EMF incorrect"));
    // The header's own size must fit in the bytes; the records are checked by the converter.
    if (le32(emf, 4) > quint32(emf.size()))
        fail(QStringLiteral("Métafichier EMF incorrect"));
#if defined(STRATIVORE_HAVE_EMF2SVG)
    generatorOptions options{};
    char emptyNamespace[] = "";
    options.nameSpace = emptyNamespace;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    char* out = nullptr;
    size_t length = 0;
    QByteArray input = emf;   // the converter takes a non-const buffer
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

QByteArray wmfToSvg(const QByteArray& wmf)
{
    if (detectMetafile(wmf) != MetafileFormat::Wmf)
        fail(QStringLiteral("Métafichier WMF incorrect"));
    const auto incorrect = [] { fail(QStringLiteral("Métafichier WMF incorrect")); };
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    // Silent: problems come back as the error code, not as text on the terminal.
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        incorrect();
    }
    QByteArray input = wmf;   // the player takes a non-const buffer
    QByteArray svg;
    bool ok = wmf_mem_open(api, reinterpret_cast<unsigned char*>(input.data()), long(input.size())) == wmf_E_None;
    wmfD_Rect bbox{};
    // The picture is the extent of what it draws, stretched over the target like an EMF.
    ok = ok && wmf_scan(api, 0, &bbox) == wmf_E_None;
    unsigned int width = 0, height = 0;
    ok = ok && wmf_display_size(api, &width, &height, 72, 72) == wmf_E_None && width > 0 && height > 0;
    if (ok) {
        wmf_svg_t* device = WMF_SVG_GetData(api);
        device->out = wmf_stream_create(api, nullptr);
        device->bbox = bbox;
        device->width = width;
        device->height = height;
        device->flags |= WMF_SVG_INLINE_IMAGES;
        ok = device->out && wmf_play(api, 0, &bbox) == wmf_E_None;
        if (device->out) {
            char* out = nullptr;
            unsigned long length = 0;
            wmf_stream_destroy(api, device->out, &out, &length);
            device->out = nullptr;
            if (out) {
                svg = QByteArray(out, qsizetype(length));
                wmf_free(api, out);
            }
        }
    }
    wmf_mem_close(api);
    wmf_api_destroy(api);
    if (!ok || svg.isEmpty())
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

void drawMetafileFile(const QString& path, QPainter& painter, const QRectF& target)
{
    drawMetafile(readWholeFile(path), painter, target, path);
}

} // namespace plat
