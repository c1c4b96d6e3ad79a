/*
 * Converts between Windows-1252 bytes and Qt text through the Cp1252ToUtf16 table. Decoding maps
 * each byte to one UTF-16 unit, and encoding maps each unit back to one byte, using '?' for
 * characters 1252 lacks. isCp1252 and keepCp1252 use the same byte lookup to test or filter text.
 */
#include "platform/Cp1252.h"

#include <array>

namespace plat {
QString fromCp1252(QByteArrayView bytes)
{
    // One UTF-16 unit per byte, so the sizes match and every slot is written.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(Cp1252ToUtf16[s[i]]);
    return out;
}

namespace {
// The 1252 byte of a character, or -1 when 1252 has none.
int cp1252Byte(char16_t u)
{
    // These ranges hold the same value in 1252 and UTF-16, so no table search is needed.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // Only the 32 bytes 0x80..0x9F differ, so only they are searched.
    for (int b = 0x80; b <= 0x9F; ++b) {
        if (Cp1252ToUtf16[std::size_t(b)] == u)
            return b;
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
