#pragma once
#include <QByteArray>
#include <QString>

// Every file, stream and device text is Windows-1252. Convert only at those edges.
namespace plat {
// Lossless: the five bytes 1252 leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) decode to U+0081.. .
QString fromCp1252(QByteArrayView bytes);
// Characters 1252 cannot hold become '?'.
QByteArray toCp1252(QStringView text);
// The same into out, which takes exactly text.size() bytes (one byte for each UTF-16 unit).
void toCp1252(QStringView text, char* out);
// True when the character survives a round trip through 1252.
bool isCp1252(QChar c);
// The text without the characters 1252 cannot hold.
QString keepCp1252(QStringView text);
}
