#include "devices/Gps.h"

#include "model/Folders.h"
#include "model/RapportPenetro.h"
#include "platform/Cp1252.h"
#include "platform/Strings.h"

#include <QFileInfo>
#include <QtEndian>

#include <bit>
#include <charconv>
#include <cmath>

namespace gps {

QString fixText(Fix fix)
{
    switch (fix) {
    case Fix::Fix3D: return QStringLiteral("Fix 3D");
    case Fix::Fix2D: return QStringLiteral("Fix 2D");
    case Fix::None: break;
    }
    return QStringLiteral("Pas de Fix");
}

QColor fixColor(Fix fix)
{
    switch (fix) {
    case Fix::Fix3D: return QColor(0, 255, 0);
    case Fix::Fix2D: return QColor(255, 255, 0);
    case Fix::None: break;
    }
    return QColor(255, 0, 0);
}

Display silentDisplay()
{
    Display d;
    d.fix = fixText(Fix::None);
    d.lamp = fixColor(Fix::None);
    return d;
}

// ---------------------------------------------------------------------------------------------
namespace {

constexpr std::uint8_t kSync[6] = {0x02, 0x99, 0x66, 0xB1, 0x56, 0x00};

qint32 s32(const std::array<std::uint8_t, FrameSize>& b, int offset)
{
    return qFromLittleEndian<qint32>(b.data() + offset);
}

} // namespace

bool onEarth(double latitude, double longitude)
{
    return std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 180.0;   // false for NaN too
}

bool altitudeOnEarth(double metres)
{
    // The lowest dry land lies about 430 m below sea level and the highest summit below 9,000 m;
    // receivers stop giving fixes near 18,000 m. A penetrometer test is made on the ground, so a
    // height beyond this range is line noise, whatever the receiver's format can express (a
    // model 0 frame up to ±2,097 km, a sentence any number of digits). False for NaN too.
    return metres >= -1000.0 && metres <= 20000.0;
}

Frame decodeFrame(const std::array<std::uint8_t, FrameSize>& b)
{
    Frame f;
    f.satellites = std::popcount(qFromLittleEndian<quint32>(b.data() + 12));
    // The receiver's format: the whole extension byte refines the latitude, only its low
    // nibble the longitude.
    const std::uint8_t ext = b[24];
    f.longitude = (s32(b, 20) / 2048.0 + (ext & 0x0F) / 32768.0) / 3600.0;
    f.latitude = (s32(b, 16) / 2048.0 + ext / 524288.0) / 3600.0;
    const std::uint8_t fix = b[25];
    f.fix = !(fix & 0x80) ? Fix::None : (fix & 0x40) ? Fix::Fix3D : Fix::Fix2D;
    f.hEllips = s32(b, 26) / 1024.0;
    f.altitude = s32(b, 30) / 1024.0;
    f.drms = b[43];
    return f;
}

bool FrameSync::feed(std::uint8_t b)
{
    ++m_index;
    if (m_index <= FrameSize)
        m_buf[std::size_t(m_index - 1)] = b;
    if (m_index <= 6 && b != kSync[m_index - 1]) {
        m_index = 0;
        return false;
    }
    if (m_index >= FrameSize) {
        m_index = 0;
        return true;
    }
    return false;
}

bool applyFrame(const Frame& f, TPositionGPS& pos, Display& d, QChar dec)
{
    if (!onEarth(f.latitude, f.longitude) || !altitudeOnEarth(f.altitude) || !altitudeOnEarth(f.hEllips))
        return false;
    d.satellites = plat::IntToStr(f.satellites);
    pos.Longitude = f.longitude;
    d.longitude = plat::FormatFloat(QStringLiteral("0.000000000000000"), f.longitude, dec) + u'°';
    pos.Latitude = f.latitude;
    // General notation: every significant digit the value holds, trailing zeros dropped.
    d.latitude = plat::FormatFloat(QStringLiteral("0.################"), f.latitude, dec) + u'°';
    d.fix = fixText(f.fix);
    d.lamp = fixColor(f.fix);
    pos.Altitude = f.altitude;
    d.altitude = plat::FormatFloat(QStringLiteral("0.00"), f.altitude, dec) + u'm';
    pos.HauteurEllipsoidale = f.hEllips;
    d.hEllips = plat::FormatFloat(QStringLiteral("0.00"), f.hEllips, dec) + u'm';
    pos.DRMS = f.drms;
    d.drms = plat::FormatFloat(QStringLiteral("0"), f.drms, dec) + QStringLiteral("cm");
    return true;
}

// ---------------------------------------------------------------------------------------------
QString NextNmeaField(QString& text)
{
    const int comma = plat::Pos(QStringLiteral(","), text);
    if (comma > 0) {
        const QString field = plat::Copy(text, 1, comma - 1);
        text = plat::Copy(text, comma + 1, 255);
        return field;
    }
    const int star = plat::Pos(QStringLiteral("*"), text);
    const QString field = star > 0 ? plat::Copy(text, 1, star - 1) : text;
    text.clear();
    return field;
}

namespace {

// A number read with a point as decimal separator: the whole text must be a number. NMEA numbers
// are plain decimals: an exponent, "nan" or "inf" is noise on the line, not a value to show,
// copy into a test and export.
bool toDouble(const QString& text, double& value)
{
    const QByteArray latin = text.toLatin1();
    if (latin.isEmpty() || text.size() != latin.size() || latin.contains('e') || latin.contains('E'))
        return false;
    const char* end = latin.constData() + latin.size();
    double v = 0;
    const auto r = std::from_chars(latin.constData(), end, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

QString degreesText(double v)
{
    return plat::FormatFloat(QStringLiteral("0.000000"), v, u'.') + u'°';
}

// Latitude or longitude field followed by its hemisphere field.
bool coordinate(QString& rest, const QChar negative, double& value)
{
    const QString field = NextNmeaField(rest);
    if (!nmeaCoordinate(field, value))
        return false;
    if (NextNmeaField(rest) == negative)
        value = -value;
    return true;
}

// Latitude and longitude fields; a position off the globe is noise.
bool position(QString& rest, TPositionGPS& p)
{
    return coordinate(rest, u'S', p.Latitude) && coordinate(rest, u'W', p.Longitude)
           && onEarth(p.Latitude, p.Longitude);
}

} // namespace

bool nmeaCoordinate(const QString& field, double& degrees)
{
    const int p = plat::Pos(QStringLiteral("."), field);
    double deg = 0, min = 0, frac = 0;
    if (!toDouble(u'0' + plat::Copy(field, 1, p - 3), deg)
        || !toDouble(u'0' + plat::Copy(field, p - 2, 2), min)
        || !toDouble(u'0' + plat::Copy(field, p, field.size()), frac))
        return false;
    degrees = deg + min / 60.0 + (frac * 60.0) / 3600.0;
    return true;
}

NmeaResult applySentence(const QString& sentence, TPositionGPS& pos, Display& d)
{
    QString rest = sentence;
    const QString name = NextNmeaField(rest);
    // Worked on copies: a field that does not convert leaves everything as it was.
    TPositionGPS p = pos;
    Display t = d;
    if (name == QLatin1String("GPGGA")) {
        NextNmeaField(rest);   // 1 time
        if (!position(rest, p))
            return NmeaResult::Bad;
        NextNmeaField(rest);   // 6 quality
        t.satellites = NextNmeaField(rest);
        NextNmeaField(rest);   // 8 HDOP
        const QString alt = NextNmeaField(rest);
        const QString unit = NextNmeaField(rest);
        if (alt.isEmpty()) {
            p.Altitude = 0;
            t.altitude = QStringLiteral("-");
        } else {
            if (!toDouble(alt, p.Altitude) || !altitudeOnEarth(p.Altitude))
                return NmeaResult::Bad;
            t.altitude = plat::FormatFloat(QStringLiteral("0.0"), p.Altitude, u'.') + unit.toLower();
        }
    } else if (name == QLatin1String("GPRMC")) {
        // The position is taken whatever the status field says; empty fields give 0.
        NextNmeaField(rest);   // 1 time
        NextNmeaField(rest);   // 2 status
        if (!position(rest, p))
            return NmeaResult::Bad;
    } else if (name == QLatin1String("GPGSA")) {
        NextNmeaField(rest);   // 1 mode
        const QString field = NextNmeaField(rest);
        int type = 0;
        // A receiver without a fix may leave the field empty.
        if (!field.isEmpty() && !plat::TryStrToInt(field, type))
            return NmeaResult::Bad;
        const Fix fix = type == 3 ? Fix::Fix3D : type == 2 ? Fix::Fix2D : Fix::None;
        t.fix = fixText(fix);
        t.lamp = fixColor(fix);
    } else {
        return NmeaResult::Ignored;
    }
    if (name != QLatin1String("GPGSA")) {
        t.latitude = degreesText(p.Latitude);
        t.longitude = degreesText(p.Longitude);
    }
    pos = p;
    d = t;
    return NmeaResult::Used;
}

// ---------------------------------------------------------------------------------------------
QByteArray CsvGPS(const TRapportPenetro& job, QChar dec)
{
    const QString fixed15 = QStringLiteral("0.000000000000000");
    QString out = QStringLiteral(
        "Date;Heure;Numéro de chantier;Numéro du point;Longitude;Latitude;Altitude;Hauteur ellipsoïdale;DRMS\r\n");
    for (int i = 1; i <= job.NbTests(); ++i) {
        const TTestPenetro& t = *job.GetTest(i);
        out += plat::DateToStr(t.DateEssai) + u';' + plat::TimeToStr(t.DateEssai) + u';'
               + job.Cartouche.NumDossier + u';' + t.NumEssai + u';'
               + plat::FormatFloat(fixed15, t.Longitude, dec) + u';'
               + plat::FormatFloat(fixed15, t.Latitude, dec) + u';'
               + plat::FloatToStr(t.Altitude, dec) + u';'
               + plat::FloatToStr(t.HauteurEllipsoidale, dec) + u';'
               + plat::FloatToStr(t.DRMS, dec) + QStringLiteral("\r\n");
    }
    return plat::toCp1252(out);
}

QString exportFileName(const QString& jobFile)
{
    const QString name = QFileInfo(jobFile).fileName();
    return LessLastFour(name) + QStringLiteral("-Données GPS.csv");
}

} // namespace gps
