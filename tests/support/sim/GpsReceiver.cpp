/*
 * Builds the bytes a simulated GPS receiver sends: binary frames with little-endian fields at
 * fixed offsets, and NMEA sentences with their XOR checksum. repeat sends a message several times
 * through the pseudo-terminal's timed step queue.
 */
#include "GpsReceiver.h"

#include <QString>
#include <QtEndian>
#include <cmath>
#include <cstdio>

namespace sim {

QByteArray GpsReceiver::binaryFrame(const BinaryFix& f, std::uint8_t filler)
{
    // Any offset not written below keeps the filler byte.
    QByteArray b(90, char(filler));
    const char sync[6] = {0x02, char(0x99), 0x66, char(0xB1), 0x56, 0x00};
    for (int i = 0; i < 6; ++i)
        b[i] = sync[i];
    auto put32 = [&](int at, std::uint32_t v) { qToLittleEndian<quint32>(v, b.data() + at); };
    put32(12, f.mask);
    put32(16, std::uint32_t(f.lat));
    put32(20, std::uint32_t(f.lon));
    b[24] = char(f.ext);
    b[25] = char(f.fix);
    put32(26, std::uint32_t(f.hEllips));
    put32(30, std::uint32_t(f.alt));
    b[43] = char(f.drms);
    return b;
}

GpsReceiver::BinaryFix GpsReceiver::binaryFix(double latDeg, double lonDeg, double altM, double hEllipsM,
                                              int drmsCm, int satellites)
{
    BinaryFix f;
    // One low bit per satellite, so 8 gives 0xFF. 32 or more sets every bit, because shifting 1u
    // by 32 is undefined.
    f.mask = satellites >= 32 ? 0xFFFFFFFFu : (1u << satellites) - 1u;
    // Degrees become units of 1/2048 arc-second: 45.5 degrees is 45.5 x 3600 x 2048 = 335462400,
    // which fits the signed 32-bit field even at 180 degrees.
    f.lat = std::int32_t(std::lround(latDeg * 3600.0 * 2048.0));
    f.lon = std::int32_t(std::lround(lonDeg * 3600.0 * 2048.0));
    f.alt = std::int32_t(std::lround(altM * 1024.0));
    f.hEllips = std::int32_t(std::lround(hEllipsM * 1024.0));
    f.drms = std::uint8_t(drmsCm);
    return f;
}

QByteArray GpsReceiver::nmea(const QByteArray& body)
{
    std::uint8_t sum = 0;
    // The checksum is the XOR of every body byte, that is, everything between the dollar sign and
    // the asterisk. It is written as two upper-case hex digits.
    for (char c : body)
        sum ^= std::uint8_t(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return '$' + body + tail;
}

namespace {
QByteArray coordinate(double deg, int degDigits, char pos, char neg)
{
    const double a = std::fabs(deg);
    const int whole = int(a);
    // For -3.25 degrees of longitude: whole is 3 and minutes is 15.0, giving 00315.0000,W.
    const double minutes = (a - whole) * 60.0;
    // Qt's formatting: a point whatever the C library's locale (a receiver never writes a comma).
    return QString::asprintf("%0*d%07.4f,%c", degDigits, whole, minutes, deg < 0 ? neg : pos).toLatin1();
}
}

QByteArray GpsReceiver::nmeaLatitude(double deg) { return coordinate(deg, 2, 'N', 'S'); }
QByteArray GpsReceiver::nmeaLongitude(double deg) { return coordinate(deg, 3, 'E', 'W'); }

QByteArray GpsReceiver::nmeaFix(double latDeg, double lonDeg, double altM, int satellites)
{
    const QByteArray alt = QString::asprintf("%.1f", altM).toLatin1();
    char sats[8];
    std::snprintf(sats, sizeof sats, "%02d", satellites);
    const QByteArray pos = nmeaLatitude(latDeg) + ',' + nmeaLongitude(lonDeg);
    // GGA and RMC share one position string and the same time field, so both report the same
    // position.
    return nmea("GPGGA,123519," + pos + ",1," + sats + ",0.9," + alt + ",M,46.9,M,,")
           + nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1")
           + nmea("GPRMC,123519,A," + pos + ",022.4,084.4,230394,003.1,W");
}

void GpsReceiver::repeat(const QByteArray& message, int times, int periodMs)
{
    Reply r;
    // Every send is followed by its delay. The first message therefore goes out at once, and one
    // idle period follows the last.
    for (int i = 0; i < times; ++i) {
        r.push_back(Step::send(message));
        r.push_back(Step::delay(periodMs));
    }
    play(r);
}

} // namespace sim
