// The GPS link: receiver frames and NMEA sentences as tables (noise included), the panel texts,
// the silence watchdog and the CSV export, then both receiver models on a pseudo-terminal.
#include "devices/DeviceLinks.h"
#include "devices/DeviceProtocol.h"
#include "devices/Gps.h"
#include "devices/GpsLink.h"
#include "devices/ui/GpsPanel.h"
#include "devices/ui/Lamp.h"
#include "devices/ui/DeviceNotices.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "support/sim/GpsReceiver.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using sim::GpsReceiver;

namespace {

// Feeds bytes to a synchroniser; returns the frames completed.
QList<gps::Frame> feed(gps::FrameSync& sync, const QByteArray& bytes)
{
    QList<gps::Frame> out;
    // Bytes go in one at a time. feed returns true on the byte that completes a frame.
    for (char c : bytes)
        if (sync.feed(std::uint8_t(c)))
            out.append(gps::decodeFrame(sync.frame()));
    return out;
}

QByteArray frameWith(int offset, const QByteArray& patch)
{
    // The same length is written back, so the frame keeps its size. frameFields_data uses offset
    // 12 for the four mask bytes and 25 for the fix byte.
    QByteArray f = GpsReceiver::binaryFrame(GpsReceiver::BinaryFix());
    f.replace(offset, patch.size(), patch);
    return f;
}

} // namespace

class TestGps : public QObject {
    Q_OBJECT
private slots:
    void nextNmeaField_data();
    void nextNmeaField();
    void sentences_data();
    void sentences();
    void badSentenceLeavesEverything();
    void frameFields_data();
    void frameFields();
    void frameSynchronisation_data();
    void frameSynchronisation();
    void frameTexts();
    void frameOffTheGlobe_data();
    void frameOffTheGlobe();
    void csvExport();
    void csvFrench();
    void exportName_data();
    void exportName();
    void exportCommand();
    void binaryReceiverOnPty();
    void nmeaReceiverOnPty();
};

void TestGps::nextNmeaField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    // The star cuts only the field it ends: "a,b*5C" gives "a" and "b".
    QTest::newRow("last ends at star") << "a,b*5C" << QStringList{"a", "b"};
    QTest::newRow("no star") << "a,,c" << QStringList{"a", "", "c"};
    // After "a," what is left is "*47", which yields one empty field and empties the text.
    QTest::newRow("empty last") << "a,*47" << QStringList{"a", ""};
    // A star in a field that is not the last stays part of that field.
    QTest::newRow("star inside a field") << "a*1,b" << QStringList{"a*1", "b"};
}

void TestGps::nextNmeaField()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QStringList got;
    // NextNmeaField consumes the text it is given. The loop ends once nothing is left, so the
    // field count equals the comma count plus one.
    while (!text.isEmpty())
        got << gps::NextNmeaField(text);
    QCOMPARE(got, fields);
}

void TestGps::sentences_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<int>("result");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("alt");
    QTest::addColumn<QStringList>("texts");   // fix, satellites, latitude, longitude, altitude

    // The result column is int, so the enum values are stored as ints.
    const int used = int(gps::NmeaResult::Used), ignored = int(gps::NmeaResult::Ignored),
              bad = int(gps::NmeaResult::Bad);
    // ddmm.mmm: 4807.038 is 48° and 7.038′, that is 48.1173°. 01131.000 is 11° 31′, that is
    // 11.516667°.
    const double lat = 48 + 7.038 / 60, lon = 11 + 31.0 / 60;
    // GGA copies the satellite text as sent ("08") and leaves the fix text at "No Fix".
    // Coordinates are shown with six decimals and altitude with one.
    QTest::newRow("GGA") << "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47" << used << lat
                         << lon << 545.4 << QStringList{"No Fix", "08", "48.117300°", "11.516667°", "545.4m"};
    QTest::newRow("GGA south west") << "GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,*47"
                                    << used << -lat << -lon << 545.4
                                    << QStringList{"No Fix", "08", "-48.117300°", "-11.516667°", "545.4m"};
    // Only an upper-case S or W makes the value negative.
    QTest::newRow("GGA lower-case s is north") << "GPGGA,1,4807.038,s,01131.000,w,1,05,0.9,545.4,M,,,,*47"
                                               << used << lat << lon << 545.4
                                               << QStringList{"No Fix", "05", "48.117300°", "11.516667°", "545.4m"};
    // An empty altitude field gives 0 and the text "-", not the previous value.
    QTest::newRow("GGA no altitude") << "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,,M,,M,,*47" << used << lat
                                     << lon << 0.0 << QStringList{"No Fix", "08", "48.117300°", "11.516667°", "-"};
    QTest::newRow("GGA no fix: empty fields") << "GPGGA,,,,,,0,00,,,,,,,*66" << used << 0.0 << 0.0 << 0.0
                                              << QStringList{"No Fix", "00", "0.000000°", "0.000000°", "-"};
    // A void RMC still sets latitude and longitude, but it carries no altitude or satellites, so
    // 9.0 and "3" remain.
    QTest::newRow("RMC void still sets") << "GPRMC,123519,V,4807.038,N,01131.000,W,,,230394,,*6A" << used << lat
                                         << -lon << 9.0
                                         << QStringList{"No Fix", "3", "48.117300°", "-11.516667°", "9.0m"};
    // GSA sets only the fix text: 3 gives "Fix 3D", 2 gives "Fix 2D", and 1 or an empty field
    // gives "Pas de Fix". Position and other texts keep their previous values.
    QTest::newRow("GSA 3D") << "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39" << used << 1.0 << 2.0 << 9.0
                            << QStringList{"Fix 3D", "3", "1°", "2°", "9.0m"};
    QTest::newRow("GSA 2D") << "GPGSA,A,2,04*39" << used << 1.0 << 2.0 << 9.0
                            << QStringList{"Fix 2D", "3", "1°", "2°", "9.0m"};
    QTest::newRow("GSA 1") << "GPGSA,A,1*39" << used << 1.0 << 2.0 << 9.0
                           << QStringList{"Pas de Fix", "3", "1°", "2°", "9.0m"};
    QTest::newRow("GSA empty") << "GPGSA,A,,*39" << used << 1.0 << 2.0 << 9.0
                               << QStringList{"Pas de Fix", "3", "1°", "2°", "9.0m"};
    // An ignored sentence changes nothing, just like a bad one, but it returns Ignored.
    QTest::newRow("GSV ignored") << "GPGSV,3,1,11,03,03,111,00*74" << ignored << 1.0 << 2.0 << 9.0
                                 << QStringList{"No Fix", "3", "1°", "2°", "9.0m"};
    // Only the GP talker is read; the same GGA from GN is ignored.
    QTest::newRow("other talker ignored") << "GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,*47"
                                          << ignored << 1.0 << 2.0 << 9.0
                                          << QStringList{"No Fix", "3", "1°", "2°", "9.0m"};
    // A field that does not convert makes the whole sentence Bad, and nothing in pos or d is
    // changed.
    QTest::newRow("malformed latitude") << "GPGGA,123519,48A7.038,N,01131.000,E,1,08,0.9,545.4,M,,,,*47" << bad
                                        << 1.0 << 2.0 << 9.0 << QStringList{"No Fix", "3", "1°", "2°", "9.0m"};
    QTest::newRow("malformed altitude") << "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,5#5.4,M,,,,*47" << bad
                                        << 1.0 << 2.0 << 9.0 << QStringList{"No Fix", "3", "1°", "2°", "9.0m"};
    QTest::newRow("noise in RMC") << "GPRMC,123519,A,4807.038,N,011\x7f" "1.000,E,,*6A" << bad << 1.0 << 2.0 << 9.0
                                  << QStringList{"No Fix", "3", "1°", "2°", "9.0m"};
    QTest::newRow("garbage fix type") << "GPGSA,A,x*39" << bad << 1.0 << 2.0 << 9.0
                                      << QStringList{"No Fix", "3", "1°", "2°", "9.0m"};

    // Numbers that are not plain finite decimals, and positions off the globe: the sentence is
    // dropped like one with a field that does not convert.
    const QStringList untouched{"No Fix", "3", "1°", "2°", "9.0m"};
    // Each entry is put into one GGA template. That way only the noisy field differs from a
    // sentence that would be used.
    const struct {
        const char* name;
        const char* lat;
        const char* lon;
        const char* alt;
    } noise[] = {
        {"altitude nan", "4807.038,N", "01131.000,E", "nan"},
        {"altitude NAN", "4807.038,N", "01131.000,E", "NAN"},
        {"altitude inf", "4807.038,N", "01131.000,E", "inf"},
        {"altitude -infinity", "4807.038,N", "01131.000,E", "-infinity"},
        {"altitude with an exponent", "4807.038,N", "01131.000,E", "5.454e2"},
        {"altitude with a huge exponent", "4807.038,N", "01131.000,E", "1E299"},
        {"latitude fraction with an exponent", "4807.038e299,N", "01131.000,E", "545.4"},
        {"latitude overflowing to infinity", "4807.9e308,N", "01131.000,E", "545.4"},
        {"latitude beyond 90 north", "9107.038,N", "01131.000,E", "545.4"},
        {"latitude beyond 90 south", "8999.000,S", "01131.000,E", "545.4"},
        {"longitude beyond 180 west", "4807.038,N", "18101.000,W", "545.4"},
        {"longitude fraction with an exponent", "4807.038,N", "01131.5e2,E", "545.4"},
    };
    // 5.454e2 is 545.4 and is still rejected: any exponent drops the sentence. 8999.000 is 89°
    // plus 99′, which is past 90°. 18101.000 is 181.0167°.
    for (const auto& n : noise)
        QTest::newRow(n.name) << QStringLiteral("GPGGA,123519,%1,%2,1,08,0.9,%3,M,46.9,M,,*47")
                                     .arg(QLatin1String(n.lat), QLatin1String(n.lon), QLatin1String(n.alt))
                              << bad << 1.0 << 2.0 << 9.0 << untouched;
    QTest::newRow("RMC latitude beyond 90") << "GPRMC,123519,A,9107.038,N,01131.000,E,,,230394,,*6A" << bad << 1.0
                                            << 2.0 << 9.0 << untouched;
    QTest::newRow("RMC longitude infinite") << "GPRMC,123519,A,4807.038,N,01131.9e308,E,,,230394,,*6A" << bad
                                            << 1.0 << 2.0 << 9.0 << untouched;
    // The digits alone are too high, with no exponent involved.
    QTest::newRow("altitude 1,640,235 m") << "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,1640235,M,46.9,M,,*47"
                                          << bad << 1.0 << 2.0 << 9.0 << untouched;
    QTest::newRow("altitude of 1E29 m in digits")
        << "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,100000000000000000000000000000,M,46.9,M,,*47" << bad << 1.0
        << 2.0 << 9.0 << untouched;
    QTest::newRow("altitude below -1,000 m") << "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,-1000.1,M,46.9,M,,*47"
                                             << bad << 1.0 << 2.0 << 9.0 << untouched;
    // -1000 m and 20000 m are accepted and -1000.1 m is rejected: both ends of the altitude range
    // are inclusive.
    QTest::newRow("altitude -1,000 m") << "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,-1000.0,M,46.9,M,,*47"
                                       << used << 48.1173 << 11.0 + 31.0 / 60 << -1000.0
                                       << QStringList{"No Fix", "08", "48.117300°", "11.516667°", "-1000.0m"};
    QTest::newRow("altitude 20,000 m") << "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,20000.0,M,46.9,M,,*47"
                                       << used << 48.1173 << 11.0 + 31.0 / 60 << 20000.0
                                       << QStringList{"No Fix", "08", "48.117300°", "11.516667°", "20000.0m"};
    // The range ends are inclusive: 9000.000 S gives -90 and 18000.000 W gives -180.
    QTest::newRow("poles and date line are on the globe")
        << "GPGGA,123519,9000.000,S,18000.000,W,1,08,0.9,-12.5,M,46.9,M,,*47" << used << -90.0 << -180.0 << -12.5
        << QStringList{"No Fix", "08", "-90.000000°", "-180.000000°", "-12.5m"};
}

void TestGps::sentences()
{
    QFETCH(QString, sentence);
    QFETCH(int, result);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, alt);
    QFETCH(QStringList, texts);
    // Values a sentence does not carry keep what was there.
    TPositionGPS pos{1.0, 2.0, 9.0, 4.0, 5.0};
    // d.fix is left at what a new Display holds, which every untouched row expects as "No Fix".
    gps::Display d;
    d.satellites = "3";
    d.latitude = "1°";
    d.longitude = "2°";
    d.altitude = "9.0m";
    QCOMPARE(int(gps::applySentence(sentence, pos, d)), result);
    // The coordinates are compared within 1e-9 because of the division by 60. Altitude is read
    // directly and compared exactly.
    QVERIFY(qAbs(pos.Latitude - lat) < 1e-9);
    QVERIFY(qAbs(pos.Longitude - lon) < 1e-9);
    QCOMPARE(pos.Altitude, alt);
    QCOMPARE(pos.HauteurEllipsoidale, 4.0);
    QCOMPARE(pos.DRMS, 5.0);
    QCOMPARE((QStringList{d.fix, d.satellites, d.latitude, d.longitude, d.altitude}), texts);
}

void TestGps::badSentenceLeavesEverything()
{
    // The altitude is the last field read: the position before it must not leak through.
    plat::ScriptedDialogs dialogs;
    TDeviceLinks links;
    ShowNoticesInBoxes(links);
    TGpsLink link(links);
    link.PositionGPS = {1.0, 2.0, 3.0, 4.0, 5.0};
    // The altitude "x" fails after latitude and longitude have already been read.
    link.VaCaptureGPSMessage("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,x,M,,,,*47");
    QCOMPARE(link.PositionGPS.Latitude, 1.0);
    QCOMPARE(link.PositionGPS.Longitude, 2.0);
    QCOMPARE(link.PositionGPS.Altitude, 3.0);
    // A dropped sentence shows no box.
    QVERIFY(dialogs.shown().empty());
    // The watchdog restarts after a dropped sentence too.
    QVERIFY(link.TimerCommGPS.isActive());
}

void TestGps::frameFields_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<int>("satellites");
    QTest::addColumn<int>("fix");
    // The satellite count is the number of set bits in the four mask bytes: 0F F0 00 00 has 8 and
    // FF FF FF FF has 32.
    QTest::newRow("mask 0F F0 00 00") << 12 << QByteArray("\x0F\xF0\x00\x00", 4) << 8 << int(gps::Fix::Fix3D);
    QTest::newRow("all 32") << 12 << QByteArray("\xFF\xFF\xFF\xFF", 4) << 32 << int(gps::Fix::Fix3D);
    // The fix byte follows its two high bits: both set gives 3D, only the top bit gives 2D (BF
    // too, whatever the low bits), and 40 gives none. The default frame sets no mask bits, hence 0
    // satellites.
    QTest::newRow("fix C0") << 25 << QByteArray("\xC0") << 0 << int(gps::Fix::Fix3D);
    QTest::newRow("fix 80") << 25 << QByteArray("\x80") << 0 << int(gps::Fix::Fix2D);
    QTest::newRow("fix BF") << 25 << QByteArray("\xBF") << 0 << int(gps::Fix::Fix2D);
    QTest::newRow("fix 40") << 25 << QByteArray("\x40") << 0 << int(gps::Fix::None);
}

void TestGps::frameFields()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, patch);
    QFETCH(int, satellites);
    QFETCH(int, fix);
    gps::FrameSync sync;
    const auto frames = feed(sync, frameWith(offset, patch));
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].satellites, satellites);
    QCOMPARE(int(frames[0].fix), fix);
}

void TestGps::frameSynchronisation_data()
{
    GpsReceiver::BinaryFix f;
    f.lat = 354764160;    // 48.118 deg in 1/2048 arc-second
    f.lon = -84920730;
    f.ext = 0xAB;
    f.alt = 558490;
    f.hEllips = -1025;
    f.drms = 250;
    const QByteArray frame = GpsReceiver::binaryFrame(f);
    QByteArray strayInside = frame;
    // A lone 02 in the middle of a frame does not restart synchronisation.
    strayInside[40] = 0x02;
    QByteArray syncInData = frame;
    // The sync pattern written inside the data of a frame in progress is not taken as the start of
    // a new frame.
    syncInData.replace(50, 6, QByteArray("\x02\x99\x66\xB1\x56\x00", 6));

    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("frames");
    QTest::newRow("one frame") << frame << 1;
    QTest::newRow("two frames") << frame + frame << 2;
    QTest::newRow("noise first") << QByteArray("\x13\x77\xff\x00", 4) + frame << 1;
    QTest::newRow("stray 02 inside") << strayInside << 1;
    QTest::newRow("sync pattern inside the data") << syncInData << 1;
    // 02 99 66 then 02: the 02 breaks the sync and is dropped, so the frame after it is lost
    // up to the next 02 that starts a frame.
    QTest::newRow("broken sync then frame") << QByteArray("\x02\x99\x66\x02", 4) + frame << 1;
    // A dangling 02 99 swallows the start of the first frame, so only the second is decoded.
    QTest::newRow("broken sync eats a frame start") << QByteArray("\x02\x99", 2) + frame + frame << 1;
    // No check in the frame: a cut frame merges with the next into one of mixed bytes.
    QTest::newRow("cut short then frame") << frame.left(30) + frame << -1;
    // 500 copies of 02 never complete a frame.
    QTest::newRow("random bytes") << QByteArray(500, '\x02') << 0;
}

void TestGps::frameSynchronisation()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, frames);
    gps::FrameSync sync;
    const auto got = feed(sync, bytes);
    // A merged frame has mixed bytes, so only its count is checked.
    if (frames < 0) {
        QCOMPARE(got.size(), 1);
        return;
    }
    QCOMPARE(got.size(), frames);
    for (const gps::Frame& fr : got) {
        // Arc-seconds are the raw value / 2048 plus a fraction from ext, then / 3600 for degrees.
        // Heights are raw / 1024 m, so 558490 gives 545.40 m and -1025 gives about -1.0 m. DRMS is
        // kept raw.
        QVERIFY(qAbs(fr.latitude - (354764160 / 2048.0 + 0xAB / 524288.0) / 3600.0) < 1e-12);
        QVERIFY(qAbs(fr.longitude - (-84920730 / 2048.0 + 0x0B / 32768.0) / 3600.0) < 1e-12);
        QCOMPARE(fr.altitude, 558490 / 1024.0);
        QCOMPARE(fr.hEllips, -1025 / 1024.0);
        QCOMPARE(fr.drms, 250);
    }
    // Split anywhere, the frames come out the same.
    for (int cut : {1, 5, 6, 7, 45, 89}) {
        gps::FrameSync split;
        const auto a = feed(split, bytes.left(cut));
        const auto b = feed(split, bytes.mid(cut));
        QCOMPARE(a.size() + b.size(), frames);
    }
}

void TestGps::frameTexts()
{
    GpsReceiver::BinaryFix f;
    // Mask 0x0F has four set bits, hence the text "4". Fix 0x80 is 2D, which lights the lamp
    // yellow.
    f.mask = 0x0F;
    f.lat = 354764160;
    f.lon = 17222860;
    f.ext = 0x13;
    f.fix = 0x80;
    f.alt = 558490;
    f.hEllips = 606515;
    f.drms = 7;
    gps::FrameSync sync;
    const auto frames = feed(sync, GpsReceiver::binaryFrame(f));
    QCOMPARE(frames.size(), 1);
    TPositionGPS pos;
    gps::Display d;
    // The separator applies to every number: coordinates are written at full precision, heights
    // with two decimals, and DRMS in whole cm.
    gps::applyFrame(frames[0], pos, d, u',');
    QCOMPARE(d.fix, QStringLiteral("Fix 2D"));
    QCOMPARE(d.lamp, QColor(255, 255, 0));
    QCOMPARE(d.satellites, QStringLiteral("4"));
    QCOMPARE(d.longitude, QStringLiteral("2,335999916924371°"));
    QCOMPARE(d.latitude, QStringLiteral("48,11796876006656°"));
    // 558490 / 1024 gives 545.40 m and 606515 / 1024 gives 592.30 m.
    QCOMPARE(d.altitude, QStringLiteral("545,40m"));
    QCOMPARE(d.hEllips, QStringLiteral("592,30m"));
    QCOMPARE(d.drms, QStringLiteral("7cm"));
    QCOMPARE(pos.DRMS, 7.0);
    QCOMPARE(pos.Altitude, 558490 / 1024.0);
}

void TestGps::frameOffTheGlobe_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("alt");
    QTest::addColumn<double>("he");
    QTest::addColumn<bool>("used");
    // Latitude ±90 and longitude ±180 are inclusive. Both heights span -1000 to 20000 m, and past
    // either end the frame is dropped.
    QTest::newRow("Munich") << 48.1173 << 11.516667 << 545.4 << 592.3 << true;
    QTest::newRow("south pole, date line") << -90.0 << -180.0 << 545.4 << 592.3 << true;
    QTest::newRow("latitude 95") << 95.0 << 11.5 << 545.4 << 592.3 << false;
    QTest::newRow("latitude -120") << -120.0 << 11.5 << 545.4 << 592.3 << false;
    QTest::newRow("longitude 200") << 48.1 << 200.0 << 545.4 << 592.3 << false;
    QTest::newRow("longitude -250") << 48.1 << -250.0 << 545.4 << 592.3 << false;
    QTest::newRow("heights at the ends of the range") << 48.1 << 11.5 << -1000.0 << 20000.0 << true;
    QTest::newRow("altitude 1,640,235 m") << 48.1 << 11.5 << 1640235.0 << 592.3 << false;
    QTest::newRow("altitude -1,500 m") << 48.1 << 11.5 << -1500.0 << 592.3 << false;
    QTest::newRow("ellipsoidal height 2,000 km") << 48.1 << 11.5 << 545.4 << 2000000.0 << false;
}

void TestGps::frameOffTheGlobe()
{
    // The frame has no check: one whose position or heights are not on Earth is noise, dropped
    // whole.
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, alt);
    QFETCH(double, he);
    QFETCH(bool, used);
    gps::FrameSync sync;
    // binaryFix turns degrees and metres back into raw frame fields, with DRMS 7.
    const auto frames = feed(sync, GpsReceiver::binaryFrame(GpsReceiver::binaryFix(lat, lon, alt, he, 7)));
    QCOMPARE(frames.size(), 1);
    TPositionGPS pos{1.0, 2.0, 3.0, 4.0, 5.0};
    gps::Display d;
    d.latitude = "1°";
    // applyFrame returns whether the frame was used.
    QCOMPARE(gps::applyFrame(frames[0], pos, d, u'.'), used);
    if (used) {
        // The raw step is 1/2048 arc-second, about 1.4e-7°, so 1e-6 covers the rounding. Heights
        // step by 1/1024 m, just under 1e-3.
        QVERIFY(qAbs(pos.Latitude - lat) < 1e-6);
        QVERIFY(qAbs(pos.Longitude - lon) < 1e-6);
        QVERIFY(qAbs(pos.Altitude - alt) < 1e-3);
        QVERIFY(qAbs(pos.HauteurEllipsoidale - he) < 1e-3);
        QCOMPARE(d.drms, QStringLiteral("7cm"));
        return;
    }
    // A dropped frame changes nothing in pos or in the latitude text.
    QCOMPARE(pos.Latitude, 1.0);
    QCOMPARE(pos.Longitude, 2.0);
    QCOMPARE(pos.Altitude, 3.0);
    QCOMPARE(pos.DRMS, 5.0);
    QCOMPARE(d.latitude, QStringLiteral("1°"));
    // d.drms was never set here, so "-" is what a new Display holds and the dropped frame did not
    // write it.
    QCOMPARE(d.drms, QStringLiteral("-"));
}

namespace {
TTestPenetro* addGpsTest(TRapportPenetro& job, const QString& num, double date, double lon, double lat,
                         double alt, double he, double drms)
{
    // Each call appends one point, in order, and each becomes one CSV line after the header.
    TTestPenetro* t = job.AddTest();
    t->NumEssai = num;
    t->DateEssai = date;
    t->Longitude = lon;
    t->Latitude = lat;
    t->Altitude = alt;
    t->HauteurEllipsoidale = he;
    t->DRMS = drms;
    return t;
}
}

void TestGps::csvExport()
{
    Settings settings;
    TRapportPenetro job(settings);
    // An empty job gives the header alone. The text is single-byte encoded (\xE9 for é), fields
    // are separated by ";", and lines end in CRLF.
    QCOMPARE(gps::CsvGPS(job, u'.'),
             QByteArray("Date;Heure;Num\xE9ro de chantier;Num\xE9ro du point;Longitude;Latitude;Altitude;"
                        "Hauteur ellipso\xEF" "dale;DRMS\r\n"));
    job.Cartouche.NumDossier = QStringLiteral("Dossier é");
    // 2026-03-05 14:03:05 = 46086 + 50585 s.
    addGpsTest(job, "1", 46086 + 50585.0 / 86400, 2.335883166070726, 48.117300123456789, 545.4, 592.3, 7);
    addGpsTest(job, "2b", 46087, 0, 0, 0, 0, 0);
    addGpsTest(job, "3", 46087.5, -0.5, -33.25, 1e-7, 123456789012345678.0, 0.1);
    // Coordinates are written with 15 fixed decimals. 48.117300123456789 prints as ...786 because
    // that is the nearest double. Other numbers use the shortest form, with an upper-case E and at
    // most 15 significant digits (1.23456789012346E17).
    const QByteArray expected =
        "Date;Heure;Num\xE9ro de chantier;Num\xE9ro du point;Longitude;Latitude;Altitude;"
        "Hauteur ellipso\xEF" "dale;DRMS\r\n"
        "05/03/2026;14:03:05;Dossier \xE9;1;2.335883166070726;48.117300123456786;545.4;592.3;7\r\n"
        "06/03/2026;00:00:00;Dossier \xE9;2b;0.000000000000000;0.000000000000000;0;0;0\r\n"
        "06/03/2026;12:00:00;Dossier \xE9;3;-0.500000000000000;-33.250000000000000;1E-7;1.23456789012346E17;0.1\r\n";
    QCOMPARE(gps::CsvGPS(job, u'.'), expected);
}

void TestGps::csvFrench()
{
    Settings settings;
    TRapportPenetro job(settings);
    addGpsTest(job, "1", 46086, 2.5, 48.25, 545.4, 1.5, 7);
    const QByteArray csv = gps::CsvGPS(job, u',');
    // The chosen separator replaces the point in both the fixed and the short numbers; the ";"
    // between fields stays.
    QVERIFY(csv.endsWith(";1;2,500000000000000;48,250000000000000;545,4;1,5;7\r\n"));
    QVERIFY(csv.contains("\r\n05/03/2026;00:00:00;"));
}

void TestGps::exportName_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("name");
    // The folder and the extension are dropped and "-Données GPS.csv" is appended.
    QTest::newRow("plain") << "Chantier 12.KLD" << QStringLiteral("Chantier 12-Données GPS.csv");
    QTest::newRow("with folder") << "/home/u/Rapports/Chantier 12.KLD" << QStringLiteral("Chantier 12-Données GPS.csv");
    QTest::newRow("new job") << "NOUVEAU.KLD" << QStringLiteral("NOUVEAU-Données GPS.csv");
    // A two-character name with no extension gives an empty base, not "ab".
    QTest::newRow("short") << "ab" << QStringLiteral("-Données GPS.csv");
}

void TestGps::exportName()
{
    QFETCH(QString, job);
    QFETCH(QString, name);
    QCOMPARE(gps::exportFileName(job), name);
}

void TestGps::exportCommand()
{
    QTemporaryDir dir;
    Settings settings;
    settings.RepertoireRapports = dir.path() + u'/';
    TRapportPenetro job(settings);
    job.NomFichier = dir.filePath(QStringLiteral("Chantier 12.KLD"));
    addGpsTest(job, "1", 46086, 2.5, 48.25, 545.4, 1.5, 7);
    plat::ScriptedDialogs dialogs;
    const QString out = dir.filePath(QStringLiteral("Chantier 12-Données GPS.csv"));
    // The export is expected to end up identical to CsvGPS, so the longer file's tail must not
    // remain.
    testsupport::writeBytes(out, QByteArray(5000, 'x'));   // an older, longer export is replaced
    dialogs.answerFile(out);
    BtnExportGPSClick(job, settings);
    QCOMPARE(int(dialogs.fileRequests().size()), 1);
    const plat::FileDialogRequest& r = dialogs.fileRequests()[0];
    QCOMPARE(r.kind, plat::FileDialogRequest::Save);
    QCOMPARE(r.title, QStringLiteral("Export des positions GPS"));
    QCOMPARE(r.folder, settings.RepertoireRapports);
    QCOMPARE(r.fileName, QStringLiteral("Chantier 12-Données GPS.csv"));
    QCOMPARE(r.defaultExt, QStringLiteral("csv"));
    QCOMPARE(r.filter, QStringLiteral("Fichier csv (*.csv)"));
    // The file uses the platform decimal separator, not a fixed one.
    QCOMPARE(testsupport::readBytes(out), gps::CsvGPS(job, plat::DecimalSeparator()));
    QVERIFY(dialogs.shown().empty());

    // A folder that cannot be written: the box says so, nothing claims success.
    const QString bad = dir.filePath(QStringLiteral("missing/x.csv"));
    // The folder does not exist, so the file cannot be created.
    dialogs.answerFile(bad);
    BtnExportGPSClick(job, settings);
    QCOMPARE(int(dialogs.shown().size()), 1);
    QCOMPARE(dialogs.shown()[0].text, QStringLiteral("Impossible de créer le fichier ") + bad);
    QVERIFY(dialogs.shown()[0].type == plat::MsgType::Error);
    QVERIFY(!QFile::exists(bad));

    // Cancelled: nothing written, nothing shown.
    dialogs.clear();
    BtnExportGPSClick(job, settings);
    QVERIFY(dialogs.shown().empty());
}

void TestGps::binaryReceiverOnPty()
{
    plat::ScriptedDialogs dialogs;
    GpsReceiver receiver;
    QVERIFY(receiver.start());
    QTemporaryDir dir;
    TDeviceLinks links;
    ShowNoticesInBoxes(links);
    // Ini port 2 is reached with PortGPS 1 here, and ini port 5 with PortGPS 4 in
    // nmeaReceiverOnPty: the ini number is the setting plus one.
    links.IniPath = testsupport::writePortsIni(dir, {{2, receiver.path()}});
    TGpsLink gpsLink(links);
    gpsLink.DecimalSeparator = u'.';
    QCOMPARE(gpsLink.TimerCommGPS.interval(), 2000);
    // 400 ms keeps the silence part of the test short.
    gpsLink.TimerCommGPS.setInterval(400);   // the same watchdog, sooner
    TPanelGPS panel;
    connect(&gpsLink, &TGpsLink::displayChanged, &panel, &TPanelGPS::showDisplay);
    QCOMPARE(panel.LblFixGPS->text(), QStringLiteral("No Fix"));
    Settings s;
    s.LiaisonGPS = true;
    s.PortGPS = 1;
    // Model 0 reads binary frames and model 1 NMEA sentences.
    s.ModeleGPS = 0;
    links.OpenLinks(s);
    QVERIFY(links.VaCommGPS.isOpen());
    QVERIFY(gpsLink.TimerCommGPS.isActive());

    // Noise, then a frame sent in three pieces.
    const QByteArray frame = GpsReceiver::binaryFrame(GpsReceiver::binaryFix(48.1173, -1.5, 545.4, 592.3, 12));
    // Noise that starts like a sync, then the frame in three pieces 50 ms apart. Each piece
    // arrives in its own read, so the synchroniser's state must carry over between reads.
    receiver.play({sim::Step::send(QByteArray("\x02\x99\x00\x42", 4) + frame.left(20)), sim::Step::delay(50),
                   sim::Step::send(frame.mid(20, 40)), sim::Step::delay(50), sim::Step::send(frame.mid(60))});
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(gpsLink.PositionGPS.Latitude - 48.1173) < 1e-6, 10000);
    QVERIFY(qAbs(gpsLink.PositionGPS.Longitude + 1.5) < 1e-6);
    QCOMPARE(gpsLink.PositionGPS.DRMS, 12.0);
    QCOMPARE(panel.LblFixGPS->text(), QStringLiteral("Fix 3D"));
    QCOMPARE(panel.LMDLedStatusGPS->color(), QColor(0, 255, 0));
    QCOMPARE(panel.LblNbSatGPS->text(), QStringLiteral("8"));
    QCOMPARE(panel.LMDLblDRMSGPS->text(), QStringLiteral("12cm"));
    // Each coordinate label's tooltip repeats its text.
    QCOMPARE(panel.LMDLblLatGPS->toolTip(), panel.LMDLblLatGPS->text());

    // Silence: the watchdog clears the values and the texts.
    QTRY_COMPARE_WITH_TIMEOUT(panel.LblFixGPS->text(), QStringLiteral("Pas de Fix"), 10000);
    QCOMPARE(gpsLink.PositionGPS.Latitude, 0.0);
    QCOMPARE(gpsLink.PositionGPS.DRMS, 0.0);
    QCOMPARE(panel.LMDLedStatusGPS->color(), QColor(255, 0, 0));
    QCOMPARE(panel.LblNbSatGPS->text(), QStringLiteral("0"));
    QCOMPARE(panel.LMDLblLatGPS->text(), QStringLiteral("-°"));
    QCOMPARE(panel.LMDLblLongGPS->toolTip(), QStringLiteral("-°"));
    QCOMPARE(panel.LMDLblAltiGPS->text(), QStringLiteral("-"));
    QVERIFY(dialogs.shown().empty());
}

void TestGps::nmeaReceiverOnPty()
{
    plat::ScriptedDialogs dialogs;
    GpsReceiver receiver;
    QVERIFY(receiver.start());
    QTemporaryDir dir;
    TDeviceLinks links;
    ShowNoticesInBoxes(links);
    links.IniPath = testsupport::writePortsIni(dir, {{5, receiver.path()}});
    TGpsLink gpsLink(links);
    Settings s;
    s.LiaisonGPS = true;
    s.PortGPS = 4;
    s.ModeleGPS = 1;
    links.OpenLinks(s);
    QVERIFY(links.VaCommGPS.isOpen());

    // A burst of line noise (an over-long "sentence" among it) must not stop the next sentence.
    const QByteArray noise = "$GP" + QByteArray(600, 'Z') + "\r$GPGGA,12,48A7.0,N,,,,,,,*00\r\n";
    receiver.send(noise + GpsReceiver::nmeaFix(-33.5, 151.25, 12.5, 7));
    // "Fix 3D" comes only from the fix sentences, while the latitude comes from the position
    // sentence. They may land in separate reads, so each is waited for on its own.
    QTRY_VERIFY_WITH_TIMEOUT(gpsLink.display().fix == QStringLiteral("Fix 3D"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(gpsLink.PositionGPS.Latitude + 33.5) < 1e-9, 10000);
    QVERIFY(qAbs(gpsLink.PositionGPS.Longitude - 151.25) < 1e-9);
    QCOMPARE(gpsLink.PositionGPS.Altitude, 12.5);
    // The satellite text keeps the two digits as sent.
    QCOMPARE(gpsLink.display().satellites, QStringLiteral("07"));
    QCOMPARE(gpsLink.display().latitude, QStringLiteral("-33.500000°"));
    QCOMPARE(gpsLink.display().altitude, QStringLiteral("12.5m"));
    // Bytes are not left to pile up in the link.
    QTRY_COMPARE_WITH_TIMEOUT(links.VaCommGPS.bytesWaiting(), qint64(0), 10000);
    // A sentence restarts the watchdog: it is fully armed right after one.
    QVERIFY(gpsLink.TimerCommGPS.remainingTime() > 1000);
    QVERIFY(dialogs.shown().empty());
}

QTEST_MAIN(TestGps)
#include "tst_gps.moc"
#include "platform/Numbers.h"
