#pragma once
// Pure pieces of the GPS link: the receiver frames of model 0 (byte synchroniser and decoder),
// the NMEA sentences of model 1, the texts of the status panel and the CSV export of the job's
// positions. No port here, so tests drive them with bytes.
#include <QByteArray>
#include <QChar>
#include <QColor>
#include <QString>

#include <array>
#include <cstdint>

class TRapportPenetro;

// The current GPS values, copied into every new test.
struct TPositionGPS {
    double Latitude = 0.0;              // degrees, south negative
    double Longitude = 0.0;             // degrees, west negative
    double Altitude = 0.0;              // m
    double HauteurEllipsoidale = 0.0;   // m
    double DRMS = 0.0;                  // cm (model 0 only)
};

namespace gps {

enum class Fix { None, Fix2D, Fix3D };
QString fixText(Fix fix);    // "Pas de Fix", "Fix 2D", "Fix 3D"
QColor fixColor(Fix fix);    // red, yellow, lime

// What the status panel shows; the hints of latitude and longitude repeat their texts.
struct Display {
    QString fix = QStringLiteral("No Fix");   // the form's text until the first frame or tick
    QColor lamp = QColor(255, 0, 0);
    QString satellites = QStringLiteral("0");
    QString latitude = QStringLiteral("-°");
    QString longitude = QStringLiteral("-°");
    QString altitude = QStringLiteral("-");
    QString hEllips = QStringLiteral("-");
    QString drms = QStringLiteral("-");
};
// The watchdog's texts: no fix, 0 satellites, "-°" and "-".
Display silentDisplay();

// ---------------------------------------------------------------------------------------------
// Model 0: 90-byte frames starting 02 99 66 B1 56 00, little-endian, no check.
constexpr int FrameSize = 90;

struct Frame {
    int satellites = 0;
    double latitude = 0, longitude = 0;   // degrees
    Fix fix = Fix::None;
    double hEllips = 0, altitude = 0;      // m
    int drms = 0;                          // cm
};
Frame decodeFrame(const std::array<std::uint8_t, FrameSize>& bytes);

// Collects bytes into frames across receive events. A byte that breaks the sync pattern is
// dropped, not retried as a first byte.
class FrameSync {
public:
    // True when this byte completed a frame (then frame() holds it).
    bool feed(std::uint8_t b);
    void reset() { m_index = 0; }
    int index() const { return m_index; }
    const std::array<std::uint8_t, FrameSize>& frame() const { return m_buf; }

private:
    int m_index = 0;
    std::array<std::uint8_t, FrameSize> m_buf{};
};

// A latitude within ±90° and a longitude within ±180°.
bool onEarth(double latitude, double longitude);
// An altitude or ellipsoidal height from -1,000 m to 20,000 m, where a test can be made.
bool altitudeOnEarth(double metres);
// The panel texts of a model 0 frame, numbers with the user's separator. The frame has no check:
// one whose position or heights are not on Earth is noise, dropped with values and texts left
// as they were (false).
bool applyFrame(const Frame& f, TPositionGPS& pos, Display& d, QChar dec);

// ---------------------------------------------------------------------------------------------
// Model 1: NMEA 0183 sentences (the text between "$" and CR).

// Cuts the next field off text: up to the first ","; the last field ends at "*".
QString NextNmeaField(QString& text);

// Degrees from "ddmm.mmmm" / "dddmm.mmmm" (each part read with a "0" in front, so an empty field
// is 0). False when a part is not a plain decimal number (no exponent, "nan" or "inf").
bool nmeaCoordinate(const QString& field, double& degrees);

enum class NmeaResult { Used, Ignored, Bad };
// Applies one sentence (GPGGA, GPRMC, GPGSA) to the values and the panel texts. A field that
// does not convert, a latitude beyond ±90°, a longitude beyond ±180° or an altitude off the
// Earth drops the whole sentence: values and texts are left as they were (Bad).
NmeaResult applySentence(const QString& sentence, TPositionGPS& pos, Display& d);

// ---------------------------------------------------------------------------------------------
// CSV export of the positions of every test of the job, Windows-1252, CR LF, numbers with dec.
QByteArray CsvGPS(const TRapportPenetro& job, QChar dec);
// "Chantier 12.KLD" -> "Chantier 12-Données GPS.csv" (the job file's name without folder).
QString exportFileName(const QString& jobFile);

} // namespace gps
