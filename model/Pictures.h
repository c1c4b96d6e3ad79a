#pragma once
// Pictures drawn fitted into a rectangle: files by their extension, and pictures in memory.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

class QFile;
class QIODevice;
class QPainter;

// Largest picture decode allowed, in megabytes, so a hostile picture cannot exhaust memory.
constexpr int PictureAllocationLimitMb = 256;
// A picture file larger than that would decode larger still: such a file is refused before it
// is read.
constexpr qint64 PictureFileLimit = qint64(PictureAllocationLimitMb) * 1024 * 1024;
// Opens a picture file for decoding (file's name set): a regular file (never a FIFO or a
// device, which could hold the call) of at most PictureFileLimit bytes. False otherwise.
bool OpenPictureFile(QFile& file);
// The bytes of such a file, kept as they are (a logo, a metafile). Throws std::runtime_error
// "Impossible d'ouvrir le fichier <path>" (missing, not a regular file, too large) or
// "Erreur de lecture du fichier <path>".
QByteArray ReadPictureFile(const QString& path);
// The decoder every picture load goes through: JPEG, BMP or PNG (the format taken from the
// content, never from the name) at full size, without the EXIF rotation. False and a null image
// for anything else or a picture that does not decode.
bool DecodePicture(QIODevice& device, QImage& image);
bool DecodePicture(const QByteArray& bytes, QImage& image);

// A rectangle is a QRect whose L = left(), T = top(), R = left() + width(),
// B = top() + height() (right and bottom exclusive). Build one from left, top, right and bottom
// with RectLTRB.
inline QRect RectLTRB(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}
// The fitting rule: the picture W x H fills the height, or the width when too
// wide; rounding halves to even; centring truncates toward zero. A picture of width or height 0
// gives an empty (null) QRect: nothing is drawn.
QRect FitPictureRect(int pictureWidth, int pictureHeight, const QRect& rect, bool centre);

// Draws a picture file by its extension (first four characters, any case): ".JPG" (fallback
// PHOTPERD.JPG of the program folder, then nothing, never an error), ".BMP" (load error
// throws), ".WMF"/".EMF" (stretched over the rectangle; load error throws); anything else
// draws nothing. Throws std::runtime_error with a French message.
void DrawImageFile(const QString& fileName, QPainter& canvas, const QRect& rect, bool centre);
// Draws a picture already in memory, fitted. A null or 0-sized picture draws nothing.
void DrawBitmapFile(const QImage& picture, QPainter& canvas, const QRect& rect, bool centre);
// Picture bytes (JPEG, BMP, PNG: format found from the bytes) decoded at full size without
// EXIF auto-rotation, then drawn as above. Bytes that do not decode draw nothing and give false.
bool DrawBitmapFile(const QByteArray& pictureBytes, QPainter& canvas, const QRect& rect, bool centre);
// Where DrawImageFile looks for the lost-photo picture: the program's folder + "PHOTPERD.JPG".
QString PhotoFallbackPath();
