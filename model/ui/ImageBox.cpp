/*
 * Shows one decoded picture and the name of the file it came from. Both load paths clear the box
 * first and only store a successful decode, so a failed load leaves it empty. Painting scales the
 * picture to fit the widget and centres it, without changing the stored image. JPEG export turns
 * transparent areas white before encoding, and the file variant reuses that byte output.
 */
#include "model/ui/ImageBox.h"

#include "model/Pictures.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {}

bool ImageBox::setFileName(const QString& path)
{
    // Clearing before the open means a failed open or decode leaves no stale picture or name
    // behind.
    clear();
    if (path.isEmpty())
        return true;
    QFile file(path);
    QImage decoded;
    // The decode goes into a local, so m_image only changes once the whole file has been read.
    if (!OpenPictureFile(file) || !DecodePicture(file, decoded))
        return false;
    m_image = std::move(decoded);
    m_fileName = path;
    update();
    return true;
}

bool ImageBox::loadFromMemory(const QByteArray& bytes, const QString& fileName)
{
    clear();
    QImage decoded;
    if (!DecodePicture(bytes, decoded))
        return false;
    m_image = std::move(decoded);
    m_fileName = fileName;
    update();
    return true;
}

void ImageBox::clear()
{
    m_image = QImage();
    m_fileName.clear();
    update();
}

void ImageBox::resizeImage(int width, int height)
{
    if (m_image.isNull() || width < 1 || height < 1)
        return;
    // The proportions are not kept: a 200x100 picture resized to 50x50 comes out squeezed to
    // 50x50.
    m_image = m_image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    update();
}

QByteArray ImageBox::saveJpeg() const
{
    if (m_image.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(JpegQuality);
    // JPEG has no transparency: a transparent background is paper, not the black of the colour
    // hidden under it.
    QImage flat = m_image;
    if (flat.hasAlphaChannel()) {
        flat = QImage(m_image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, m_image);
    }
    // A failed encode gives the same empty result as an empty box, so saveJpegFile reports false
    // in both cases.
    if (!writer.write(flat))
        return QByteArray();
    return bytes;
}

bool ImageBox::saveJpegFile(const QString& path) const
{
    const QByteArray bytes = saveJpeg();
    if (bytes.isEmpty())
        return false;
    return plat::saveWholeFile(path, bytes);
}

void ImageBox::paintEvent(QPaintEvent*)
{
    if (m_image.isNull() || width() < 1 || height() < 1)
        return;
    // Example: a 400x200 picture in a 100x100 box fits as 100x50 and is drawn at (0,25), leaving
    // equal bands above and below.
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2,
                       fitted.width(), fitted.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}
