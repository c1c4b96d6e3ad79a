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
    return format == MetafileFormat::Emf;
#else
    Q_UNUSED(format);
    return false;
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

void drawMetafile(const QByteArray& bytes, QPainter& painter, const QRectF& target, const QString& name)
{
    switch (detectMetafile(bytes)) {
    case MetafileFormat::Wmf:
        fail(QStringLiteral("Le logo « %1 » est un métafichier WMF, format que ce programme ne sait "
                            "pas dessiner. Enregistrez-le au format EMF, JPEG ou BMP.")
                 .arg(shown(name)));
    case MetafileFormat::Unknown:
        fail(QStringLiteral("Le fichier « %1 » n'est pas un métafichier correct").arg(shown(name)));
    case MetafileFormat::Emf:
        break;
    }
    QByteArray svg;
    try {
        svg = emfToSvg(bytes);
    } catch (const std::runtime_error& e) {
        fail(QString::fromUtf8(e.what()) + QStringLiteral(" : ") + shown(name));
    }
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        fail(QStringLiteral("Métafichier EMF incorrect : %1").arg(shown(name)));
    painter.save();
    renderer.render(&painter, target);
    painter.restore();
}

void drawMetafileFile(const QString& path, QPainter& painter, const QRectF& target)
{
    drawMetafile(readWholeFile(path), painter, target, path);
}

} // namespace plat
