#include "platform/Cp1252.h"

#include <array>

namespace plat {
namespace {
// 0x80..0x9F as Windows maps them; the five undefined bytes map to the C1 control of that value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}

QString fromCp1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

namespace {
// The 1252 byte of a character, or -1 when 1252 has none.
int cp1252Byte(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int k = 0; k < 32; ++k) {
        if (kHigh[k] == u)
            return 0x80 + k;
    }
    return -1;
}
}

QByteArray toCp1252(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    toCp1252(text, out.data());
    return out;
}

void toCp1252(QStringView text, char* out)
{
    const char16_t* in = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = in[i];
        if (u < 0x80) {
            out[i] = char(u);
        } else {
            const int b = cp1252Byte(u);
            out[i] = b < 0 ? '?' : char(b);
        }
    }
}

bool isCp1252(QChar c)
{
    return cp1252Byte(c.unicode()) >= 0;
}

QString keepCp1252(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (isCp1252(c))
            out.append(c);
    }
    return out;
}
}
