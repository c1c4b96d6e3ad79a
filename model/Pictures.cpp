#include "model/Pictures.h"

#include "model/Folders.h"
#include "platform/Files.h"
#include "platform/Metafile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <cmath>
#include <stdexcept>

QRect FitPictureRect(int pictureWidth, int pictureHeight, const QRect& rect, bool centre)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return QRect();   // a broken picture: nothing is drawn (no division by zero)
    const int L = rect.left(), T = rect.top();
    const int R = rect.left() + rect.width(), B = rect.top() + rect.height();
    // Extended precision, halves rounded to even, so existing layouts keep their pixel sizes.
    const long double W = pictureWidth, H = pictureHeight;
    long long w = std::llrint(std::nearbyint(W / H * (long double)(B - T)));
    long long h = B - T;
    if (w > R - L) {
        w = R - L;
        h = std::llrint(std::nearbyint(H / W * (long double)(R - L)));
    }
    int x = L, y = T;
    if (centre) {
        x = int((L + R - w) / 2);   // C++ division truncates toward zero, as "div"
        y = int((T + B - h) / 2);
    }
    return QRect(x, y, int(w), int(h));
}

void DrawBitmapFile(const QImage& picture, QPainter& canvas, const QRect& rect, bool centre)
{
    if (picture.isNull())
        return;
    const QRect target = FitPictureRect(picture.width(), picture.height(), rect, centre);
    if (target.width() <= 0 || target.height() <= 0)
        return;
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas.drawImage(target, picture);
    canvas.restore();
}

bool OpenPictureFile(QFile& file)
{
    try {
        return plat::openForReading(file) <= PictureFileLimit;
    } catch (const std::runtime_error&) {
        return false;
    }
}

QByteArray ReadPictureFile(const QString& path)
{
    return plat::readWholeFile(path, PictureFileLimit);
}

bool DecodePicture(QIODevice& device, QImage& image)
{
    image = QImage();
    QImageReader reader(&device);   // no format given: taken from the content
    reader.setAutoTransform(false);
    reader.setAllocationLimit(PictureAllocationLimitMb);
    const QByteArray format = reader.format();
    if (format != "jpeg" && format != "bmp" && format != "png")
        return false;
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return false;
    image = std::move(decoded);
    return true;
}

bool DecodePicture(const QByteArray& bytes, QImage& image)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        image = QImage();
        return false;
    }
    return DecodePicture(buffer, image);
}

namespace {
// Every picture from a file or a job goes through the one decoder with its allocation limit,
// format found from the bytes, at full size, without the EXIF rotation.
QImage readImage(QIODevice* device)
{
    QImage image;
    DecodePicture(*device, image);
    return image;
}

QImage readImageFile(const QString& path)
{
    QFile f(path);
    if (!OpenPictureFile(f))
        return QImage();
    return readImage(&f);
}

// ExtractFileExt: from the last "." of the name part, with the dot.
QString fileExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    if (dot < 0 || dot < slash)
        return QString();
    return fileName.mid(dot);
}
} // namespace

bool DrawBitmapFile(const QByteArray& pictureBytes, QPainter& canvas, const QRect& rect, bool centre)
{
    QByteArray copy = pictureBytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    const QImage image = readImage(&buffer);
    if (image.isNull())
        return false;
    DrawBitmapFile(image, canvas, rect, centre);
    return true;
}

QString PhotoFallbackPath()
{
    return GetProgramFolder() + QStringLiteral("PHOTPERD.JPG");
}

void DrawImageFile(const QString& fileName, QPainter& canvas, const QRect& rect, bool centre)
{
    const QString ext = fileExtension(fileName).left(4).toUpper();
    if (ext == QLatin1String(".JPG")) {
        QImage image = readImageFile(fileName);
        if (image.isNull())
            image = readImageFile(PhotoFallbackPath());
        if (image.isNull())
            return;   // never an error for a JPEG
        DrawBitmapFile(image, canvas, rect, centre);
    } else if (ext == QLatin1String(".BMP")) {
        QFile f(fileName);
        if (!OpenPictureFile(f))
            throw std::runtime_error(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(fileName).toStdString());
        const QImage image = readImage(&f);
        if (image.isNull())
            throw std::runtime_error(QStringLiteral("Image bitmap incorrecte : %1").arg(fileName).toStdString());
        DrawBitmapFile(image, canvas, rect, centre);
    } else if (ext == QLatin1String(".WMF") || ext == QLatin1String(".EMF")) {
        // Stretched over the whole rectangle, without fitting.
        plat::drawMetafile(ReadPictureFile(fileName), canvas, QRectF(rect), fileName);
    }
}
