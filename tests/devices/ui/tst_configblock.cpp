// The penetrometer's configuration block: codec, read and write exchanges, the dialog.
#include "devices/ConfigBlock.h"
#include "devices/DeviceLinks.h"
#include "devices/ui/GereEtalonForm.h"
#include "devices/ui/DeviceNotices.h"
#include "platform/ui/Dialogs.h"
#include "support/ScriptedDialogs.h"
#include "support/sim/PtyDevice.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using sim::Step;

namespace {
// Example read block shared by the tests; decode() lists the field values it must give, and the
// rows of decodeCases_data cut it at offsets named after the fields they end on.
const QByteArray kBlock = sim::bytes({0x54, 0x00, 0xAB, 0x37, 0x00, 0xA5, 0x6E, 0x0C, 0xB3, 0x00, 0x14, 0x02,
                                      0x80, 0x02, 0xEE, 0x03, 0x41, 0x42, 0x43});

// Test fixture: a simulated penetrometer on a pseudo-terminal plus the program's links. Declaring
// pen before links means links is destroyed first, so the port closes before the simulator stops.
struct Rig {
    sim::Penetrometer pen;
    TDeviceLinks links;
    // Returns false when the simulator cannot start or the link does not open; callers wrap it in
    // QVERIFY so the test stops there. The comma separator is what the mass texts such as "63,5"
    // are parsed and shown with.
    bool up()
    {
        links.DecimalSeparator = u',';
        ShowNoticesInBoxes(links);
        if (!pen.start()) return false;
        // The link must point at the simulator's path before open(), or it would open whatever
        // path it held before.
        links.VaCommParams.setDevicePath(pen.path());
        return links.VaCommParams.open();
    }
};
}

class TestConfigBlock : public QObject {
    Q_OBJECT
private slots:
    void decode()
    {
        TConfigAppareil c;
        // Full decode of the example block; DateEtalon 43831 is the day number that
        // readConfigurationMessages later sees shown as 2020-01-01.
        QCOMPARE(dev::decodeConfigBlock(kBlock, c), dev::BlockStatus::Ok);
        QCOMPARE(c.Sens, std::uint8_t(1));
        QCOMPARE(c.DateEtalon, 43831.0);
        QCOMPARE(c.NbImpuls, 42350);
        QCOMPARE(c.Facteur, 3251);
        QCOMPARE(c.Seuil, 20);
        QCOMPARE(c.PdsMouton, 64.0f);
        QCOMPARE(c.HChute, 750);
        QCOMPARE(c.NumSerie, QString("ABC"));
    }

    void decodeCases_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("seuil");
        QTest::addColumn<float>("mass");
        // Ok yet serial stays "OLD": a block that stops before the serial field is accepted and
        // the old serial is kept.
        QTest::newRow("ends after drop height") << kBlock.left(15) << int(dev::BlockStatus::Ok) << "OLD" << 20 << 64.0f;
        // Short, but Seuil is already 20 while the mass keeps -1: fields before the cut are
        // written even though the status is Short.
        QTest::newRow("ends after threshold") << kBlock.left(11) << int(dev::BlockStatus::Short) << "OLD" << 20 << -1.0f;
        // Three bytes end before any full field, so nothing is written.
        QTest::newRow("ends inside the date") << kBlock.left(3) << int(dev::BlockStatus::Short) << "OLD" << -1 << -1.0f;
        QByteArray x = kBlock;
        x[0] = 'X';
        QTest::newRow("first byte X") << x << int(dev::BlockStatus::Invalid) << "OLD" << -1 << -1.0f;
        QTest::newRow("empty") << QByteArray() << int(dev::BlockStatus::Empty) << "OLD" << -1 << -1.0f;
        // The serial length byte says 5 but only 2 bytes follow; decoding keeps what is there,
        // giving "AB", and still reports Ok.
        QByteArray longN = kBlock.left(15) + sim::bytes({5, 0x41, 0x42});
        QTest::newRow("n = 5, 2 bytes left") << longN << int(dev::BlockStatus::Ok) << "AB" << 20 << 64.0f;
        // A zero length gives an empty serial, not the old one.
        QTest::newRow("n = 0") << kBlock.left(15) + sim::bytes({0}) << int(dev::BlockStatus::Ok) << "" << 20 << 64.0f;
    }
    // Each field starts with a sentinel (OLD, -1, -1.0), so a row shows which fields a truncated
    // or invalid block still writes and which it leaves alone.
    void decodeCases()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, status);
        QFETCH(QString, serial);
        QFETCH(int, seuil);
        QFETCH(float, mass);
        TConfigAppareil c;
        c.NumSerie = "OLD";
        c.Seuil = -1;
        c.PdsMouton = -1.0f;
        QCOMPARE(int(dev::decodeConfigBlock(block, c)), status);
        QCOMPARE(c.NumSerie, serial);
        QCOMPARE(c.Seuil, seuil);
        QCOMPARE(c.PdsMouton, mass);
    }

    void encode()
    {
        // Same values as kBlock except the mass, entered as 63,5 instead of 64, which is why the
        // first byte and the mass bytes at offsets 11 and 12 differ from kBlock.
        dev::ConfigWrite w;
        w.inverted = true;
        w.dayNumber = 43831;
        w.nbImpuls = 42350;
        w.facteur = 3251;
        w.seuil = 20;
        QString msg;
        // The mass goes through the same text parser the dialog uses, so the encoded tenths are
        // 635.
        QVERIFY(dev::ramMassTenths("63,5", u',', w.massTenths, msg));
        w.hChute = 750;
        w.numSerie = "ABC";
        const QByteArray data = dev::encodeConfigBlock(w);
        QCOMPARE(data, sim::bytes({0x46, 0x00, 0xAB, 0x37, 0x00, 0xA5, 0x6E, 0x0C, 0xB3, 0x00, 0x14, 0x02, 0x7B,
                                   0x02, 0xEE, 0x03, 0x41, 0x42, 0x43}));
        // Checksum recomputed here: the low byte of the unsigned sum of the data bytes.
        int sum = 0;
        for (char c : data) sum += std::uint8_t(c);
        // Write frame layout: a command byte, the data length (19 here), the data, then the
        // checksum byte, 22 bytes in all.
        QCOMPARE(dev::configWriteFrame(data), sim::bytes({0xD1, 19}) + data + QByteArray(1, char(sum & 0xFF)));
        // The example read block sums to 0x57.
        QCOMPARE(sim::Penetrometer::readFrame(kBlock).back(), char(0x57));
    }

    // Serial text is encoded in CP1252: é and € each become one byte, and decoding restores the
    // same QString.
    void serialCp1252RoundTrip()
    {
        dev::ConfigWrite w;
        w.numSerie = QString::fromUtf8("Sé€1");
        const QByteArray data = dev::encodeConfigBlock(w);
        // Offset 15 holds the length, 4 characters, followed by one byte per character.
        QCOMPARE(data.mid(15), sim::bytes({4, 'S', 0xE9, 0x80, '1'}));
        TConfigAppareil c;
        QCOMPARE(dev::decodeConfigBlock(data, c), dev::BlockStatus::Ok);
        QCOMPARE(c.NumSerie, w.numSerie);
    }

    void ramMass_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("tenths");
        QTest::newRow("63,5") << "63,5" << true << 635;
        QTest::newRow("blanks") << " 64,1 " << true << 641;
        // 65535 tenths is the largest mass accepted; 6553,6 would need 65536 and is refused below.
        QTest::newRow("limit") << "6553,5" << true << 65535;
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("7000") << "7000" << false << 0;
        QTest::newRow("-1") << "-1" << false << 0;
        QTest::newRow("6553,6") << "6553,6" << false << 0;
        // Only the configured separator is accepted; with ',' configured, "64.1" is an error.
        QTest::newRow("point is not the separator") << "64.1" << false << 0;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }
    // A refusal must always come with a non-empty message for the user; the tenths are only
    // checked on success.
    void ramMass()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, tenths);
        int t = 0;
        QString msg;
        QCOMPARE(dev::ramMassTenths(text, u',', t, msg), ok);
        if (ok) QCOMPARE(t, tenths);
        else QVERIFY(!msg.isEmpty());
    }

    // Whole values print without a decimal part ("64"); the separator passed in is used, as the
    // '.' case shows for 635 tenths.
    void ramMassText()
    {
        QCOMPARE(dev::ramMassText(64.1f, u','), QString("64,1"));
        QCOMPARE(dev::ramMassText(64.0f, u','), QString("64"));
        QCOMPARE(dev::ramMassText(float(635 * 1.0 / 10.0), u'.'), QString("63.5"));
    }

    // The device answer to command 0xD4: an acknowledge byte 0x2A, then the read frame.
    void readFrameExchange_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ok");
        const QByteArray frame = sim::Penetrometer::readFrame(kBlock);
        QTest::newRow("correct") << QByteArray(1, 0x2A) + frame << true;
        // Bytes before the acknowledge are skipped, so the read still succeeds.
        QTest::newRow("junk before ack") << sim::bytes({0x11, 0xD4, 0x00}) + QByteArray(1, 0x2A) + frame << true;
        // readFrame with 1 shifts the checksum, and ReadFrame must reject the frame.
        QTest::newRow("wrong check") << QByteArray(1, 0x2A) + sim::Penetrometer::readFrame(kBlock, 1) << false;
        // Without the acknowledge the frame alone is not accepted.
        QTest::newRow("no ack") << frame << false;
    }
    void readFrameExchange()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, ok);
        Rig r;
        QVERIFY(r.up());
        r.pen.on(0xD4, {Step::send(answer)});
        QByteArray data;
        QCOMPARE(dev::ReadFrame(r.links, 0xD4, 500, data), ok);
        if (ok) QCOMPARE(data, kBlock);
        // ReadFrame sends only the one command byte, whatever the outcome.
        QCOMPARE(r.pen.received(), sim::bytes({0xD4}));
    }

    // A process starved by a busy machine can overrun the bound once; an early end fails at once.
    void silenceAfterLength()
    {
        // Up to three tries so a single slow run does not fail the test; a run ending before 495
        // ms fails at once.
        qint64 ms = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            Rig r;
            QVERIFY(r.up());
            // The device announces 19 data bytes and then sends nothing; ReadFrame must wait out
            // its 500 ms and fail rather than return early or hang.
            r.pen.on(0xD4, {Step::send({0x2A, 19})});
            QByteArray data;
            QElapsedTimer t;
            t.start();
            QVERIFY(!dev::ReadFrame(r.links, 0xD4, 500, data));
            ms = t.elapsed();
            QVERIFY2(ms >= 495, qPrintable(QString::number(ms)));
            if (ms <= 600) break;
        }
        QVERIFY2(ms <= 600, qPrintable(QString::number(ms)));
    }

    // The links are never opened, so both calls must fail quickly instead of waiting for a
    // timeout.
    void closedLinkFailsAtOnce()
    {
        plat::ScriptedDialogs dialogs;
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        QElapsedTimer t;
        t.start();
        TConfigAppareil c;
        QVERIFY(!dev::readConfiguration(links, c));
        QVERIFY(!dev::writeConfiguration(links, kBlock));
        // Well under one 500 ms wait, with room for a busy machine.
        QVERIFY2(t.elapsed() < 300, qPrintable(QString::number(t.elapsed())));
    }

    // Bytes left from an earlier exchange are purged before the read.
    void staleBytesPurged()
    {
        Rig r;
        QVERIFY(r.up());
        // Five bytes are left waiting before the read; QTRY waits until all of them sit in the
        // input buffer.
        r.pen.send(sim::bytes({0x2A, 0x02, 0x58, 0x58, 0xB0}));
        QTRY_COMPARE_WITH_TIMEOUT(r.links.VaCommParams.bytesWaiting(), 5, 10000);
        plat::ScriptedDialogs dialogs;
        TConfigAppareil c;
        // The read succeeds with the simulator's answer and no dialog, so the leftover bytes were
        // not taken as part of the reply.
        QVERIFY(dev::readConfiguration(r.links, c));
        QCOMPARE(c.NumSerie, QString("ABC"));
        QVERIFY(dialogs.shown().empty());
    }

    void readConfigurationMessages_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("checkDelta");
        QTest::addColumn<QStringList>("messages");
        const QString failed = "La réception des données d'étalonnage a échoué.";
        const QString invalid = "Les données d'étalonnage ne sont pas valides\nou n'ont pas encore été initialisées.";
        const QString lire = "La réception des données a échoué.";
        QByteArray x = kBlock;
        x[0] = 'X';
        // A bad checksum gives the calibration failure message followed by the generic read
        // failure.
        QTest::newRow("wrong check") << kBlock << 1 << QStringList{failed, lire};
        QTest::newRow("invalid") << x << 0 << QStringList{invalid, lire};
        // A short or empty block produces only the generic message, with no invalid-data notice.
        QTest::newRow("short") << kBlock.left(11) << 0 << QStringList{lire};
        QTest::newRow("empty") << QByteArray() << 0 << QStringList{lire};
        QTest::newRow("good") << kBlock << 0 << QStringList{};
    }
    // Drives the dialog's read button against the simulator; on success every field of kBlock must
    // appear in the form's widgets.
    void readConfigurationMessages()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, checkDelta);
        QFETCH(QStringList, messages);
        Rig r;
        QVERIFY(r.up());
        r.pen.setConfigBlock(block);
        r.pen.setCheckError(checkDelta);
        plat::ScriptedDialogs dialogs;
        TGereEtalonForm form(r.links);
        form.LireBtnClick();
        QCOMPARE(dialogs.shownTexts(), messages);
        if (messages.isEmpty()) {
            QCOMPARE(form.DateTP->date(), QDate(2020, 1, 1));
            QCOMPARE(form.LMDSENbImpuls->value(), 42350);
            QCOMPARE(form.LMDSEFacteur->value(), 3251);
            QCOMPARE(form.LMDSESeuil->value(), 20);
            QCOMPARE(form.EditPdsMouton->text(), QString("64"));
            QCOMPARE(form.EditHChute->value(), 750);
            QCOMPARE(form.EditNumSerie->text(), QString("ABC"));
            // kBlock decodes to Sens 1, yet the invert box is unchecked, so the box is checked
            // only for the other value.
            QVERIFY(!form.LMDCBInvSens->isChecked());
        }
    }

    // The penetrometer goes away in the middle of a read or a write: one message naming the
    // lost link, not a failed calibration read or write.
    void linkLostDuringExchange()
    {
        // The port number set below is what the message shows as COM3.
        const QString lost = "La liaison avec le pénétromètre (COM3) a été perdue.";
        for (const bool writing : {false, true}) {
            Rig r;
            QVERIFY(r.up());
            r.links.VaCommParams.setPortNumber(3);
            // With neither exchange answered, the form is still waiting when the simulator stops
            // after 100 ms.
            r.pen.on(0xD4, {});         // no answer to the read
            r.pen.setAckWrites(false);   // nor to the write
            plat::ScriptedDialogs dialogs;
            TGereEtalonForm form(r.links);
            form.EditPdsMouton->setText("64");
            QTimer::singleShot(100, [&] { r.pen.stop(); });
            if (writing)
                form.SauveBtnMouseDown(Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
            else
                form.LireBtnClick();
            QStringList shown;
            for (const auto& s : dialogs.shown()) shown << s.text;
            // Exactly one dialog, the lost-link notice, in both the read and the write case.
            QCOMPARE(shown, QStringList{lost});
        }
    }

    void debugMode()
    {
        // Nothing is opened: in debug mode readConfiguration returns fixed values without any
        // link.
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        links.ModeDebug = true;
        links.ParamDebug = 33;
        TConfigAppareil c;
        QVERIFY(dev::readConfiguration(links, c));
        QCOMPARE(c.NumSerie, QString("Debug Mode..."));
        // Seuil is taken from ParamDebug; the other values are fixed.
        QCOMPARE(c.Seuil, 33);
        QCOMPARE(c.PdsMouton, 64.0f);
        QCOMPARE(c.HChute, 750);
        QCOMPARE(c.NbImpuls, 42350);
        QCOMPARE(c.Facteur, 3251);
        QCOMPARE(c.Sens, std::uint8_t(0));
        // The date is only known to lie after day 43831.
        QVERIFY(c.DateEtalon > 43831);

        // The out-value form the acquisition command uses.
        TGereEtalonForm form(links);
        std::uint8_t sens = 9;
        QString serie;
        std::int32_t seuil = 0, facteur = 0, nb = 0, h = 0;
        float mass = 0;
        double date = 0;
        // sens starts at 9 so the test shows the out-value is really overwritten with 0.
        QVERIFY(form.ReadConfiguration(sens, serie, seuil, facteur, nb, h, mass, date));
        QCOMPARE(sens, std::uint8_t(0));
        QCOMPARE(serie, QString("Debug Mode..."));
        QCOMPARE(seuil, 33);
        QCOMPARE(facteur, 3251);
        QCOMPARE(nb, 42350);
        QCOMPARE(h, 750);
        QCOMPARE(mass, 64.0f);
        QVERIFY(date > 43831);
    }

    // Only a right press with Ctrl and Alt held writes the block.
    void writeGesture()
    {
        Rig r;
        QVERIFY(r.up());
        plat::ScriptedDialogs dialogs;
        TGereEtalonForm form(r.links);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.LMDCBInvSens->setChecked(true);
        form.DateTP->setDate(QDate(2020, 1, 1));
        form.LMDSENbImpuls->setValue(42350);
        form.LMDSEFacteur->setValue(3251);
        form.LMDSESeuil->setValue(20);
        form.EditPdsMouton->setText("63,5");
        form.EditHChute->setValue(750);
        form.EditNumSerie->setText("ABC");

        // None of these presses is the full gesture: a left click, a left press with both keys, or
        // a right press with only one of the keys.
        QTest::mouseClick(form.SauveBtn, Qt::LeftButton);
        QTest::mousePress(form.SauveBtn, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
        QTest::mouseRelease(form.SauveBtn, Qt::LeftButton);
        QTest::mousePress(form.SauveBtn, Qt::RightButton, Qt::ControlModifier);
        QTest::mousePress(form.SauveBtn, Qt::RightButton, Qt::AltModifier);
        // Gives any write that was wrongly started time to reach the simulator before checking
        // nothing arrived.
        QTest::qWait(50);
        QCOMPARE(r.pen.received().size(), 0);
        QVERIFY(dialogs.shown().empty());

        QTest::mousePress(form.SauveBtn, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(r.pen.writeCount(), 1);
        QCOMPARE(r.pen.writtenBlock().left(4), sim::bytes({0x46, 0x00, 0xAB, 0x37}));
        QCOMPARE(r.pen.writtenBlock().mid(11, 2), sim::bytes({0x02, 0x7B}));
        // 22 bytes received: the two header bytes, the 19 data bytes and the checksum, with no
        // read command before them.
        QCOMPARE(r.pen.received().size(), 22);
        QCOMPARE(dialogs.shown().size(), size_t(1));
        QCOMPARE(dialogs.shown()[0].text, QString("Enregistrement des données effectué avec succès."));
        QCOMPARE(dialogs.shown()[0].type, plat::MsgType::Information);
    }

    void writeRefusedMass_data()
    {
        QTest::addColumn<QString>("mass");
        QTest::newRow("7000") << "7000";
        QTest::newRow("-1") << "-1";
        QTest::newRow("not a number") << "six";
    }
    void writeRefusedMass()
    {
        QFETCH(QString, mass);
        Rig r;
        QVERIFY(r.up());
        plat::ScriptedDialogs dialogs;
        TGereEtalonForm form(r.links);
        form.EditPdsMouton->setText(mass);
        // Each row is refused before anything is sent, with a single error box.
        form.SauveBtnMouseDown(Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
        // A byte sent now reaches the device after anything the refused write would have sent.
        QVERIFY(r.links.VaCommParams.writeByte(0xDA));
        // The link delivers bytes in order, so if only 0xDA arrives, the refused write sent
        // nothing.
        QVERIFY(r.pen.waitReceived(1, 10000));
        QCOMPARE(r.pen.received(), sim::bytes({0xDA}));
        QCOMPARE(dialogs.shown().size(), size_t(1));
        QCOMPARE(dialogs.shown()[0].type, plat::MsgType::Error);
    }

    // The day number is unsigned: the picker stops at its day 0.
    void writeDateBeforeDayZero()
    {
        Rig r;
        QVERIFY(r.up());
        plat::ScriptedDialogs dialogs;
        TGereEtalonForm form(r.links);
        form.EditPdsMouton->setText("64");
        // A date before the picker's day 0; the written date bytes at offsets 1 to 3 must be zero,
        // not a wrapped value.
        form.DateTP->setDate(QDate(1850, 6, 1));
        form.SauveBtnMouseDown(Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(r.pen.writeCount(), 1, 10000);
        QCOMPARE(r.pen.writtenBlock().mid(1, 3), sim::bytes({0x00, 0x00, 0x00}));
    }

    // An acknowledge left in the input must not pass for the device's answer to the write.
    void staleAckIsNotSuccess()
    {
        Rig r;
        QVERIFY(r.up());
        r.pen.setAckWrites(false);
        // An acknowledge is placed in the input before the write, while the device itself will not
        // acknowledge.
        r.pen.send(sim::bytes({0x2A}));
        QTRY_COMPARE_WITH_TIMEOUT(r.links.VaCommParams.bytesWaiting(), 1, 10000);
        plat::ScriptedDialogs dialogs;
        TGereEtalonForm form(r.links);
        form.EditPdsMouton->setText("64");
        // Shift held as well still counts as the gesture, since writeCount reaches 1.
        form.SauveBtnMouseDown(Qt::RightButton, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(r.pen.writeCount(), 1, 10000);
        QCOMPARE(dialogs.shown().size(), size_t(1));
        // The write is reported as failed: the stale 0x2A was not taken as the answer.
        QCOMPARE(dialogs.shown()[0].text, QString("L'écriture des données a échoué."));
    }
};

// Creates the application object that the widget tests need and runs every private slot as a test.
QTEST_MAIN(TestConfigBlock)
#include "tst_configblock.moc"
