#pragma once
// Shared text, number, folder and picture routines, plus the scramble table shared by the job
// file and the title routines.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>

class QPainter;
class QLineEdit;

// ---------------------------------------------------------------------------------------------
// Scrambling of the job file's texts.
// The 256 fixed pseudo-random bytes of the job file. The same table serves the job-file writer
// and reader and the program title / data-folder name below.
extern const std::array<std::uint8_t, 256> TableCodage;

// For a string of L bytes b[1..L] (1-based positions): stored[i] = (b[i] + T[i mod 256]) mod 256.
// In 0-based QByteArray terms: out[j] = in[j] + TableCodage[(j + 1) % 256]. The length is kept.
QByteArray scramble(const QByteArray& plain);
// The inverse: plain[i] = (stored[i] - T[i mod 256]) mod 256.
QByteArray unscramble(const QByteArray& stored);
// In-place variants of the same (avoid a copy on large strings).
void scrambleInPlace(QByteArray& bytes);
void unscrambleInPlace(QByteArray& bytes);

// ---------------------------------------------------------------------------------------------
// Numbers held as text: always "." as decimal separator whatever the locale; a "," reads as ".".
// The conversion error is plat::ConvertError (platform/ClassLib.h) with the French message
// "'%s' n'est pas une valeur en virgule flottante correcte".

// Every "," becomes "."; a "0" is put in front unless the text holds "-"; then a decimal number
// with optional exponent "E"; spaces allowed before the sign and after the number.
// "" -> 0, "12,5" -> 12.5, ",5" -> 0.5, "5 " -> 5; " 5" and "+5" throw. Throws plat::ConvertError.
double StrToFloatDot(const QString& text);
// Same replacement of "," by "." (no "0" in front); on success stores a 32-bit float and returns
// true; on failure returns false and leaves value untouched. Never throws.
bool TryStrToFloatDot(const QString& text, float& value);
// 15 significant digits, no trailing zeros, scientific ("1E-6", "1E15") below 1E-5 / from 1E15.
QString FloatToStrDot(double value);
// Patterns "0", "0.0", "0.00", "0.000" (any class-library pattern); halves away from zero.
QString FormatFloatDot(const QString& pattern, double value);
// FormatFloatDot("0.000", StrToFloatDot(text) / 1000): "1250" -> "1.250". Throws on a bad text.
QString FormatThousandths(const QString& text);
// FormatFloatDot("0.000", StrToFloatDot(text) * 1000): "1,25" -> "1250.000". Throws on a bad text.
QString FormatThousands(const QString& text);

// ---------------------------------------------------------------------------------------------
// Line readers.
// StrToFloatDot of the text before the first "=" ("" hence 0 when there is no "="). Throws.
double NameAsFloat(const QString& line);
// StrToFloatDot of the text after the first "=" (the whole line when there is none). Throws.
double ValueAsFloat(const QString& line);
// "objective;depth;material;soil class;curve key" into five fields; "a;b" gives
// "a", "", "", "", "b".
void SplitZoneLine(const QString& line, QString& objective, QString& depth, QString& material,
                   QString& soilClass, QString& curveKey);
// The depth field of a zone line (metres below the pre-hole), StrToFloatDot. Throws.
double ZoneDepth(const QString& line);

// ---------------------------------------------------------------------------------------------
// FilterNumericKey: true when the character may reach a numeric edit box: backspace (8),
// Enter (13), ",", "-", "." and "0".."9".
bool FilterNumericKey(QChar key);

// An event filter for QLineEdit: drops a KeyPress whose text() is one printable character that
// FilterNumericKey refuses; navigation keys and shortcuts (Ctrl+C/V...) pass.
class NumericKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit NumericKeyFilter(QObject* parent = nullptr) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override;
};
// Installs one filter (owned by the edit) on the edit. Call once per numeric edit box.
void FilterNumericKey(QLineEdit* edit);

// ---------------------------------------------------------------------------------------------
// Folders. Paths use "/"; GetSpecialFolder returns no trailing "/".
enum class SpecialFolder {
    ApplicationData,   // QStandardPaths::GenericDataLocation (CSIDL_APPDATA)
    Documents,         // QStandardPaths::DocumentsLocation (CSIDL_PERSONAL)
};
QString GetSpecialFolder(SpecialFolder folder);
// GetSpecialFolder(ApplicationData) + "/Strativore/" (ends with "/"). Not created here.
QString GetDataFolder();
// The program's folder: QCoreApplication::applicationDirPath() + "/".
QString GetProgramFolder();

// ---------------------------------------------------------------------------------------------
// Texts.
// The program's title (two scrambled constants, unscrambled at each call).
QString GetApplicationTitle();
// "v%d.%d%d" from the CMake project version: 8.0.0.40 -> "v8.00".
QString GetVersionString();
// "%2.2d" of the build number: 8.0.0.40 -> "40".
QString GetBuildString();
// The same formats on given numbers (for tests): (8,1,2) -> "v8.12"; 5 -> "05".
QString FormatVersionString(int major, int minor, int release);
QString FormatBuildString(int build);

// ---------------------------------------------------------------------------------------------
// Copies source to destination (created or truncated) in blocks of 10,240 bytes, stopping after
// the first short block. Throws std::runtime_error (French message) on open/read/write errors.
void CopyFileStream(const QString& source, const QString& destination);

// ---------------------------------------------------------------------------------------------
// Pictures. A rectangle is a QRect whose L = left(), T = top(), R = left() + width(),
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
