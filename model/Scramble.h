#pragma once
// Scrambling of the job file's texts: 256 fixed pseudo-random bytes added to each byte. The
// same table serves the job-file writer and reader and the program title and data-folder name.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

extern const std::array<std::uint8_t, 256> TableCodage;

// For a string of L bytes b[1..L] (1-based positions): stored[i] = (b[i] + T[i mod 256]) mod 256.
// In 0-based QByteArray terms: out[j] = in[j] + TableCodage[(j + 1) % 256]. The length is kept.
QByteArray scramble(const QByteArray& plain);
// The inverse: plain[i] = (stored[i] - T[i mod 256]) mod 256.
QByteArray unscramble(const QByteArray& stored);
// In-place variants of the same (avoid a copy on large strings).
void scrambleInPlace(QByteArray& bytes);
// A piece of a string: size bytes that start at 0-based position `position` of their string.
void scrambleInPlace(char* bytes, qsizetype size, qsizetype position = 0);
void unscrambleInPlace(QByteArray& bytes);
void unscrambleInPlace(char* bytes, qsizetype size);
// The Windows-1252 text of size stored bytes, unscrambled and decoded in one pass.
QString unscrambledCp1252(const char* stored, qsizetype size);
// The same for a piece of a text: size stored bytes that start at 0-based position `position`
// of their text, decoded into out (size units).
void unscrambleCp1252Into(const char* stored, qsizetype size, qsizetype position, char16_t* out);
// A text kept scrambled in the program (Windows-1252 bytes), unscrambled.
QString unscrambledText(const unsigned char* bytes, std::size_t size);
