#pragma once
// Simulated GPS receivers on a pseudo-terminal: model 0 sends its own 90-byte binary frames,
// model 1 NMEA 0183 sentences. Receivers talk unasked, so the test (or a paced stream) decides
// when a position goes out.
#include "PtyDevice.h"

#include <cstdint>

namespace sim {

class GpsReceiver : public PtyDevice {
public:
    // The raw fields of a model 0 frame.
    struct BinaryFix {
        std::uint32_t mask = 0;      // satellites in view, one bit each
        std::int32_t lat = 0;        // 1/2048 arc-second
        std::int32_t lon = 0;
        std::uint8_t ext = 0;        // extension byte (latitude whole, longitude low nibble)
        std::uint8_t fix = 0xC0;     // bit 7 fix, bit 6 3D
        std::int32_t hEllips = 0;    // 1/1024 m
        std::int32_t alt = 0;        // 1/1024 m
        std::uint8_t drms = 0;       // cm
    };
    // 90 bytes from the sync 02 99 66 B1 56 00; unused bytes filled with `filler`.
    static QByteArray binaryFrame(const BinaryFix& f, std::uint8_t filler = 0x55);
    // The fields for a position in degrees and metres (rounded to the frame's units).
    static BinaryFix binaryFix(double latDeg, double lonDeg, double altM, double hEllipsM, int drmsCm,
                               int satellites = 8);

    // "$" + body + "*" + checksum + CR LF.
    static QByteArray nmea(const QByteArray& body);
    // "ddmm.mmmm,N" / "dddmm.mmmm,E" for a value in degrees.
    static QByteArray nmeaLatitude(double deg);
    static QByteArray nmeaLongitude(double deg);
    // GGA, GSA (3D) and RMC sentences for a position.
    static QByteArray nmeaFix(double latDeg, double lonDeg, double altM, int satellites = 8);

    // Sends `message` `times` times, one every periodMs (the receiver's rate), in the background.
    void repeat(const QByteArray& message, int times, int periodMs = 1000);

    ~GpsReceiver() override { stop(); }
};

} // namespace sim
