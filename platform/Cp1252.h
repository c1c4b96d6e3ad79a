#pragma once
#include <QByteArray>
#include <QString>
#include <array>

// Every file, stream and device text is Windows-1252. Convert only at those edges.
namespace plat {
// The UTF-16 unit of each 1252 byte: the byte itself but for 0x80..0x9F, mapped as Windows does;
// the five bytes 1252 leaves undefined map to the C1 control of that value.
inline constexpr std::array<char16_t, 256> Cp1252ToUtf16 = [] {
    constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[std::size_t(b)] = (b >= 0x80 && b <= 0x9F) ? high[b - 0x80] : char16_t(b);
    return t;
}();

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
