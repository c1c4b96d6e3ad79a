/*
 * Shared helpers used across the program. Byte scrambling adds a TableCodage byte to each byte on
 * store and subtracts it on read. Number reading accepts a comma or a dot, and "name=value" and
 * ";"-separated zone lines are split and read with it. Other helpers give a key filter for numeric
 * line edits, folder and title texts, a block file copy that throws on any failure, and picture
 * drawing. For pictures, DrawImageFile chooses by extension, decodes through readImage, and passes
 * the image to DrawBitmapFile, which places it with FitPictureRect.
 */
#include "model/Common.h"

#include "model/ImageBox.h"
#include "platform/ClassLib.h"
#include "platform/Cp1252.h"
#include "platform/Metafile.h"
#include "platform/Version.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStandardPaths>

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

// Fixed pseudo-random bytes (splitmix64 seeded with "Strativ1", low byte of each output).
const std::array<std::uint8_t, 256> TableCodage = {
    0xBA, 0x9D, 0x7E, 0x77, 0x6D, 0x9E, 0xD6, 0xB5, 0x07, 0x02, 0xE2, 0x71, 0x95, 0x32, 0x32, 0xB6,
    0xD4, 0x2C, 0xF4, 0x9D, 0x00, 0x60, 0xBC, 0xCD, 0x1B, 0x6E, 0x60, 0x2A, 0xDB, 0xE1, 0xCC, 0x26,
    0xE4, 0x41, 0x81, 0x98, 0x56, 0xBA, 0x78, 0x9A, 0x3F, 0xE2, 0xDE, 0x6E, 0xF4, 0xA5, 0xAF, 0xEF,
    0xE4, 0x7F, 0x26, 0x9A, 0x01, 0xE4, 0x7D, 0x15, 0xBC, 0x49, 0x0A, 0x36, 0xA6, 0xE1, 0xFB, 0x56,
    0xCA, 0x4C, 0x77, 0x11, 0x37, 0x30, 0x40, 0x13, 0x10, 0x92, 0xC0, 0x8B, 0x5F, 0x91, 0xAB, 0x87,
    0x23, 0xF7, 0x62, 0x16, 0x62, 0xBC, 0xCE, 0xDF, 0x18, 0x7F, 0xDA, 0x32, 0x51, 0x56, 0xD6, 0xFC,
    0xC0, 0x7B, 0xC1, 0x2F, 0xD5, 0x1C, 0x9A, 0xA8, 0x34, 0x74, 0x7B, 0x4C, 0x98, 0xF4, 0xA4, 0xC8,
    0x2B, 0xAD, 0xF2, 0x6E, 0x64, 0xD0, 0xFF, 0xBB, 0xC6, 0xBD, 0x16, 0xE7, 0x7E, 0x4C, 0xA0, 0x0D,
    0x45, 0x3F, 0x7D, 0xD6, 0xD1, 0x29, 0x6C, 0x5F, 0xC6, 0xCD, 0x8A, 0x6A, 0xC6, 0x5E, 0x9C, 0xD8,
    0x10, 0x60, 0x8E, 0x44, 0x77, 0x21, 0x43, 0x9B, 0xBB, 0x02, 0x29, 0x02, 0x29, 0x6F, 0xB3, 0x80,
    0x3F, 0x96, 0x9A, 0xF8, 0xC0, 0xA4, 0x54, 0xCB, 0x06, 0xEF, 0x3B, 0x64, 0x64, 0xD1, 0x46, 0x04,
    0xD5, 0xC4, 0xCA, 0xD3, 0xC0, 0xBE, 0xBD, 0xC8, 0x93, 0x2B, 0x4F, 0x5F, 0xF9, 0xC4, 0xE7, 0xC3,
    0x5A, 0xC0, 0xA9, 0x4F, 0xD5, 0x4A, 0x6A, 0x77, 0x7E, 0x1D, 0xD9, 0x2E, 0x75, 0x35, 0xF3, 0x15,
    0xC6, 0x22, 0x3E, 0xFF, 0x66, 0x83, 0x5F, 0x91, 0x01, 0xD5, 0xF2, 0x18, 0xA9, 0x3C, 0x2E, 0xC7,
    0x60, 0x96, 0xDD, 0x8B, 0xC0, 0x9D, 0xEF, 0xCB, 0x7C, 0xF3, 0xD0, 0x45, 0x6E, 0xB8, 0x96, 0xB2,
    0x9C, 0xD9, 0x4F, 0xBD, 0x8D, 0xDE, 0x17, 0xFE, 0x3D, 0x3B, 0xF8, 0x14, 0x03, 0x40, 0xA2, 0x2F,
};

// Byte j uses TableCodage[(j + 1) % 256], so byte 0 takes table entry 1 and byte 255 wraps to
// entry 0. The sum wraps modulo 256: 0xF0 plus 0x20 is stored as 0x10. unscrambleInPlace subtracts
// the same entry at the same index, so the two undo each other for any length.
void scrambleInPlace(QByteArray& bytes)
{
    char* d = bytes.data();
    for (qsizetype j = 0; j < bytes.size(); ++j)
        d[j] = char(std::uint8_t(std::uint8_t(d[j]) + TableCodage[(j + 1) % 256]));
}

void unscrambleInPlace(QByteArray& bytes)
{
    char* d = bytes.data();
    for (qsizetype j = 0; j < bytes.size(); ++j)
        d[j] = char(std::uint8_t(std::uint8_t(d[j]) - TableCodage[(j + 1) % 256]));
}

QByteArray scramble(const QByteArray& plain)
{
    // Works on a copy, so the caller's array is left unchanged; unscramble does the same.
    QByteArray out = plain;
    scrambleInPlace(out);
    return out;
}

QByteArray unscramble(const QByteArray& stored)
{
    QByteArray out = stored;
    unscrambleInPlace(out);
    return out;
}

// =============================================================================================
// Numbers
// =============================================================================================
double StrToFloatDot(const QString& text)
{
    QString s = text;
    // A comma counts as the decimal separator: "3,5" is read as "3.5".
    s.replace(u',', u'.');
    // Without a minus sign a '0' is put in front, so ".5" reads as "0.5" and an empty text becomes
    // "0". Texts with a minus sign are read as they stand.
    if (!s.contains(u'-'))
        s.prepend(u'0');
    double v = 0;
    // The error message is built from the modified text s, not from the caller's text.
    if (!plat::TextToFloat(s, u'.', v))
        throw plat::ConvertError(plat::FloatConvertMessage(s).toStdString());
    return v;
}

bool TryStrToFloatDot(const QString& text, float& value)
{
    // Unlike StrToFloatDot, no '0' is prepended, and failure returns false instead of throwing;
    // value is left untouched on false.
    QString s = text;
    s.replace(u',', u'.');
    double v = 0;
    if (!plat::TextToFloat(s, u'.', v))
        return false;
    // Finite values beyond float range are refused so the narrowing cast cannot overflow.
    // Infinities and NaN pass through unchanged.
    if (std::isfinite(v) && std::fabs(v) > double(std::numeric_limits<float>::max()))
        return false;
    value = float(v);
    return true;
}

QString FloatToStrDot(double value)
{
    return plat::FloatToStr(value, u'.');
}

QString FormatFloatDot(const QString& pattern, double value)
{
    return plat::FormatFloat(pattern, value, u'.', u' ');
}

QString FormatThousandths(const QString& text)
{
    // Divides by 1000 before formatting with three decimals: "1500" gives 1.5. Like
    // FormatThousands, it throws when the text is not a number.
    return FormatFloatDot(QStringLiteral("0.000"), StrToFloatDot(text) / 1000);
}

QString FormatThousands(const QString& text)
{
    return FormatFloatDot(QStringLiteral("0.000"), StrToFloatDot(text) * 1000);
}

// =============================================================================================
// Line readers
// =============================================================================================
double NameAsFloat(const QString& line)
{
    const qsizetype p = line.indexOf(u'=');
    // The text before the first '='. A line without '=' reads an empty text, which StrToFloatDot
    // turns into "0".
    return StrToFloatDot(p < 0 ? QString() : line.left(p));
}

double ValueAsFloat(const QString& line)
{
    const qsizetype p = line.indexOf(u'=');
    // The text after the first '=': "12=3,5" gives 3.5. A line without '=' is read whole.
    return StrToFloatDot(p < 0 ? line : line.mid(p + 1));
}

void SplitZoneLine(const QString& line, QString& objective, QString& depth, QString& material,
                   QString& soilClass, QString& curveKey)
{
    QString rest = line;
    // Each of the four fields takes the text up to the next ';'. Whatever remains, including any
    // further ';', becomes curveKey. "a;1,5;b;c;k" gives "a", "1,5", "b", "c" and "k". With "a;2",
    // objective is "a", the next three fields are cleared, and curveKey is "2".
    QString* fields[4] = {&objective, &depth, &material, &soilClass};
    for (QString* field : fields) {
        const qsizetype p = rest.indexOf(u';');
        if (p < 0) {
            field->clear();
        } else {
            *field = rest.left(p);
            rest.remove(0, p + 1);
        }
    }
    curveKey = rest;
}

double ZoneDepth(const QString& line)
{
    QString objective, depth, material, soilClass, curveKey;
    SplitZoneLine(line, objective, depth, material, soilClass, curveKey);
    // The second field of the zone line; this throws when it is not a number.
    return StrToFloatDot(depth);
}

// =============================================================================================
// Numeric key filter
// =============================================================================================
bool FilterNumericKey(QChar key)
{
    const char16_t c = key.unicode();
    // Accepts backspace (8), return (13), digits, ',', '.' and '-'.
    return c == 8 || c == 13 || c == u',' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9');
}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shortcuts (Ctrl+C, Ctrl+V, ...) and navigation keys pass.
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return false;
        // One refused printable character drops the whole key event. Non-printable text such as
        // backspace is not checked here.
        const QString text = key->text();
        for (QChar c : text)
            if (c.isPrint() && !FilterNumericKey(c))
                return true;   // abandoned silently: the character never reaches the edit
    } else if (event->type() == QEvent::InputMethod) {
        auto* im = static_cast<QInputMethodEvent*>(event);
        // Composed input is filtered character by character instead of being dropped. Refused
        // characters are removed, and the replacement range is kept.
        const QString commit = im->commitString();
        QString kept;
        for (QChar c : commit)
            if (!c.isPrint() || FilterNumericKey(c))
                kept += c;
        if (kept != commit)
            im->setCommitString(kept, im->replacementStart(), im->replacementLength());
    }
    // Events not swallowed above go on to the edit through the base filter.
    return QObject::eventFilter(watched, event);
}

void FilterNumericKey(QLineEdit* edit)
{
    // The filter is parented to the edit, so it is deleted with the edit; a null edit is ignored.
    if (edit)
        edit->installEventFilter(new NumericKeyFilter(edit));
}

// =============================================================================================
// Folders and texts
// =============================================================================================
namespace {
// The data folder's name and the two parts of the program title, stored scrambled with
// TableCodage (Windows-1252 bytes) and unscrambled at each call.
const unsigned char kDataFolderName[] = {0xF0, 0xF2, 0xE9, 0xCE, 0x12, 0x3F, 0x2B, 0x76, 0x74, 0x47};
const unsigned char kTitle1[] = {0xF0, 0xF2, 0xE9, 0xCE, 0x12, 0x3F, 0x2B, 0x76, 0x74, 0x47};
const unsigned char kTitle2[] = {0xBD, 0xD4, 0xAF};

template <std::size_t N>
QString unscrambled(const unsigned char (&bytes)[N])
{
    // N comes from the array's size. The bytes are unscrambled first, then decoded as
    // Windows-1252.
    return plat::fromCp1252(unscramble(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(N))));
}

QString withoutTrailingSlash(QString path)
{
    // Strips every trailing '/' but keeps a lone root: "/" stays "/", and "a//" becomes "a".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}
} // namespace

QString GetSpecialFolder(SpecialFolder folder)
{
    switch (folder) {
    case SpecialFolder::ApplicationData:
        return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    case SpecialFolder::Documents:
        return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
    // Reached only for a value outside the two enumerators, which gives an empty path.
    return QString();
}

QString GetDataFolder()
{
    // Always ends with '/', as "<data location>/<folder name>/".
    return GetSpecialFolder(SpecialFolder::ApplicationData) + u'/' + unscrambled(kDataFolderName) + u'/';
}

QString GetProgramFolder()
{
    return QCoreApplication::applicationDirPath() + u'/';
}

QString GetApplicationTitle()
{
    return unscrambled(kTitle1) + unscrambled(kTitle2);
}

QString FormatVersionString(int major, int minor, int release)
{
    return QStringLiteral("v%1.%2%3").arg(major).arg(minor).arg(release);
}

QString FormatBuildString(int build)
{
    return QStringLiteral("%1").arg(build, 2, 10, QLatin1Char('0'));
}

QString GetVersionString()
{
    return FormatVersionString(STRATIVORE_VERSION_MAJOR, STRATIVORE_VERSION_MINOR, STRATIVORE_VERSION_RELEASE);
}

QString GetBuildString()
{
    return FormatBuildString(STRATIVORE_VERSION_BUILD);
}

// =============================================================================================
// File copy
// =============================================================================================
void CopyFileStream(const QString& source, const QString& destination)
{
    // Copies in 10240-byte blocks, and every failure throws std::runtime_error with a French
    // message.
    constexpr qint64 kBlock = 10240;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(source).toStdString());
    // Truncating the source itself would destroy it: refuse, as the platform's sharing rules did.
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so a new destination never
    // matches. This check runs after the source opens, so a missing source reports the open error
    // first.
    if (!canonicalSource.isEmpty() && QFileInfo(destination).canonicalFilePath() == canonicalSource)
        throw std::runtime_error(QStringLiteral("Impossible de créer le fichier %1").arg(destination).toStdString());
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("Impossible de créer le fichier %1").arg(destination).toStdString());
    // Left uninitialised because only the got bytes of each read are written.
    QByteArray block(kBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(block.data(), kBlock);
        if (got < 0)
            throw std::runtime_error(QStringLiteral("Erreur de lecture du fichier %1").arg(source).toStdString());
        if (got > 0 && out.write(block.constData(), got) != got)
            throw std::runtime_error(QStringLiteral("Erreur d'écriture dans le fichier %1").arg(destination).toStdString());
        // A short read ends the copy. A file of exactly 20480 bytes takes two full reads and a
        // third read of 0 bytes.
        if (got < kBlock)
            break;
    }
    // Buffered write failures only show up on flush or close, so both are checked before
    // returning.
    if (!out.flush())
        throw std::runtime_error(QStringLiteral("Erreur d'écriture dans le fichier %1").arg(destination).toStdString());
    out.close();
    if (out.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Erreur d'écriture dans le fichier %1").arg(destination).toStdString());
}

// =============================================================================================
// Pictures
// =============================================================================================
QRect FitPictureRect(int pictureWidth, int pictureHeight, const QRect& rect, bool centre)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return QRect();   // a broken picture: nothing is drawn (no division by zero)
    const int L = rect.left(), T = rect.top();
    // R and B are one past the last pixel (left + width), not QRect::right().
    const int R = rect.left() + rect.width(), B = rect.top() + rect.height();
    // Extended precision, halves rounded to even, as the class library's Round.
    const long double W = pictureWidth, H = pictureHeight;
    // Fills the height first and narrows to the width when the picture is too wide. For 200x100 in
    // a 300x300 rectangle at (0,0), w is 600, more than 300, so w becomes 300 and h becomes 150.
    // Centred, the result is (0,75,300,150). For 100x200 it gives w 150 and h 300, at x 75.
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
    // save and restore keep the smoothing hint from leaking into the caller's painter.
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas.drawImage(target, picture);
    canvas.restore();
}

namespace {
// Every picture from a file or a job goes through the one decoder with its allocation limit,
// format found from the bytes, at full size, without the EXIF rotation.
QImage readImage(QIODevice* device)
{
    QImage image;
    ImageBox::decode(*device, image);
    return image;
}

QImage readImageFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives a null image, just like undecodable bytes.
    if (!f.open(QIODevice::ReadOnly))
        return QImage();
    return readImage(&f);
}

// ExtractFileExt: from the last "." of the name part, with the dot.
QString fileExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Looks at both kinds of slash. A dot before the last slash belongs to a folder, so
    // "dir.v1/file" has no extension, while "a.tar.gz" gives ".gz".
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    if (dot < 0 || dot < slash)
        return QString();
    return fileName.mid(dot);
}
} // namespace

bool DrawBitmapFile(const QByteArray& pictureBytes, QPainter& canvas, const QRect& rect, bool centre)
{
    // QBuffer needs a non-const array, hence the copy. The function returns false only when
    // opening or decoding fails; a picture that fits into an empty rectangle still returns true.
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
    // Only the first four characters are compared, in upper case: ".bmpx" matches ".BMP", but
    // ".jpeg" becomes ".JPE" and draws nothing. Any other extension draws nothing and raises no
    // error.
    const QString ext = fileExtension(fileName).left(4).toUpper();
    if (ext == QLatin1String(".JPG")) {
        // An unreadable JPEG is replaced by PHOTPERD.JPG from the program folder. If that also
        // fails, the function returns silently.
        QImage image = readImageFile(fileName);
        if (image.isNull())
            image = readImageFile(PhotoFallbackPath());
        if (image.isNull())
            return;   // never an error for a JPEG
        DrawBitmapFile(image, canvas, rect, centre);
    } else if (ext == QLatin1String(".BMP")) {
        QFile f(fileName);
        // Unlike a JPEG, a BMP that fails to open or decode throws.
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(fileName).toStdString());
        const QImage image = readImage(&f);
        if (image.isNull())
            throw std::runtime_error(QStringLiteral("Image bitmap incorrecte : %1").arg(fileName).toStdString());
        DrawBitmapFile(image, canvas, rect, centre);
    } else if (ext == QLatin1String(".WMF") || ext == QLatin1String(".EMF")) {
        // Stretched over the whole rectangle, without fitting.
        plat::drawMetafileFile(fileName, canvas, QRectF(rect));
    }
}
