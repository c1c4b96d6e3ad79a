// The main window's links: opening from the settings, waits, firmware queries, line errors.
#include "devices/DeviceLinks.h"
#include "devices/DeviceProtocol.h"
#include "devices/ui/DeviceNotices.h"
#include "model/Settings.h"
#include "platform/ui/Dialogs.h"
#include "support/ScriptedDialogs.h"
#include "support/sim/PtyDevice.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using sim::Step;

namespace {
// A settings file whose [Ports] section maps COMn to the given device paths.
QString writePorts(const QTemporaryDir& dir, const QList<QPair<int, QString>>& ports)
{
    const QString path = dir.filePath("Configuration.ini");
    QFile f(path);
    // If the file cannot be written, the path comes back empty.
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write("[Communication]\r\nPort-Params=0\r\n[ports]\r\n");
    // Writes one "COMn = path" line per port, ending with CRLF.
    for (const auto& p : ports) f.write(QStringLiteral("COM%1 = %2\r\n").arg(p.first).arg(p.second).toLocal8Bit());
    return path;
}
}

class TestSerialLinks : public QObject {
    Q_OBJECT
private slots:
    void portMapping()
    {
        QTemporaryDir dir;
        const QString ini = writePorts(dir, {{3, "/tmp/ttyQ0"}});
        // An unmapped COM4 falls back to /dev/ttyS3, one below the port number. A missing file
        // gives /dev/ttyS0 for COM1.
        QCOMPARE(ComDevicePath(3, ini), QString("/tmp/ttyQ0"));
        QCOMPARE(ComDevicePath(4, ini), QString("/dev/ttyS3"));
        QCOMPARE(ComDevicePath(1, dir.filePath("missing.ini")), QString("/dev/ttyS0"));
    }

    void allLinksDisabled()
    {
        plat::ScriptedDialogs dialogs;
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        Settings s;
        QSignalSpy panels(&links, &TDeviceLinks::panelChanged);
        // Default settings enable no link, so nothing opens, no box is raised, no panel changes,
        // the calibration button stays disabled and the console poll stays idle.
        links.OpenLinks(s);
        QVERIFY(!links.VaCommParams.isOpen());
        QVERIFY(!links.VaCommOSD.isOpen());
        QVERIFY(!links.VaCommGPS.isOpen());
        QVERIFY(!links.VaCommBMS.isOpen());
        QVERIFY(!links.BtnGereEtalonEnabled);
        QVERIFY(!links.TimerCommOSD.isActive());
        QVERIFY(dialogs.shown().empty());
        QCOMPARE(panels.count(), 0);
    }

    // Port 3 is busy: its box names COM3 and the other links still open.
    void busyPortReported()
    {
        sim::Penetrometer pen;
        sim::AcquisitionUnit osd;
        sim::BatteryUnit bms;
        QVERIFY(pen.start() && osd.start() && bms.start());
        // Holds the console's device open first, so the links cannot open COM3.
        plat::SerialLink holder;
        holder.setDevicePath(osd.path());
        QVERIFY(holder.open());

        QTemporaryDir dir;
        plat::ScriptedDialogs dialogs;
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        links.IniPath = writePorts(dir, {{1, pen.path()}, {3, osd.path()}, {5, bms.path()}});
        Settings s;
        s.LiaisonParams = s.LiaisonOSD = s.LiaisonBMS = true;
        // Settings ports are zero-based: 0, 2 and 4 map to COM1, COM3 and COM5 in the file above.
        s.PortParams = 0;
        s.PortOSD = 2;
        s.PortBMS = 4;
        QSignalSpy enabled(&links, &TDeviceLinks::btnGereEtalonEnabledChanged);
        links.OpenLinks(s);

        // Only the failed port raises a box; the measures and battery links still open.
        QCOMPARE(dialogs.shown().size(), size_t(1));
        QCOMPARE(dialogs.shown()[0].text, QString("Le port COM3 est déjà occupé\nou n'existe pas sur ce système."));
        QCOMPARE(dialogs.shown()[0].type, plat::MsgType::Warning);
        QVERIFY(links.VaCommParams.isOpen());
        QVERIFY(!links.VaCommOSD.isOpen());
        QVERIFY(links.VaCommBMS.isOpen());
        QVERIFY(!links.TimerCommOSD.isActive());
        // The calibration button is enabled once, with the measures link open.
        QCOMPARE(enabled.count(), 1);
        QVERIFY(links.BtnGereEtalonEnabled);
        // The measures link sent the return-to-rest command at open.
        QCOMPARE(pen.received(), sim::bytes({0xDA}));
        links.CloseLinks();
    }

    void consoleOpensPoll()
    {
        sim::AcquisitionUnit osd;
        QVERIFY(osd.start());
        QTemporaryDir dir;
        plat::ScriptedDialogs dialogs;
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        links.IniPath = writePorts(dir, {{2, osd.path()}});
        Settings s;
        s.LiaisonOSD = true;
        // PortOSD 1 is COM2. Once the console link is open, it is polled every 2000 ms at 9600
        // baud.
        s.PortOSD = 1;
        links.OpenLinks(s);
        QVERIFY(links.VaCommOSD.isOpen());
        QVERIFY(links.TimerCommOSD.isActive());
        QCOMPARE(links.TimerCommOSD.interval(), 2000);
        QCOMPARE(links.VaCommOSD.baudRate(), 9600);
    }

    void gpsModel_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("baud");
        QTest::addColumn<bool>("captured");
        // Model 0 runs at 115200 baud with no sentence capture. Model 1, NMEA, runs at 9600 baud
        // and its sentences are captured.
        QTest::newRow("receiver frames") << 0 << 115200 << false;
        QTest::newRow("nmea") << 1 << 9600 << true;
    }
    void gpsModel()
    {
        QFETCH(int, model);
        QFETCH(int, baud);
        QFETCH(bool, captured);
        sim::PtyDevice gps;
        QVERIFY(gps.start());
        QTemporaryDir dir;
        plat::ScriptedDialogs dialogs;
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        links.IniPath = writePorts(dir, {{4, gps.path()}});
        Settings s;
        s.LiaisonGPS = true;
        s.PortGPS = 3;
        s.ModeleGPS = std::uint8_t(model);
        QSignalSpy reset(&links, &TDeviceLinks::gpsReset);
        QSignalSpy opened(&links, &TDeviceLinks::gpsOpened);
        links.OpenLinks(s);
        QVERIFY(links.VaCommGPS.isOpen());
        QCOMPARE(links.VaCommGPS.baudRate(), baud);
        // Each model opens with RTS raised and emits gpsReset and gpsOpened exactly once.
        QVERIFY(links.VaCommGPS.rts());
        QCOMPARE(reset.count(), 1);
        QCOMPARE(opened.count(), 1);
        QSignalSpy sentences(&links.VaCaptureGPS, &plat::FrameCapture::message);
        gps.send("$GPGGA,1\r");
        // Every byte taken from the link has passed the capture when it is attached.
        QByteArray got;
        // All 9 bytes of "$GPGGA,1\r" must reach the reader; they are gathered over several reads
        // because they may arrive in parts.
        QTRY_COMPARE_WITH_TIMEOUT((got += links.VaCommGPS.readAll()).size(), 9, 10000);
        QCOMPARE(sentences.count(), captured ? 1 : 0);
    }

    void waitsOnMeasuresLinkOnly()
    {
        sim::Penetrometer pen;
        sim::AcquisitionUnit osd;
        QVERIFY(pen.start() && osd.start());
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        links.VaCommParams.setDevicePath(pen.path());
        links.VaCommOSD.setDevicePath(osd.path());
        QVERIFY(links.VaCommParams.open() && links.VaCommOSD.open());
        // Two bytes are left waiting on the console link. WaitAck must not take them, so it times
        // out after 100 ms.
        osd.send(sim::bytes({0x2A, 0x55}));
        QTRY_COMPARE_WITH_TIMEOUT(links.VaCommOSD.bytesWaiting(), 2, 10000);
        QVERIFY(!links.WaitAck(100));
        std::uint8_t b = 0;
        pen.send(sim::bytes({0x00}));
        // WaitByte reads the measures link's byte, and the console's two bytes stay unread.
        QVERIFY(links.WaitByte(b, 5000));
        QCOMPARE(b, std::uint8_t(0));
        QCOMPARE(links.VaCommOSD.bytesWaiting(), 2);
    }

    void firmware_data()
    {
        QTest::addColumn<bool>("console");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QString>("panel");
        const QString tarsk = "FW Tarsk : ?.??.??", quilo = "FW Quilo : ?.??.??";
        // The answer to query byte 0xC0 is "*" then "nn.nn.nn" then a NUL. The panel shows the
        // first number plainly and the others with two digits, so 1.02.03 for {1, 2, 3}.
        QTest::newRow("measures line") << false << QByteArray("*01.02.03xyz\0", 13) << QList<int>{1, 2, 3}
                                       << QString("FW Tarsk : 1.02.03");
        // A junk byte before the "*" is skipped.
        QTest::newRow("junk then ack") << false << QByteArray("\x11*10.20.30\0", 11) << QList<int>{10, 20, 30}
                                       << QString("FW Tarsk : 10.20.30");
        QTest::newRow("no ack") << false << QByteArray("01.02.03") << QList<int>{0, 0, 0} << tarsk;
        // Without the ending NUL, the preset 7s stay, and the panel shows them as 7.07.07.
        QTest::newRow("no end of line") << false << QByteArray("*01.02") << QList<int>{7, 7, 7}
                                        << QString("FW Tarsk : 7.07.07");
        // Letters or a short version on the console give zeros and the placeholder. Text after the
        // third number, as in "02.10.04 V", is ignored.
        QTest::newRow("console letters") << true << QByteArray("*ab.cd.ef\0", 10) << QList<int>{0, 0, 0} << quilo;
        QTest::newRow("console short") << true << QByteArray("*01.02\0", 7) << QList<int>{0, 0, 0} << quilo;
        QTest::newRow("console line") << true << QByteArray("*02.10.04 V\0", 12) << QList<int>{2, 10, 4}
                                       << QString("FW Quilo : 2.10.04");
    }
    void firmware()
    {
        QFETCH(bool, console);
        QFETCH(QByteArray, answer);
        QFETCH(QList<int>, numbers);
        QFETCH(QString, panel);
        sim::PtyDevice dev;
        QVERIFY(dev.start());
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        plat::SerialLink& link = console ? links.VaCommOSD : links.VaCommParams;
        link.setDevicePath(dev.path());
        QVERIFY(link.open());
        dev.on(0xC0, {Step::send(answer)});
        auto& fw = console ? links.FirmwareOsd : links.FirmwareMesures;
        // The numbers are preset to 7 so that one left unchanged can be told from one set to 0.
        fw = {7, 7, 7};
        links.ReadFirmwares();
        QCOMPARE((QList<int>{fw[0], fw[1], fw[2]}), numbers);
        // Panel 4 shows the console firmware and panel 5 the measures firmware. Exactly one query
        // byte is sent.
        QCOMPARE(links.Panels[console ? 4 : 5], panel);
        QCOMPARE(dev.received(), sim::bytes({0xC0}));
    }

    void lineErrors_data()
    {
        QTest::addColumn<unsigned>("bits");
        QTest::addColumn<QStringList>("lines");
        // Each known bit gives one text in a fixed order. 31 sets all five known bits, and 64 sets
        // none of them, so it is reported by its number.
        QTest::newRow("9") << 9u << QStringList{"Communication frame error", "Communication input buffer overflow"};
        QTest::newRow("64") << 64u << QStringList{"Communication error #64"};
        QTest::newRow("31") << 31u
                            << QStringList{"Communication break condition detected", "Communication frame error",
                                           "Communication parity error",
                                           "Communication component buffer overrun error",
                                           "Communication input buffer overflow"};
    }
    void lineErrors()
    {
        QFETCH(unsigned, bits);
        QFETCH(QStringList, lines);
        QCOMPARE(dev::lineErrorTexts(bits), lines);
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        QSignalSpy log(&links, &TDeviceLinks::measuresLog);
        // The whole list of texts arrives in one measuresLog emission.
        links.VaCommParamsError(bits);
        QCOMPARE(log.count(), 1);
        QCOMPARE(log.at(0).at(0).toStringList(), lines);
    }

    // Grown kernel counters of the measures link reach the log.
    void lineErrorsFromLink()
    {
        sim::Penetrometer pen;
        QVERIFY(pen.start());
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        links.VaCommParams.setDevicePath(pen.path());
        QVERIFY(links.VaCommParams.open());
        plat::LineCounters c;
        // Feeds the link its line counters from c instead of the kernel, so the test can make the
        // break counter grow from 0 to 1.
        links.VaCommParams.setCounterSource([&](plat::LineCounters& out) { out = c; return true; });
        QSignalSpy log(&links, &TDeviceLinks::measuresLog);
        c.brk = 1;
        // A byte from the device makes traffic on the link, after which the grown break count
        // shows up as one log entry.
        pen.send("x");
        QTRY_COMPARE(log.count(), 1);
        QCOMPARE(log.at(0).at(0).toStringList(), QStringList{"Communication break condition detected"});
    }
};

QTEST_GUILESS_MAIN(TestSerialLinks)
#include "tst_serial_links.moc"
