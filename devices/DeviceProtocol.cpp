/*
 * Turns device bytes into values and status texts without touching a port: the line-error bits of
 * the measures link, the console's firmware line and battery words, and the battery-management
 * unit's frames. Numbers go through fmtFixed and fmt2d with the caller's decimal separator, and
 * the battery and time texts share them.
 */
#include "devices/DeviceProtocol.h"

#include "platform/Numbers.h"
#include "platform/Strings.h"
#include "platform/Cp1252.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dev {

QString fmtFixed(double v, int width, int decimals, QChar dec)
{
    QString pattern = QStringLiteral("0");
    // decimals 3 gives the pattern "0.000"; a text longer than width is kept whole, not cut.
    if (decimals > 0) pattern += u'.' + QString(decimals, u'0');
    return plat::FormatFloat(pattern, v, dec).rightJustified(width, u' ');
}

QString fmt2d(int n)
{
    // The 64-bit abs keeps INT_MIN from overflowing; -5 gives "-05".
    const QString digits = QString::number(std::abs(qint64(n))).rightJustified(2, u'0');
    return n < 0 ? u'-' + digits : digits;
}

QStringList lineErrorTexts(unsigned bits)
{
    static const struct {
        unsigned bit;
        const char* text;
    } table[] = {
        {16, "Communication break condition detected"},
        {8, "Communication frame error"},
        {4, "Communication parity error"},
        {2, "Communication component buffer overrun error"},
        {1, "Communication input buffer overflow"},
    };
    QStringList lines;
    for (const auto& e : table)
        if (bits & e.bit) lines << QString::fromLatin1(e.text);
    // When no listed bit is set, e.g. 0 or 32, a single numbered line is returned.
    if (lines.isEmpty()) lines << QStringLiteral("Communication error #") + QString::number(bits);
    return lines;
}

bool parseFirmwareLine(const QByteArray& line, int& major, int& minor, int& patch)
{
    const QString s = plat::fromCp1252(line);
    int a, b, c;
    // For example "01.02.03" gives 1, 2 and 3; on failure the outputs are left untouched.
    if (!plat::TryStrToInt(plat::Copy(s, 1, 2), a) || !plat::TryStrToInt(plat::Copy(s, 4, 2), b)
        || !plat::TryStrToInt(plat::Copy(s, 7, 2), c))
        return false;
    major = a;
    minor = b;
    patch = c;
    return true;
}

QString firmwareText(const QString& device, int major, int minor, int patch)
{
    return device + QStringLiteral(" : ") + QString::number(major) + u'.' + fmt2d(minor) + u'.'
           + fmt2d(patch);
}

BatteryReadings decodeBatteryWords(const QByteArray& eight)
{
    BatteryReadings r;
    // Fewer than 8 bytes keep every value at -1.0, as for a failed poll.
    if (eight.size() < 8) return r;
    auto word = [&](int i) {
        // Big-endian thousandths: bytes 30 39 give 12345, so 12.345.
        return double((std::uint8_t(eight.at(2 * i)) << 8) | std::uint8_t(eight.at(2 * i + 1))) / 1000.0;
    };
    r.internalV = word(0);
    r.internalA = word(1);
    r.penetroV = word(2);
    r.penetroA = word(3);
    // Below 4.0 V the penetrometer pair is zeroed, current included.
    if (r.penetroV < 4.0) r.penetroV = r.penetroA = 0.0;
    return r;
}

QString batteryText(double v, double a, QChar dec)
{
    if (v < 0) return QStringLiteral("??.???V - ?.???A");
    return fmtFixed(v, 5, 3, dec) + QStringLiteral("V - ") + fmtFixed(a, 4, 3, dec) + u'A';
}

QString hoursMinutes(double hours)
{
    int h = plat::ClampToInt(hours);
    int m = plat::ClampToInt(std::nearbyint((hours - h) * 60.0));
    // Rounding can give 60 minutes; carry it so "01h60" never shows.
    if (m >= 60) {
        ++h;
        m -= 60;
    } else if (m <= -60) {
        --h;
        m += 60;
    }
    return fmt2d(h) + u'h' + fmt2d(m);
}

BmsReading decodeBmsMessage(const QByteArray& message, QChar dec)
{
    BmsReading r;
    // The capture can cut or merge frames when 0x04 or 0x16 occur as data: only whole ones count.
    if (message.size() != 14) return r;
    auto b = [&](int i) { return std::uint8_t(message.at(i)); };
    std::uint8_t check = 0;
    // The XOR of bytes 0..12, skipping 0x20 bytes, must equal byte 13, and byte 1 must have its
    // high bit set.
    for (int i = 0; i <= 12; ++i)
        if (b(i) != 0x20) check ^= b(i);
    if (check != b(13) || b(1) < 0x80) return r;

    double I = 0;
    // Byte 2 counts 1/32 A, negative when byte 3's high bit is set: 0xF0 with 0x80 gives -0.5 A; a
    // byte 2 of 0x20 means 0.
    if (b(2) != 0x20) I = b(3) >= 0x80 ? (double(b(2)) - 256.0) / 32.0 : double(b(2)) / 32.0;
    double U = 0;
    // Byte 5 is whole volts and byte 4 adds 1/256ths: 12 and 128 give 12.5 V; 127 and above leave
    // 0, which the range test refuses.
    if (b(5) < 127) U = b(5) + b(4) / 256.0;
    const bool small = b(8) <= 2;
    // C is 13.5 when byte 8 is 0, 1 or 2, else 27, and the charge then loses 1.5 or 3.0 to match.
    const double C = (b(8) != 0x20 && small) ? 13.5 : 27.0;
    double Q = b(6) * 0.03555;
    if (b(7) != 0x20) Q += b(7) * 9.1;
    Q -= small ? 1.5 : 3.0;
    const int T = b(9);
    double t = 0;
    // Discharging, t is the charge over the current (10 Ah at 2 A gives 5 h); charging, the
    // missing charge over the current ((6.75 - 13.5) / -1.35 gives 5 h); at zero current t stays
    // 0.
    if (I > 0) t = Q / I;
    else if (I < 0) t = (Q - C) / I;
    if (!(U > 10.0 && U < 18.0 && I > -4.0 && I < 4.0)) return r;

    r.accepted = true;
    r.current = I;
    r.voltage = U;
    r.capacity = C;
    r.charge = Q;
    r.temperature = T;
    r.hours = t;
    // A charge below the pack's reserve or above its size must not leave the 0-100 range.
    r.position = std::clamp(plat::ClampToInt(std::nearbyint(100.0 * Q / C)), 0, 100);
    r.panel0 = QStringLiteral("Batterie interne : ") + fmtFixed(U, 2, 2, dec) + QStringLiteral("V / ")
               + fmtFixed(I, 2, 2, dec) + QStringLiteral("A / ") + fmt2d(T) + QStringLiteral("°C");
    // For example Q 10 of C 27 gives 37%; a time follows only when discharging from 10% up, or
    // when charging.
    r.panel2 = QString::number(r.position) + u'%';
    if (I > 0 && r.position >= 10) r.panel2 += QStringLiteral(" (~") + hoursMinutes(t) + u')';
    if (I < 0) r.panel2 += QStringLiteral(" (fin charge ") + hoursMinutes(t) + u')';
    return r;
}

} // namespace dev
