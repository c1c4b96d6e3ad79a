#pragma once
// The user-curve file CUSTOM_COURBESREF.DAT: the stream of the curve list's grid, kept
// byte for byte as existing user-curve files hold it (32-bit little-endian integers,
// Windows-1252 counted texts).
#include "view/penetro/CourbesRef.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

namespace CurveFile {

using CurveTable::CurveRow;

inline constexpr const char* FileName = "CUSTOM_COURBESREF.DAT";
inline constexpr const char* InvalidFormat = "Invalid stream format";

// Raised for a file that is not a curve stream; what() is "Invalid stream format".
class FormatError : public std::runtime_error {
public:
    FormatError() : std::runtime_error(InvalidFormat) {}
};

// Rows of eleven texts; a shorter row is padded with empty texts.
QByteArray Encode(const QList<CurveRow>& rows);
// The rows in the list's display order. Throws FormatError on any inconsistency.
QList<CurveRow> Decode(const QByteArray& bytes);

// The file in the data folder.
QString DataFilePath();
// The file to read: the data folder's, else a copy beside the program, else "" (no file).
QString FileToRead(const QString& dataFile, const QString& programFile);
QString FileToRead();

// Reads and decodes path. Throws FormatError, or std::runtime_error when it cannot be read.
QList<CurveRow> Read(const QString& path);
// Writes through a temporary file renamed into place, so a failed write keeps the old file.
// Throws std::runtime_error with a French message.
void Write(const QString& path, const QList<CurveRow>& rows);

} // namespace CurveFile
