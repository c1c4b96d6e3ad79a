// devsim: simulated devices on pseudo-terminals, for trying the program by hand.
//
//   devsim [--penetro N] [--osd N] [--bms N] [--gps N] [--gps-model 0|1] [--ini FILE]
//          [--impulses FILE.bin] [--rate BYTES_PER_S] [--noise BYTES_PER_S] [--bms-period MS]
//          [--databox N --dump FILE.src [--dump-period MS]] [--banner 1]
//
// The GPS receiver sends a fixed position once a second: its own frames (model 0) or NMEA
// sentences (model 1, the default, or the model the settings file names).
// Each option N starts that device for port COMN and prints its "[Ports]" line; --ini writes
// those lines into the given Configuration.ini and switches on the program's link to each
// device on its port (penetrometer, console, GPS, battery unit: COM1 to COM16), and puts all of
// it back as it was when devsim stops (SIGINT, SIGTERM, SIGHUP). After acknowledging each
// acquisition command the penetrometer streams a test of three rods, with a silence of 15 s
// before each new rod (the program asks for the next rod after 2 s), or the impulse file
// given. With --noise the penetrometer's line also carries random bytes at that rate, as a
// line picking up interference does, until SIGUSR1 stops it (the next one starts it again).
// The data box sends the dump file again and again (every 5 s by default), so a capture
// started at any time gets a whole one. Runs until interrupted.
// --banner 1 adds, after the "[Ports]" lines, a line for a person: "Simulated devices on "
// and every device started with its port, printed once all of them answer and the settings
// are written, so it says when the program may start.
#include "IniChanges.h"
#include "devices/ConfigBlock.h"
#include "model/IniFile.h"
#include "tests/support/ImpulseStreamBuilder.h"
#include "tests/support/sim/GpsReceiver.h"
#include "tests/support/sim/PtyDevice.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

int g_sigPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char c = char(signal);
    [[maybe_unused]] auto n = ::write(g_sigPipe[1], &c, 1);
}

// What the operator takes to fit the next rod: the program ends the rod after 2 s of silence
// and asks two questions before it listens again; what comes before the answers is lost.
constexpr int RodPauseMs = 15000;

int usage()
{
    std::fputs("usage: devsim [--penetro N] [--osd N] [--bms N] [--gps N] [--gps-model 0|1] [--ini FILE]\n"
               "              [--impulses FILE.bin] [--rate BYTES_PER_S] [--noise BYTES_PER_S] [--bms-period MS]\n"
               "              [--databox N --dump FILE.src [--dump-period MS]] [--banner 1]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int penPort = 0, osdPort = 0, bmsPort = 0, gpsPort = 0, gpsModel = -1, rate = 5760, bmsPeriod = 1000;
    int noise = 0;
    int boxPort = 0, dumpPeriod = 5000, banner = 0;
    QString ini, impulses, dumpFile;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size()) return usage();
        const QString v = args[++i];
        bool ok = true;
        if (a == "--penetro") penPort = v.toInt(&ok);
        else if (a == "--osd") osdPort = v.toInt(&ok);
        else if (a == "--bms") bmsPort = v.toInt(&ok);
        else if (a == "--gps") gpsPort = v.toInt(&ok);
        else if (a == "--gps-model") gpsModel = v.toInt(&ok);
        else if (a == "--rate") rate = v.toInt(&ok);
        else if (a == "--noise") {
            noise = v.toInt(&ok);
            ok = ok && noise > 0;
        }
        else if (a == "--bms-period") bmsPeriod = v.toInt(&ok);
        else if (a == "--ini") ini = v;
        else if (a == "--impulses") impulses = v;
        else if (a == "--databox") boxPort = v.toInt(&ok);
        else if (a == "--dump") dumpFile = v;
        else if (a == "--dump-period") dumpPeriod = v.toInt(&ok);
        else if (a == "--banner") banner = v.toInt(&ok);
        else return usage();
        if (!ok) return usage();
    }
    if (!penPort && !osdPort && !bmsPort && !gpsPort && !boxPort) return usage();
    if (boxPort && dumpFile.isEmpty()) return usage();
    // The program's links take COM1 to COM16.
    for (int n : {penPort, osdPort, bmsPort, gpsPort})
        if (!ini.isEmpty() && (n < 0 || n > 16)) return usage();
    if (gpsModel < 0) {
        gpsModel = 1;
        if (!ini.isEmpty()) {
            IniFile settings(ini);
            settings.load();
            gpsModel = settings.readInteger(QStringLiteral("Communication"), QStringLiteral("Modele-GPS"), 1) == 0 ? 0 : 1;
        }
    }

    sim::Penetrometer pen;
    sim::AcquisitionUnit osd;
    sim::BatteryUnit bms;
    QList<QPair<int, QString>> ports;
    QMap<int, const char*> deviceNames;   // by port, for the banner
    if (penPort) {
        if (!impulses.isEmpty() && !pen.loadImpulseFile(impulses, rate)) {
            std::fprintf(stderr, "devsim: cannot read %s\n", qPrintable(impulses));
            return 1;
        }
        if (impulses.isEmpty()) {
            // The test fits the device's own constants.
            TConfigAppareil config;
            dev::decodeConfigBlock(pen.configBlock(), config);
            pen.setRods(testsupport::fieldTestRods(config.NbImpuls, config.Facteur), rate, RodPauseMs);
        }
        if (!pen.start()) return 1;
        ports.append({penPort, pen.path()});
        deviceNames.insert(penPort, "penetrometer");
    }
    QTimer noiseTimer;
    if (penPort && noise > 0) {
        QObject::connect(&noiseTimer, &QTimer::timeout, [&pen, noise, seed = 33u]() mutable {
            QByteArray bytes(std::max(1, noise / 10), Qt::Uninitialized);
            for (char& c : bytes) {
                seed = seed * 1103515245u + 12345u;
                c = char(seed >> 16);
            }
            pen.send(bytes);
        });
        noiseTimer.start(100);
    }
    if (osdPort) {
        if (!osd.start()) return 1;
        ports.append({osdPort, osd.path()});
        deviceNames.insert(osdPort, "console");
    }
    QTimer bmsTimer;
    if (bmsPort) {
        if (!bms.start()) return 1;
        ports.append({bmsPort, bms.path()});
        deviceNames.insert(bmsPort, "battery unit");
        // 12.5 V, 2.0 A discharging, 20 Ah left of 27 Ah, 24 °C.
        const QByteArray msg = sim::BatteryUnit::message(
            sim::bytes({0x01, 0x80, 0x40, 0x00, 0x80, 12, 135, 2, 3, 24, 1, 2, 3}));
        QObject::connect(&bmsTimer, &QTimer::timeout, [&bms, msg] { bms.sendMessage(msg); });
        bmsTimer.start(bmsPeriod);
    }

    sim::DataBox box;
    QTimer boxTimer;
    if (boxPort) {
        QFile f(dumpFile);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "devsim: cannot read %s\n", qPrintable(dumpFile));
            return 1;
        }
        const QByteArray dump = f.readAll();
        if (!box.start()) return 1;
        ports.append({boxPort, box.path()});
        deviceNames.insert(boxPort, "data box");
        QObject::connect(&boxTimer, &QTimer::timeout, [&box, dump, seed = 1u]() mutable { box.dump(dump, seed++); });
        boxTimer.start(std::max(100, dumpPeriod));
    }

    sim::GpsReceiver gps;
    QTimer gpsTimer;
    if (gpsPort) {
        if (!gps.start()) return 1;
        ports.append({gpsPort, gps.path()});
        deviceNames.insert(gpsPort, "GPS");
        const QByteArray fix = gpsModel == 0
                                   ? sim::GpsReceiver::binaryFrame(sim::GpsReceiver::binaryFix(48.1173, -1.5, 545.4, 592.3, 12))
                                   : sim::GpsReceiver::nmeaFix(48.1173, -1.5, 545.4);
        QObject::connect(&gpsTimer, &QTimer::timeout, [&gps, fix] { gps.send(fix); });
        gpsTimer.start(1000);
    }

    // Signals are caught before the settings change, so that they are always put back.
    if (::pipe(g_sigPipe) != 0) return 1;
    QSocketNotifier sig(g_sigPipe[0], QSocketNotifier::Read);
    QObject::connect(&sig, &QSocketNotifier::activated, &app, [&noiseTimer, noise] {
        char c = 0;
        if (::read(g_sigPipe[0], &c, 1) == 1 && c == SIGUSR1) {
            if (noiseTimer.isActive())
                noiseTimer.stop();
            else if (noise > 0)
                noiseTimer.start(100);
            return;
        }
        QCoreApplication::quit();
    });
    std::signal(SIGUSR1, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);

    devsim::IniChanges changes(ini);
    if (!ini.isEmpty()) {
        switch (changes.restoreLeftover()) {
        case devsim::IniChanges::Leftover::None: break;
        case devsim::IniChanges::Leftover::PutBack:
            std::fprintf(stderr, "devsim: put back the settings an earlier run left in %s\n", qPrintable(ini));
            break;
        case devsim::IniChanges::Leftover::Running:
            std::fprintf(stderr, "devsim: another devsim has changed %s; stop it first\n", qPrintable(ini));
            return 1;
        }
        QList<devsim::IniValue> values;
        for (const auto& p : ports) values.append({"Ports", QStringLiteral("COM%1").arg(p.first), p.second});
        const QString comm = QStringLiteral("Communication");
        const std::pair<int, const char*> links[] = {{penPort, "Params"}, {osdPort, "OSD"}, {gpsPort, "GPS"}, {bmsPort, "BMS"}};
        for (const auto& [port, name] : links) {
            if (!port) continue;
            values.append({comm, QStringLiteral("Liaison-%1").arg(QLatin1String(name)), QStringLiteral("1")});
            values.append({comm, QStringLiteral("Port-%1").arg(QLatin1String(name)), QString::number(port - 1)});
        }
        if (!changes.apply(values)) {
            std::fprintf(stderr, "devsim: cannot write %s\n", qPrintable(ini));
            return 1;
        }
    }
    std::puts("[Ports]");
    for (const auto& p : ports) std::printf("COM%d=%s\n", p.first, qPrintable(p.second));
    if (banner) {
        QStringList devices;
        for (auto it = deviceNames.cbegin(); it != deviceNames.cend(); ++it)
            devices << QStringLiteral("COM%1 (%2)").arg(it.key()).arg(QLatin1String(it.value()));
        std::printf("Simulated devices on %s\n", qPrintable(devices.join(QStringLiteral(", "))));
        if (!ini.isEmpty())
            std::printf("in %s; start the program now. Ctrl+C stops them and puts the previous ports back.\n",
                        qPrintable(ini));
    }
    std::fflush(stdout);

    const int code = app.exec();
    if (!ini.isEmpty() && !changes.restore()) {
        std::fprintf(stderr, "devsim: cannot put back %s; the earlier values stay in %s\n", qPrintable(ini),
                     qPrintable(changes.backupPath()));
        return 1;
    }
    return code;
}
