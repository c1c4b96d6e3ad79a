// Battery poll of the acquisition unit and messages of the battery-management unit.
#include "devices/DeviceLinks.h"
#include "devices/DeviceProtocol.h"
#include "support/sim/PtyDevice.h"

#include "platform/Numbers.h"
#include "support/TestSupport.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using sim::Step;

namespace {
// A message with the given current bytes, voltage, charge bytes and pack size; check computed.
QByteArray bms(int b2, int b3, int volts, int b6, int b7, int b8 = 3, int temp = 25, int b1 = 0x80)
{
    // The thirteen bytes given become a fourteen-byte message: the rows below flip index 13 as its
    // check, and cut it to 13 or grow it to 15 bytes to get lengths it refuses.
    return sim::BatteryUnit::message(sim::bytes({0x01, b1, b2, b3, 0x00, volts, b6, b7, b8, temp, 0x01, 0x02, 0x03}));
}
}

// Checks the battery decoding functions on built messages, then the console and battery-management
// links against simulated units, through the panels, the gauge and the lost-link signal.
class TestBattery : public QObject {
    Q_OBJECT
private slots:
    void bmsDecoder_data()
    {
        // Refused rows leave current, position and panel text unchecked, so their values there are
        // only fillers.
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("current");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("panel2");
        // Charge 135 x 0.03555 + 2 x 9.1 - 3.0 = 20.0 Ah on a 27 Ah pack.
        QTest::newRow("discharging") << bms(0x40, 0x00, 12, 135, 2) << true << 2.0 << 74 << "74% (~10h00)";
        // Same 20.0 Ah as above, charging at 2 A: the 7 Ah missing from 27 Ah take 3.5 hours,
        // shown as 03h30.
        QTest::newRow("charging") << bms(0xC0, 0xFF, 12, 135, 2) << true << -2.0 << 74 << "74% (fin charge 03h30)";
        QTest::newRow("no current") << bms(0x20, 0x00, 12, 135, 2) << true << 0.0 << 74 << "74%";
        // This row and the next expect refusal for a current or a voltage the decoder does not
        // accept, with the charge bytes left as in the accepted rows.
        QTest::newRow("-6 A") << bms(0x40, 0xFF, 12, 135, 2) << false << 0.0 << 0 << "";
        QTest::newRow("18 V") << bms(0x40, 0x00, 18, 135, 2) << false << 0.0 << 0 << "";
        QTest::newRow("byte 1 below 0x80") << bms(0x40, 0x00, 12, 135, 2, 3, 25, 0x7F) << false << 0.0 << 0 << "";
        QByteArray bad = bms(0x40, 0x00, 12, 135, 2);
        // Flipping the lowest bit of the check byte alone must be enough for refusal.
        bad[13] = char(bad[13] ^ 0x01);
        QTest::newRow("bad check") << bad << false << 0.0 << 0 << "";
        QTest::newRow("13 bytes") << bms(0x40, 0x00, 12, 135, 2).left(13) << false << 0.0 << 0 << "";
        QTest::newRow("15 bytes") << bms(0x40, 0x00, 12, 135, 2) + 'x' << false << 0.0 << 0 << "";
        // Below the reserve the charge is negative: the gauge stays at 0.
        QTest::newRow("negative charge") << bms(0x40, 0x00, 12, 0, 0) << true << 2.0 << 0 << "0%";
        // A pack size of 2 with a charge above it is capped at 100.
        QTest::newRow("above the pack") << bms(0x40, 0x00, 12, 0, 5, 2) << true << 2.0 << 100 << "100% (~22h00)";
        // 0x20 means absent: no high charge part, small pack size is then not taken.
        QTest::newRow("charge high absent") << bms(0x40, 0x00, 12, 200, 0x20) << true << 2.0 << 15
                                            << "15% (~02h03)";
    }
    void bmsDecoder()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, accepted);
        QFETCH(double, current);
        QFETCH(int, position);
        QFETCH(QString, panel2);
        const dev::BmsReading r = dev::decodeBmsMessage(message, u'.');
        QCOMPARE(r.accepted, accepted);
        // Only an accepted reading has fields worth comparing.
        if (!accepted) return;
        QCOMPARE(r.current, current);
        QCOMPARE(r.position, position);
        QCOMPARE(r.panel2, panel2);
    }

    // The battery texts, the acquisition log and the charts take the user's separator from one
    // place: the user's regional settings.
    void oneDecimalSeparator()
    {
        {
            // The inner block ends the French scope before the British one starts; a TDeviceLinks
            // built while it holds takes its comma.
            const testsupport::UserLocaleScope user(QLocale(QLocale::French, QLocale::France));
            QCOMPARE(plat::DecimalSeparator(), QChar(u','));
            TDeviceLinks links;
            QCOMPARE(links.DecimalSeparator, QChar(u','));
        }
        const testsupport::UserLocaleScope user(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QCOMPARE(plat::DecimalSeparator(), QChar(u'.'));
        QCOMPARE(plat::ThousandSeparator(), QChar(u','));
    }

    void bmsPanel0()
    {
        // A temperature of 7 must show as two digits, and both separators must reach voltage and
        // current.
        const QByteArray m = bms(0xC0, 0xFF, 12, 135, 2, 3, 7);
        QCOMPARE(dev::decodeBmsMessage(m, u'.').panel0, QString("Batterie interne : 12.00V / -2.00A / 07°C"));
        QCOMPARE(dev::decodeBmsMessage(m, u',').panel0, QString("Batterie interne : 12,00V / -2,00A / 07°C"));
    }

    void hoursMinutes_data()
    {
        QTest::addColumn<double>("hours");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.75") << 1.75 << "01h45";
        // 1.9999 hours is 1 h 59.994 min: the minutes round to 60 and carry into the hour.
        QTest::newRow("carry") << 1.9999 << "02h00";
        // 30.5 minutes gives 30: the half goes to the even minute, as the row's name says.
        QTest::newRow("half minute even") << (30.5 / 60.0) << "00h30";
        QTest::newRow("ten hours") << 10.0 << "10h00";
    }
    void hoursMinutes()
    {
        QFETCH(double, hours);
        QFETCH(QString, text);
        QCOMPARE(dev::hoursMinutes(hours), text);
    }

    void batteryWords()
    {
        // The words come big-endian in thousandths: 0x3039 is 12345, shown as 12.345V, and 0x0FA0
        // is 4000 for the penetrometer.
        const auto r = dev::decodeBatteryWords(sim::bytes({0x30, 0x39, 0x01, 0xF4, 0x0F, 0xA0, 0x00, 0x64}));
        QCOMPARE(dev::batteryText(r.internalV, r.internalA, u'.'), QString("12.345V - 0.500A"));
        QCOMPARE(dev::batteryText(r.penetroV, r.penetroA, u','), QString("4,000V - 0,100A"));
        // 0x0F9F is 3999: below 4000 the penetrometer's voltage and current both show as zero, as
        // the poll row "penetrometer off" also expects.
        const auto low = dev::decodeBatteryWords(sim::bytes({0x30, 0x39, 0x01, 0xF4, 0x0F, 0x9F, 0x00, 0x64}));
        QCOMPARE(dev::batteryText(low.penetroV, low.penetroA, u'.'), QString("0.000V - 0.000A"));
    }

    // The console unplugged: the poll stops, the status bar says so, the main window is told.
    void lostConsoleStopsThePoll()
    {
        sim::AcquisitionUnit osd;
        QVERIFY(osd.start());
        TDeviceLinks links;
        links.DecimalSeparator = u'.';
        links.VaCommOSD.setDevicePath(osd.path());
        // Port number 2 is what the lost-link message and the panel name as COM2.
        links.VaCommOSD.setPortNumber(2);
        QVERIFY(links.VaCommOSD.open());
        links.TimerCommOSD.start();
        QSignalSpy lost(&links, &TDeviceLinks::linkLost);
        // A first reading on show proves the poll runs before the unit is taken away.
        QTRY_COMPARE_WITH_TIMEOUT(links.Panels[0], QStringLiteral("Batterie interne : 12.345V - 0.500A"), 10000);
        osd.stop();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QCOMPARE(lost.at(0).at(0).toString(), QStringLiteral("La liaison avec la console Quilo (COM2) a été perdue."));
        // The timer itself must be stopped, not merely its answers ignored.
        QVERIFY(!links.TimerCommOSD.isActive());
        QCOMPARE(links.Panels[4], QStringLiteral("Liaison COM2 perdue"));
        QCOMPARE(links.Panels[3], QStringLiteral("Batterie pénétromètre : ??.???V - ?.???A"));
        // No reading stays on show as if it were current.
        QCOMPARE(links.Panels[0], QStringLiteral("Batterie interne : ??.???V - ?.???A"));
    }

    // The battery-management unit unplugged: its last reading leaves the status bar.
    void lostBmsClearsItsReading()
    {
        sim::BatteryUnit unit;
        QVERIFY(unit.start());
        TDeviceLinks links;
        links.DecimalSeparator = u'.';
        links.VaCommBMS.setDevicePath(unit.path());
        links.VaCommBMS.setPortNumber(4);
        QVERIFY(links.VaCommBMS.open());
        QSignalSpy gauge(&links, &TDeviceLinks::gaugeChanged);
        // A reading must be on show first, or clearing it would prove nothing.
        unit.sendMessage(bms(0x40, 0x00, 12, 135, 2));
        QTRY_COMPARE(gauge.count(), 1);
        QSignalSpy lost(&links, &TDeviceLinks::linkLost);
        unit.stop();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QCOMPARE(links.Panels[0], QStringLiteral("Batterie interne : ??.???V / ?.???A / ??°C"));
        QCOMPARE(links.Panels[2], QStringLiteral("Liaison COM4 perdue"));
        // The gauge is emptied too: no green 74 % left on show.
        QCOMPARE(links.GaugePosition, 0);
        QCOMPARE(gauge.count(), 2);
        // The last gauge signal carries position 0 and false.
        QCOMPARE(gauge.last(), (QVariantList{0, false}));
    }

    void poll_data()
    {
        QTest::addColumn<QByteArray>("answer");   // empty: the unit's own answer
        QTest::addColumn<int>("penWord");
        QTest::addColumn<bool>("bmsOpen");
        QTest::addColumn<QString>("panel0");
        QTest::addColumn<QString>("panel3");
        QTest::addColumn<double>("intV");
        // Unknown texts for panels 0 and 3; a refused answer also leaves BattIntV at -1.
        const QString unknown0 = "Batterie interne : ??.???V - ?.???A";
        const QString unknown3 = "Batterie pénétromètre : ??.???V - ?.???A";
        const QString form0 = "Batterie interne : ??.???V / ?.???A / ??°C";
        QTest::newRow("answer") << QByteArray() << 4000 << false << "Batterie interne : 12.345V - 0.500A"
                                << "Batterie pénétromètre : 4.000V - 0.100A" << 12.345;
        QTest::newRow("penetrometer off") << QByteArray() << 3999 << false << "Batterie interne : 12.345V - 0.500A"
                                          << "Batterie pénétromètre : 0.000V - 0.000A" << 12.345;
        // With the battery-management link open, panel 0 belongs to that unit and shows its own
        // unknown form, while panel 3 still takes the poll's answer.
        QTest::newRow("bms link open") << QByteArray() << 4000 << true << form0
                                       << "Batterie pénétromètre : 4.000V - 0.100A" << 12.345;
        // An answer that does not start with the poll command 0xC6 is refused.
        QTest::newRow("no echo") << sim::bytes({0x2A, 0x30, 0x39}) << 4000 << false << unknown0 << unknown3 << -1.0;
        // The echo and only seven of the eight word bytes: refused as too short.
        QTest::newRow("7 bytes") << sim::bytes({0xC6, 0x30, 0x39, 0x01, 0xF4, 0x0F, 0xA0, 0x00}) << 4000 << false
                                 << unknown0 << unknown3 << -1.0;
    }
    void poll()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, penWord);
        QFETCH(bool, bmsOpen);
        QFETCH(QString, panel0);
        QFETCH(QString, panel3);
        QFETCH(double, intV);
        sim::AcquisitionUnit osd;
        sim::BatteryUnit bmsUnit;
        QVERIFY(osd.start() && bmsUnit.start());
        osd.setBattery(12345, 500, penWord, 100);
        // Replaces the unit's answer to the poll command with the row's bytes.
        if (!answer.isEmpty()) osd.on(0xC6, {Step::send(answer)});
        TDeviceLinks links;
        links.DecimalSeparator = u'.';
        links.VaCommOSD.setDevicePath(osd.path());
        QVERIFY(links.VaCommOSD.open());
        if (bmsOpen) {
            links.VaCommBMS.setDevicePath(bmsUnit.path());
            QVERIFY(links.VaCommBMS.open());
        }
        // Calls the timer slot directly: the checks run right after it with no wait, so the
        // exchange is over when it returns.
        links.TimerCommOSDTimer();
        // Only the poll command went out, once.
        QCOMPARE(osd.received(), sim::bytes({0xC6}));
        QCOMPARE(links.Panels[0], panel0);
        QCOMPARE(links.Panels[3], panel3);
        QCOMPARE(links.BattIntV, intV);
    }

    // A tick that falls inside the console's firmware query must not send its own command and
    // eat the firmware line. The unit answers only once a tick has run inside the query.
    void pollSkippedDuringExchange()
    {
        sim::AcquisitionUnit osd;
        QVERIFY(osd.start());
        // The unit stays silent on the firmware command, so the query remains open until the timer
        // handler sends the line.
        osd.on(0xC0, {});
        TDeviceLinks links;
        links.VaCommOSD.setDevicePath(osd.path());
        QVERIFY(links.VaCommOSD.open());
        int ticksInside = 0;
        connect(&links.TimerCommOSD, &QTimer::timeout, [&] {
            // Answers only at the first tick that finds the exchange busy, so the firmware line
            // cannot arrive before a tick has run inside the query.
            if (links.VaCommOSD.exchangeBusy() && ++ticksInside == 1) osd.send(QByteArray("*01.04.07\0", 10));
        });
        // A 20 ms interval lets ticks fall inside the query.
        links.TimerCommOSD.setInterval(20);
        links.TimerCommOSD.start();
        links.ReadOsdFirmware();
        QVERIFY(ticksInside >= 1);
        QCOMPARE(links.FirmwareOsd, (std::array<int, 3>{1, 4, 7}));
        // No 0xC6 poll command may have gone out during the query.
        QCOMPARE(osd.received(), sim::bytes({0xC0}));
        // Afterwards the poll runs again.
        QTRY_VERIFY(osd.batteryPolls() >= 1);
        links.TimerCommOSD.stop();
    }

    void bmsLink()
    {
        sim::BatteryUnit unit;
        QVERIFY(unit.start());
        TDeviceLinks links;
        links.DecimalSeparator = u'.';
        links.VaCommBMS.setDevicePath(unit.path());
        QVERIFY(links.VaCommBMS.open());
        QSignalSpy gauge(&links, &TDeviceLinks::gaugeChanged);
        // Junk and a cut frame first, then a valid one.
        unit.send(sim::bytes({0x55, 0x16, 0x01, 0x04}));
        unit.sendMessage(bms(0x40, 0x00, 12, 135, 2));
        QTRY_COMPARE(gauge.count(), 1);
        // The capture hands the voltage fraction 0x00 over as 0x20: 12 + 32/256 V.
        QCOMPARE(links.Panels[0], QString("Batterie interne : 12.13V / 2.00A / 25°C"));
        QCOMPARE(links.Panels[2], QString("74% (~10h00)"));
        QCOMPARE(links.GaugePosition, 74);
        QVERIFY(!links.GaugeRed);
        // Low charge blinks: each message switches the colour.
        unit.sendMessage(bms(0x40, 0x00, 12, 100, 0));
        QTRY_COMPARE(gauge.count(), 2);
        QCOMPARE(links.GaugePosition, 2);
        QVERIFY(links.GaugeRed);
        // The same message again switches the colour back, as the blinking needs.
        unit.sendMessage(bms(0x40, 0x00, 12, 100, 0));
        QTRY_COMPARE(gauge.count(), 3);
        QVERIFY(!links.GaugeRed);
        // A refused message changes nothing.
        QSignalSpy captured(&links.VaCaptureBMS, &plat::FrameCapture::message);
        unit.sendMessage(bms(0x40, 0xFF, 12, 135, 2));
        QTRY_COMPARE_WITH_TIMEOUT(captured.count(), 1, 10000);
        QCOMPARE(gauge.count(), 3);
        // The refused message keeps the previous reading's text.
        QCOMPARE(links.Panels[2], QString("2%"));
    }
};

QTEST_GUILESS_MAIN(TestBattery)
#include "tst_battery.moc"
