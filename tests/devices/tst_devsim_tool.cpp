// The simulated devices for trying the program by hand: the test the penetrometer drives, its
// rods apart in time, and the settings devsim points at itself and puts back.
#include "devices/ImpulseDecoder.h"
#include "model/IniFile.h"
#include "platform/SerialLink.h"
#include "support/ImpulseStreamBuilder.h"
#include "support/TestSupport.h"
#include "support/sim/PtyDevice.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

struct Blows : ImpulseDecoder::Events {
    QList<DecodedBlow> blows;
    int overruns = 0;
    void blowRecorded(const DecodedBlow& b) override { blows << b; }
    void endOfRod() override { ++overruns; }
};

const QByteArray SettingsFile = "[Repertoires]\r\nRapports=/home/u/Rapports/\r\n"
                            "[Communication]\r\nPort-Params=5\r\nLiaison-Params=0\r\nModele-GPS=1\r\n"
                            "[Ports]\r\nCOM1=/dev/ttyUSB0\r\n"
                            "[Impression]\r\nMarge=12\r\n";

// The first lines devsim prints: "[Ports]", then a line per device.
QStringList printedLines(QProcess& p, int count)
{
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (out.count('\n') < count && clock.elapsed() < 20000) {
        p.waitForReadyRead(500);
        out += p.readAllStandardOutput();
    }
    return QString::fromLocal8Bit(out).split(u'\n', Qt::SkipEmptyParts);
}

// devsim with the four devices on COM1..COM4 and the settings file; the "[Ports]" lines it prints.
bool startDevsim(QProcess& p, const QString& ini, QStringList& ports)
{
    p.start(testsupport::toolPath("devsim"),
            {"--penetro", "1", "--osd", "2", "--gps", "3", "--bms", "4", "--ini", ini});
    if (!p.waitForStarted(10000)) return false;
    ports = printedLines(p, 5);
    return ports.size() == 5 && ports[0] == "[Ports]";
}

} // namespace

class TstDevsimTool : public QObject {
    Q_OBJECT
private slots:
    // The built-in test decodes as the program decodes it: three rods of about a metre, blows
    // through the layers, no rod ended by an overrun.
    void fieldTestDecodes()
    {
        const QList<QByteArray> rods = testsupport::fieldTestRods(42350, 3251);
        QCOMPARE(rods.size(), 3);
        BlowHistory history;
        Blows events;
        ImpulseDecoder dec(history, &events);
        dec.setConstants({42350, 3251, 20});
        dec.startRun();
        QList<double> rodDepths;
        for (const QByteArray& rod : rods) {
            dec.resetForRod();
            for (char c : rod) dec.process(std::uint8_t(c));
            rodDepths << dec.depthMm();
            dec.nextRod();
        }
        QCOMPARE(events.overruns, 0);
        QVERIFY2(events.blows.size() > 100 && events.blows.size() < 150, qPrintable(QString::number(events.blows.size())));
        QVERIFY(rodDepths[0] >= 1000 && rodDepths[0] < 1060);
        QVERIFY(rodDepths[1] >= 2000 && rodDepths[1] < 2060);
        QVERIFY(rodDepths[2] >= 2200 && rodDepths[2] < 2215);
        for (const DecodedBlow& b : events.blows) QVERIFY(b.p > 7 && b.p < 57);
        QCOMPARE(events.blows.first().rod, 1);
        QCOMPARE(events.blows.last().rod, 3);
        // The loose lift between 1.0 and 1.25 m shows.
        double loose = 0, dense = 0;
        for (const DecodedBlow& b : events.blows) {
            if (b.depthMm > 1050 && b.depthMm < 1230) loose = std::max(loose, b.p);
            if (b.depthMm > 1950) dense = std::max(dense, b.p);
        }
        QVERIFY(loose > 33 && dense < 13);
    }

    // The rods of a test come apart in time, and each acquisition command starts the test again.
    void rodsApartInTime()
    {
        const QByteArray r1(3000, char(0x8A)), r2(2000, char(0x8B));
        sim::Penetrometer pen;
        pen.setRods({r1, r2}, 200000, 3000);
        QVERIFY(pen.start());
        plat::SerialLink link;
        link.setDevicePath(pen.path());
        QVERIFY(link.open());
        for (int run = 0; run < 2; ++run) {
            QVERIFY(link.writeByte(0xD8));
            QVERIFY(link.waitAck(5000));
            QByteArray got;
            QVERIFY(link.collect(int(r1.size()), 10000, got));
            QCOMPARE(got, r1);
            // The device cannot send early: nothing for a while after the first rod.
            std::uint8_t b = 0;
            QVERIFY(!link.waitByte(b, 300));
            got.clear();
            QVERIFY(link.collect(int(r2.size()), 10000, got));
            QCOMPARE(got, r2);
        }
    }

    // devsim switches the program's links on to its devices and puts the settings back when
    // it stops, whatever stops it.
    void settingsPutBack_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void settingsPutBack()
    {
        QFETCH(int, signal);
        if (!QFileInfo::exists(testsupport::toolPath("devsim"))) QSKIP("devsim is not built");
        QTemporaryDir dir;
        const QString ini = dir.filePath("Strativore/Configuration.ini");
        QVERIFY(QDir().mkpath(dir.filePath("Strativore")));
        testsupport::writeBytes(ini, SettingsFile);
        QProcess devsim;
        QStringList ports;
        QVERIFY(startDevsim(devsim, ini, ports));

        IniFile s(ini);
        s.load();
        for (const QString& line : ports.mid(1)) {
            const QString com = line.section(u'=', 0, 0);
            QCOMPARE(com + u'=' + s.readString("Ports", com, {}), line);
        }
        const char* links[] = {"Params", "OSD", "GPS", "BMS"};
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(s.readString("Communication", QString("Liaison-%1").arg(links[n]), {}), QString("1"));
            QCOMPARE(s.readString("Communication", QString("Port-%1").arg(links[n]), {}), QString::number(n));
        }
        QCOMPARE(s.readString("Impression", "Marge", {}), QString("12"));

        // The penetrometer streams the built-in test after the acquisition command.
        plat::SerialLink link;
        QVERIFY(ports[1].startsWith("COM1="));
        link.setDevicePath(ports[1].mid(5));
        QVERIFY(link.open());
        QVERIFY(link.writeByte(0xD8));
        QVERIFY(link.waitAck(5000));
        QByteArray got;
        QVERIFY(link.collect(200, 10000, got));
        QCOMPARE(got, testsupport::fieldTestRods(42350, 3251)[0].left(200));
        link.close();

        ::kill(pid_t(devsim.processId()), signal);
        QVERIFY(devsim.waitForFinished(10000));
        QCOMPARE(devsim.exitCode(), 0);
        QCOMPARE(testsupport::readBytes(ini), SettingsFile);
        QVERIFY(!QFileInfo::exists(ini + ".devsim"));
    }

    // With --noise the measures link carries random bytes at about that rate, with no command.
    void noiseOnTheMeasuresLink()
    {
        if (!QFileInfo::exists(testsupport::toolPath("devsim"))) QSKIP("devsim is not built");
        QProcess devsim;
        devsim.start(testsupport::toolPath("devsim"), {"--penetro", "1", "--noise", "20000"});
        QVERIFY(devsim.waitForStarted(10000));
        const QStringList lines = printedLines(devsim, 2);
        QCOMPARE(lines.value(0), QStringLiteral("[Ports]"));
        QVERIFY(lines.value(1).startsWith("COM1="));
        plat::SerialLink link;
        link.setDevicePath(lines[1].mid(5));
        QVERIFY(link.open());
        QByteArray got;
        QVERIFY(link.collect(20000, 10000, got));
        QVERIFY(got.count(got.at(0)) < 1000);   // not one byte repeated
        devsim.terminate();
        QVERIFY(devsim.waitForFinished(10000));
    }

    // A second run while one goes changes nothing: the first one's settings stay to be put back.
    void secondRunRefused()
    {
        if (!QFileInfo::exists(testsupport::toolPath("devsim"))) QSKIP("devsim is not built");
        QTemporaryDir dir;
        const QString ini = dir.filePath("Configuration.ini");
        testsupport::writeBytes(ini, SettingsFile);
        QProcess first;
        QStringList ports;
        QVERIFY(startDevsim(first, ini, ports));
        const QByteArray during = testsupport::readBytes(ini);

        QProcess second;
        second.start(testsupport::toolPath("devsim"), {"--penetro", "1", "--ini", ini});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(second.readAllStandardError().contains("another devsim has changed"));
        QCOMPARE(testsupport::readBytes(ini), during);

        first.terminate();
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(testsupport::readBytes(ini), SettingsFile);
    }

    // With the data box, the line for a person names all five devices, and comes last, once the
    // settings point at every one of them.
    void bannerNamesEveryDeviceOnceReady()
    {
        if (!QFileInfo::exists(testsupport::toolPath("devsim"))) QSKIP("devsim is not built");
        QTemporaryDir dir;
        const QString ini = dir.filePath("Configuration.ini");
        testsupport::writeBytes(ini, SettingsFile);
        testsupport::writeBytes(dir.filePath("releve.src"), "dump\r\n");
        QProcess devsim;
        devsim.start(testsupport::toolPath("devsim"),
                     {"--penetro", "1", "--osd", "2", "--gps", "3", "--bms", "4", "--databox", "5", "--dump",
                      dir.filePath("releve.src"), "--ini", ini, "--banner", "1"});
        QVERIFY(devsim.waitForStarted(10000));
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains("ports back.\n") && clock.elapsed() < 20000) {
            devsim.waitForReadyRead(500);
            out += devsim.readAllStandardOutput();
        }
        const QStringList lines = QString::fromLocal8Bit(out).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[0], QString("[Ports]"));
        QStringList coms;
        for (const QString& line : lines.mid(1, 5)) coms << line.section(u'=', 0, 0);
        coms.sort();
        QCOMPARE(coms, QStringList({"COM1", "COM2", "COM3", "COM4", "COM5"}));
        QCOMPARE(lines[6], QString("Simulated devices on COM1 (penetrometer), COM2 (console), COM3 (GPS), "
                                   "COM4 (battery unit), COM5 (data box)"));
        QCOMPARE(lines[7], "in " + ini + "; start the program now. Ctrl+C stops them and puts the previous ports back.");
        IniFile s(ini);
        s.load();
        for (const QString& line : lines.mid(1, 5))
            QCOMPARE(line.section(u'=', 0, 0) + u'=' + s.readString("Ports", line.section(u'=', 0, 0), {}), line);
        devsim.terminate();
        QVERIFY(devsim.waitForFinished(10000));
        QCOMPARE(testsupport::readBytes(ini), SettingsFile);
    }

    // A run killed outright leaves its settings; the next one puts them back first. Sections
    // made for the links go again.
    void killedRunPutRightByTheNext()
    {
        if (!QFileInfo::exists(testsupport::toolPath("devsim"))) QSKIP("devsim is not built");
        QTemporaryDir dir;
        const QString ini = dir.filePath("Configuration.ini");
        const QByteArray settings = "[Impression]\r\nMarge=12\r\n";
        testsupport::writeBytes(ini, settings);
        QProcess first;
        QStringList ports;
        QVERIFY(startDevsim(first, ini, ports));
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        QVERIFY(testsupport::readBytes(ini) != settings);

        QProcess second;
        QVERIFY(startDevsim(second, ini, ports));
        second.terminate();
        QVERIFY(second.waitForFinished(10000));
        QVERIFY(second.readAllStandardError().contains("put back the settings an earlier run left"));
        QCOMPARE(testsupport::readBytes(ini), settings);
    }
};

QTEST_MAIN(TstDevsimTool)
#include "tst_devsim_tool.moc"
