#pragma once
// Windows metafiles (the user's logo files ".EMF"/".WMF").
// EMF is converted to SVG by libemf2svg (when the build found it: STRATIVORE_HAVE_EMF2SVG), WMF
// by libwmf; the SVG is drawn with Qt SVG.
#include <QByteArray>
#include <QRectF>
#include <QString>

class QPainter;

namespace plat {

enum class MetafileFormat { Unknown, Emf, Wmf };

// Recognises the format from the bytes (EMF header record with " EMF"; WMF placeable key or
// standard WMF header), never from the file name.
MetafileFormat detectMetafile(QByteArrayView bytes);
// True when this build draws that format (EMF with libemf2svg; WMF always).
bool canDrawMetafile(MetafileFormat format);

// EMF bytes to an SVG document; throws std::runtime_error with a French message.
QByteArray emfToSvg(const QByteArray& emf);
// WMF bytes (placeable or standard) to an SVG document; throws as emfToSvg.
QByteArray wmfToSvg(const QByteArray& wmf);

// Draws metafile bytes stretched over the whole target (no proportions kept). `name` is the
// file name shown in error messages. Throws std::runtime_error with a French message when
// the bytes are not a metafile or are damaged.
void drawMetafile(const QByteArray& bytes, QPainter& painter, const QRectF& target,
                  const QString& name = QString());

} // namespace plat
