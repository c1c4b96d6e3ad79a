// The acquisition form and the real link code against a simulated penetrometer on a pty.
#include "devices/ui/AcquisitionForm.h"
#include "devices/ui/Lamp.h"
#include "devices/ConfigBlock.h"
#include "devices/DeviceLinks.h"
#include "devices/RawRecords.h"
#include "devices/ui/DeviceNotices.h"
#include "model/Settings.h"
#include "platform/Dialogs.h"
#include "platform/Locale.h"
#include "support/ScriptedDialogs.h"
#include "platform/SerialLink.h"
#include "platform/chart/ChartWidget.h"
#include "support/ImpulseStreamBuilder.h"
#include "support/TestSupport.h"
#include "support/sim/PtyDevice.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

using sim::Step;


namespace {

// The form purges the link right after the start acknowledge; a loaded machine may be slow to
// get there, so the device waits before it streams.
constexpr int StreamPause = 1000;

// Acknowledges the start only at a given try, then streams a rod after StreamPause.
class Penetrometer : public sim::Penetrometer {
public:
    std::atomic<int> starts{0};
    int ackAt = 1;
    QByteArray rod;
    int rate = 40000;

    // The device thread reads the members above: stop it before they go.
    ~Penetrometer() override { stop(); }

    int count(std::uint8_t b) const { return int(received().count(char(b))); }

protected:
    void onByte(std::uint8_t b) override
    {
        if (b == 0xD8) {
            if (++starts < ackAt)
                return;
            play({Step::send({0x2A}), Step::delay(StreamPause), Step::stream(rod, rate)});
            return;
        }
        sim::Penetrometer::onByte(b);
    }
};

struct Bench {
    plat::ScriptedDialogs dialogs;
    Penetrometer device;
    TDeviceLinks links;
    BlowHistory history;
    TAcquisitionForm form{history};

    explicit Bench(const QByteArray& rod, int ackAt = 1)
    {
        device.rod = rod;
        device.ackAt = ackAt;
        ConfigurationDlg().StoreImpulsions = true;
        ShowNoticesInBoxes(links);
        links.ConfigAppareil.NumSerie = QStringLiteral("ABC");
        links.ConfigAppareil.NbImpuls = 42350;
        links.ConfigAppareil.Facteur = 3251;
        links.ConfigAppareil.Seuil = 20;
        form.setDeviceLinks(&links);
        // Long enough that a stalled stream on a busy machine is not taken for a rod end.
        form.setSilenceInterval(1500);
    }
    bool open()
    {
        if (!device.start())
            return false;
        links.VaCommParams.setDevicePath(device.path());
        links.VaCommParams.setBaudRate(57600);
        return links.VaCommParams.open();
    }
    void start()
    {
        form.show();
        form.BtnDemarreTest->click();
    }
    // The rest commands the form sent, once everything it sent has arrived.
    int restCommands()
    {
        const auto arrived = [&] { return device.received().endsWith('\0'); };
        if (!links.VaCommParams.writeByte(0x00) || !QTest::qWaitFor(arrived, 10000))
            return -1;
        return int(device.received().count('\xDA'));
    }
    bool shownText(const QString& prefix) const
    {
        for (const auto& s : dialogs.shown())
            if (s.text.startsWith(prefix))
                return true;
        return false;
    }
};

// The replay series base1.bin (rod 1) and base2.bin (rod 2) in dir; returns the first file.
QString writeSeries(const QTemporaryDir& dir)
{
    const QByteArray rods[] = {testsupport::readBytes(testsupport::dataPath("impulses/rod1.bin")), testsupport::readBytes(testsupport::dataPath("impulses/rod2.bin"))};
    for (int i = 0; i < 2; ++i) {
        QFile f(dir.filePath(QString("base%1.bin").arg(i + 1)));
        if (rods[i].isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(rods[i]) != rods[i].size())
            return {};
    }
    return dir.filePath("base1.bin");
}

QByteArray inflated(const QByteArray& record)
{
    QByteArray out;
    return rawrecords::inflate(record, out) == rawrecords::InflateStatus::Ok ? out : QByteArray("?");
}

} // namespace

class TestAcquisition : public QObject {
    Q_OBJECT
private slots:
    // The counters below are written with a point: the user's regional settings are fixed here,
    // whatever the machine's.
    void initTestCase() { plat::SetUserLocale(QLocale::c()); }
    void startAtThirdTryThenSilenceEndsTheTest();
    void twoRods();
    void targetReachedStopsTheMotor();
    void abandonSendsRest();
    void noAcknowledgeWarns();
    void closedDuringStartSendsNoMoreStarts();
    void smallImpulseCountRefused();
    void rodEndInsideReceiveStopsReading();
    void replayOfSeries();
    void secondDemoClickIgnoredDuringReplay();
    void replayOfFifoRefused();
    void rawBytesNotKept();
    void showStartsClean();
    void extractionCommand();
    void gaugeColours_data();
    void gaugeColours();
    void lostLinkMidRod();
    void lostLinkBetweenRods();
    void lostLinkDecodesWhatCameBefore();
    void lostLinkBeforeStart();
    void escapeKeepsTheForm();
    void closeMidRod_data();
    void closeMidRod();
    void closeAfterNewRodWithoutImpulses_data();
    void closeAfterNewRodWithoutImpulses();
    void closeInsideRodEnd_data();
    void closeInsideRodEnd();
    void opensMaximised();
    void longDebugRodStaysCheap();
    void idleNoiseKeepsMemoryFlat();
    void logKeepsItsLastLines();
};

void TestAcquisition::startAtThirdTryThenSilenceEndsTheTest()
{
    const QByteArray rod = testsupport::readBytes(testsupport::dataPath("impulses/rod1.bin"));
    QVERIFY(!rod.isEmpty());
    Bench b(rod, 3);
    QVERIFY(b.open());
    b.form.setSilenceInterval(2000);   // the real silence once
    b.dialogs.answer(plat::mrNo);      // new rod?
    b.dialogs.answer(plat::mrNo);      // go on?
    b.start();
    QCOMPARE(b.device.starts.load(), 3);
    QVERIFY(b.form.EnCours());
    QVERIFY(!b.form.BtnDemarreTest->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!b.form.isVisible(), 30000);

    QVERIFY(b.form.Termine());
    QCOMPARE(b.form.ListeMesures.items(), (QStringList{"76.4=1", "76.4=1", "76.4=1"}));
    QCOMPARE(b.form.memoLineCount(), 3);
    QCOMPARE(b.form.LabNbCoups->text(), QStringLiteral("3"));
    QCOMPARE(b.form.LabNbImpuls->text(), QString::number(rod.size()));
    QCOMPARE(b.form.ListeImpulsions.size(), 1);
    QVERIFY(inflated(b.form.ListeImpulsions[0]) == rod);
    QVERIFY(b.shownText("Voulez-vous installer une nouvelle tige ?"));
    QVERIFY(b.shownText("Voulez-vous continuer l'acquisition ?"));
    QVERIFY(b.device.waitReceived(5, 10000));
    QCOMPARE(b.device.received().left(3), QByteArray("\xD8\xD8\xD8"));
    QVERIFY(b.device.count(0xDA) >= 1);
    QCOMPARE(b.device.count(0xE1), 0);
}

void TestAcquisition::twoRods()
{
    const QByteArray rod1 = testsupport::readBytes(testsupport::dataPath("impulses/rod1.bin"));
    const QByteArray rod2 = testsupport::readBytes(testsupport::dataPath("impulses/rod2.bin"));
    Bench b(rod1);
    QVERIFY(b.open());
    b.dialogs.answer(plat::mrYes);     // rod 1: new rod
    b.dialogs.answer(plat::mrNo);      // rod 2: no new rod
    b.dialogs.answer(plat::mrNo);      // and stop
    b.dialogs.onMessage = [&](const plat::ScriptedDialogs::Shown& s) {
        if (s.text.startsWith(QStringLiteral("Veuillez repositionner"))) {
            // The operator fits the rod; the device streams once the link was purged.
            b.device.play({Step::delay(StreamPause), Step::stream(rod2, 40000)});
            return int(plat::mrOk);
        }
        return int(plat::mrNone);
    };
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(!b.form.isVisible(), 30000);
    QVERIFY(b.form.Termine());
    QCOMPARE(b.form.ListeMesures.items(),
             (QStringList{"76.4=1", "76.4=1", "76.4=1", "141.4=2", "141.4=2"}));
    QCOMPARE(b.form.ListeImpulsions.size(), 2);
    // Compressed as the rod came in, yet the same stream as one level-9 call gives.
    QVERIFY(b.form.ListeImpulsions[0] == rawrecords::compress(rod1));
    QVERIFY(b.form.ListeImpulsions[1] == rawrecords::compress(rod2));
    QCOMPARE(b.form.LabProfAtteinte->text(), QStringLiteral("0.512"));
}

void TestAcquisition::targetReachedStopsTheMotor()
{
    Bench b(testsupport::readBytes(testsupport::dataPath("impulses/rod1.bin")));
    QVERIFY(b.open());
    b.form.ArretAuto = true;
    b.form.ProfVisee = 0.10;
    b.form.ProfMaxGraphique = 0.10;
    b.dialogs.answer(plat::mrNo);
    b.dialogs.answer(plat::mrNo);
    b.start();
    QVERIFY(b.form.LabArretAuto->text() == QStringLiteral("Activé - Arrêt à 0.100m"));
    QTRY_VERIFY_WITH_TIMEOUT(!b.form.isVisible(), 30000);
    // The axes grow to hold the depth (0.229 m) and the largest penetration (76.3985), with
    // room past it so the widest blow does not end on the frame.
    QCOMPARE(b.form.penetrogram().yAxis.maximum, 1.0);
    QCOMPARE(b.form.penetrogram().xAxis.maximum, 85.0);
    // At the second blow (0.153 m) and again at the third.
    QTRY_COMPARE_WITH_TIMEOUT(b.device.count(0xE1), 2, 10000);
    const QByteArray got = b.device.received();
    QVERIFY(got.indexOf('\xE1') < got.indexOf('\xDA'));
}

void TestAcquisition::abandonSendsRest()
{
    // A long rod at the line rate: still streaming when the operator gives up.
    testsupport::ImpulseStreamBuilder s;
    // Blows all along: however late the bytes are read, no overrun ends the rod first.
    for (int pos = 4300; pos < 60000; pos += 4000)
        s.spikeAt(pos);
    s.steady(1000);
    Bench b(s.bytes());
    b.device.rate = 5760;
    b.form.setSilenceInterval(10000);   // no rod end from a stalled stream: only the abandon
    QVERIFY(b.open());
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(b.form.decoder().counter() > 1000, 10000);
    b.form.BtnArretMoteur->click();
    b.form.BtnQuitter->click();
    QVERIFY(!b.form.isVisible());
    QVERIFY(!b.form.Termine());
    QVERIFY(!b.form.EnCours());
    QVERIFY(b.device.waitReceived(3, 10000));
    QCOMPARE(b.device.received(), QByteArray("\xD8\xE1\xDA"));
    QVERIFY(b.dialogs.shown().empty());
}

void TestAcquisition::noAcknowledgeWarns()
{
    Bench b(QByteArray(), 99);
    QVERIFY(b.open());
    b.start();
    QTRY_COMPARE_WITH_TIMEOUT(b.device.starts.load(), 6, 10000);
    QCOMPARE(int(b.dialogs.shown().size()), 1);
    QCOMPARE(b.dialogs.shown()[0].text,
             QStringLiteral("Le pénétromètre n'a pas validé le passage en mode acquisition..."));
    QVERIFY(b.dialogs.shown()[0].type == plat::MsgType::Warning);
    QVERIFY(b.form.BtnDemarreTest->isEnabled());
    QVERIFY(!b.form.EnCours());
    QVERIFY(b.form.isVisible());
    b.form.reject();
}

void TestAcquisition::closedDuringStartSendsNoMoreStarts()
{
    // The form closes while it waits for the acknowledge: the rest command goes out and no
    // start command follows it.
    Bench b(QByteArray(), 99);
    b.device.on(0xDA, {});   // silent: its acknowledge would end the wait anyway
    QVERIFY(b.open());
    QTimer::singleShot(300, &b.form, [&] { b.form.reject(); });
    b.start();
    QVERIFY(!b.form.isVisible());
    QVERIFY(b.dialogs.shown().empty());
    // A marker after everything the form sent: once it arrives, so has the rest.
    QVERIFY(b.links.VaCommParams.writeByte(0x00));
    QTRY_VERIFY_WITH_TIMEOUT(b.device.received().endsWith('\0'), 10000);
    const QByteArray got = b.device.received().chopped(1);
    QVERIFY2(got.endsWith('\xDA') && got.count('\xDA') == 1, got.toHex().constData());
    QVERIFY(got.count('\xD8') >= 1 && got.count('\xD8') < 6);
}

void TestAcquisition::smallImpulseCountRefused()
{
    Bench b{QByteArray()};
    QVERIFY(b.open());
    b.links.ConfigAppareil.NbImpuls = 5;
    b.start();
    QCOMPARE(int(b.dialogs.shown().size()), 1);
    QVERIFY(b.dialogs.shown()[0].type == plat::MsgType::Error);
    QVERIFY(!b.form.EnCours());
    QCOMPARE(b.device.starts.load(), 0);
    b.form.reject();
}

void TestAcquisition::rodEndInsideReceiveStopsReading()
{
    // An overrun ends the rod inside the receive handler; "No, No" closes the form there.
    // The bytes that follow stay in the link instead of moving the counter.
    testsupport::ImpulseStreamBuilder s;
    s.steady(14117).steady(6000);
    Bench b(s.bytes());
    QVERIFY(b.open());
    b.dialogs.answer(plat::mrNo);
    b.dialogs.answer(plat::mrNo);
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(!b.form.isVisible(), 30000);
    // The rest command stops the stream; every byte streamed past the rod end must arrive and
    // stay unread in the link (the acknowledges of the rest command come on top).
    QTRY_VERIFY_WITH_TIMEOUT(!b.device.streaming(), 10000);
    const qint64 after = b.device.streamed() - 14117;
    QTRY_VERIFY_WITH_TIMEOUT(b.links.VaCommParams.bytesWaiting() >= after, 10000);
    QCOMPARE(b.form.ListeMesures.items(), QStringList{"0.0=1"});
    QCOMPARE(b.form.decoder().counter(), 14117);
    QVERIFY(b.form.Termine());
}

void TestAcquisition::replayOfSeries()
{
    QTemporaryDir dir;
    const QString first = writeSeries(dir);
    QVERIFY(!first.isEmpty());
    const QByteArray rod1 = testsupport::readBytes(testsupport::dataPath("impulses/rod1.bin"));
    const QByteArray rod2 = testsupport::readBytes(testsupport::dataPath("impulses/rod2.bin"));
    Bench b{QByteArray()};   // the link stays closed: a replay needs no device
    b.links.ModeDebug = true;
    b.form.setSilenceInterval(2000);
    b.dialogs.answerFile(first);
    b.dialogs.answer(plat::mrYes);    // after base1: new rod
    b.form.show();
    QVERIFY(b.form.BtnDemo->isVisible());
    QVERIFY(b.form.PanelDelais->isVisible());
    b.form.BtnDemo->click();

    QVERIFY(b.form.Termine());
    QVERIFY(b.form.isVisible());   // debug mode keeps the form open
    QCOMPARE(b.form.ListeMesures.items(), (QStringList{"76.4=1", "76.4=1", "76.4=1", "141.4=2", "141.4=2"}));
    QCOMPARE(b.form.ListeImpulsions.size(), 2);
    QVERIFY(inflated(b.form.ListeImpulsions[0]) == rod1);
    QVERIFY(inflated(b.form.ListeImpulsions[1]) == rod2);
    // The counter runs on across replayed rods.
    QCOMPARE(b.form.decoder().counter(), int(rod1.size() + rod2.size()));
    QCOMPARE(b.form.delays().series[0].count(), int(rod1.size() + rod2.size()));
    QCOMPARE(b.form.penetrogram().series[0].count(), 5);
    // The test is made already: closing asks nothing.
    const std::size_t boxes = b.dialogs.shown().size();
    b.form.reject();
    QVERIFY(!b.form.isVisible());
    QCOMPARE(b.dialogs.shown().size(), boxes);
    QVERIFY(b.form.Termine());
}

void TestAcquisition::replayOfFifoRefused()
{
    // A replay file that is a FIFO is refused at once with the message of a file that cannot be
    // opened: an ordinary open would wait for a writer for ever.
    QTemporaryDir dir;
    const QString first = dir.filePath("base1.bin");
    QVERIFY(::mkfifo(QFile::encodeName(first).constData(), 0600) == 0);
    Bench b{QByteArray()};
    b.links.ModeDebug = true;
    b.form.setSilenceInterval(2000);
    b.dialogs.answerFile(first);
    b.form.show();
    ::alarm(20);   // a read that blocks ends the test program instead of holding it
    b.form.BtnDemo->click();
    ::alarm(0);
    QVERIFY(b.shownText(QStringLiteral("Impossible d'ouvrir le fichier ") + first));
    QVERIFY(b.form.ListeMesures.items().isEmpty());
}

void TestAcquisition::secondDemoClickIgnoredDuringReplay()
{
    // Messages run during a replay: a click on "Démo" then must not start a second replay
    // on top of the first (its lines would be added to the first one's).
    QTemporaryDir dir;
    const QString first = writeSeries(dir);
    QVERIFY(!first.isEmpty());
    Bench b{QByteArray()};
    b.links.ModeDebug = true;
    b.form.setSilenceInterval(2000);
    b.dialogs.answerFile(first);
    b.dialogs.answerFile(first);
    b.dialogs.answer(plat::mrYes);
    b.dialogs.onMessage = [&](const plat::ScriptedDialogs::Shown& s) {
        if (s.text.startsWith(QStringLiteral("Veuillez repositionner")))
            QTimer::singleShot(0, &b.form, [&] { b.form.BtnDemo->click(); });   // during rod 2
        return int(plat::mrNone);
    };
    b.form.show();
    b.form.BtnDemo->click();
    QVERIFY(b.form.Termine());
    QCOMPARE(int(b.dialogs.fileRequests().size()), 1);
    QCOMPARE(b.form.ListeMesures.items(), (QStringList{"76.4=1", "76.4=1", "76.4=1", "141.4=2", "141.4=2"}));
    QCOMPARE(b.form.ListeImpulsions.size(), 2);
    b.form.reject();
}

void TestAcquisition::rawBytesNotKept()
{
    QTemporaryDir dir;
    const QString first = writeSeries(dir);
    QVERIFY(!first.isEmpty());
    Bench b{QByteArray()};
    ConfigurationDlg().StoreImpulsions = false;
    b.links.ModeDebug = true;
    b.dialogs.answerFile(first);
    b.dialogs.answer(plat::mrYes);
    b.form.show();
    b.form.BtnDemo->click();
    QVERIFY(b.form.Termine());
    QCOMPARE(b.form.ListeMesures.count(), 5);
    QVERIFY(b.form.ListeImpulsions.isEmpty());
    QVERIFY(b.form.decoder().raw().isEmpty());
    b.form.reject();
}

void TestAcquisition::showStartsClean()
{
    // A show after a run starts from nothing; the counters use the user's decimal separator
    // from the opening zeros on.
    const testsupport::UserLocaleScope user(QLocale(QLocale::French, QLocale::France));

    QTemporaryDir dir;
    const QString first = writeSeries(dir);
    QVERIFY(!first.isEmpty());
    Bench b{QByteArray()};
    b.links.ModeDebug = true;
    b.form.ProfMaxGraphique = 2.0;
    b.dialogs.answerFile(first);
    b.dialogs.answer(plat::mrYes);
    b.form.show();
    // The blow lines line up in columns once shown.
    QVERIFY(QFontInfo(b.form.MemoMesures->font()).fixedPitch());
    b.form.BtnDemo->click();
    QVERIFY(b.form.Termine());
    QCOMPARE(b.form.LabProfAtteinte->text(), QStringLiteral("0,512"));
    QCOMPARE(b.form.LabProfCoup->text(), QStringLiteral("141,4"));
    QCOMPARE(b.form.LabNbCoups->text(), QStringLiteral("5"));
    QCOMPARE(b.form.LMDLight1->color(), QColor(0, 255, 0));   // lit
    b.form.reject();

    b.form.show();
    QVERIFY(!b.form.Termine());
    QVERIFY(!b.form.EnCours());
    QVERIFY(b.form.BtnDemarreTest->isEnabled());
    QCOMPARE(b.form.LabProfAtteinte->text(), QStringLiteral("0,000"));
    QCOMPARE(b.form.LabNbImpuls->text(), QStringLiteral("0"));
    QCOMPARE(b.form.LabProfCoup->text(), QStringLiteral("0,0"));
    QCOMPARE(b.form.LabNbCoups->text(), QStringLiteral("0"));
    QCOMPARE(b.form.LabArretAuto->text(), QStringLiteral("Désactivé"));
    QCOMPARE(b.form.LMDLight1->color(), QColor(0, 64, 0));    // out
    QVERIFY(b.form.ListeMesures.isEmpty());
    QVERIFY(b.form.ListeImpulsions.isEmpty());
    QCOMPARE(b.form.memoLineCount(), 0);
    QCOMPARE(b.form.penetrogram().series[0].count(), 0);
    QCOMPARE(b.form.penetrogram().yAxis.maximum, 2.0);
    // Depth labels with one precision and the counters' separator: "0,9", "1,0", "1,1", not "1".
    for (const QSizeF size : {QSizeF(300, 300), QSizeF(300, 900)}) {
        const QStringList depths = plat::chart::axisLabels(b.form.penetrogram(), true, size);
        QVERIFY(depths.size() > 2);
        for (const QString& label : depths)
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d+,\\d$")).match(label).hasMatch(), qPrintable(label));
    }
    QCOMPARE(b.form.delays().series[0].count(), 0);
    b.form.reject();
}

void TestAcquisition::extractionCommand()
{
    plat::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    TTestPenetro test(ConfigurationDlg());
    test.NumEssai = QStringLiteral("../3");
    test.Impulsions = {rawrecords::compress("abc"), rawrecords::compress(QByteArray(10, 'z'))};
    MenuExtractImpulsClick(dir.filePath("Job.KLD"), test);
    QVERIFY(dialogs.shown().empty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"Job - .._3 - 1.bin", "Job - .._3 - 2.bin"}));

    // A job never saved has no folder to write beside.
    MenuExtractImpulsClick(QStringLiteral("NOUVEAU.KLD"), test);
    QCOMPARE(int(dialogs.shown().size()), 1);
    QVERIFY(!QFile::exists(QStringLiteral("NOUVEAU - .._3 - 1.bin")));

    // A damaged record: a message, and no file for it.
    dialogs.clear();
    test.NumEssai = QStringLiteral("4");
    test.Impulsions = {QByteArray("\x78\xda\xff\xff", 4)};
    MenuExtractImpulsClick(dir.filePath("Job.KLD"), test);
    QCOMPARE(int(dialogs.shown().size()), 1);
    QVERIFY(dialogs.shown()[0].type == plat::MsgType::Error);
    QVERIFY(!QFile::exists(dir.filePath("Job - 4 - 1.bin")));
}

void TestAcquisition::gaugeColours_data()
{
    QTest::addColumn<int>("bar");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("0") << 0 << QColor(255, 0, 0);
    QTest::newRow("3") << 3 << QColor(255, 0, 0);
    QTest::newRow("4") << 4 << QColor(255, 255, 0);
    QTest::newRow("7") << 7 << QColor(255, 255, 0);
    QTest::newRow("8") << 8 << QColor(0, 217, 0);
    QTest::newRow("21") << 21 << QColor(0, 217, 0);
}

void TestAcquisition::gaugeColours()
{
    QFETCH(int, bar);
    QFETCH(QColor, colour);
    QCOMPARE(TAcquisitionForm::LMDPgBufferCommGetColor(bar), colour);
    BufferGauge g;
    g.setMaximum(262144);
    g.setValue(262144);
    QCOMPARE(g.litBars(), 22);
    g.setValue(262144 / 22 * 3);
    QCOMPARE(g.litBars(), 3);
}


namespace {
// Blows every 4,000 impulses at the line rate: a long rod still streaming when the link goes.
QByteArray longRod()
{
    testsupport::ImpulseStreamBuilder s;
    for (int pos = 4300; pos < 60000; pos += 4000)
        s.spikeAt(pos);
    s.steady(1000);
    return s.bytes();
}

const QString kLost = QStringLiteral("La liaison avec le pénétromètre (COM");
}

void TestAcquisition::lostLinkMidRod()
{
    const QByteArray rod = longRod();
    Bench b(rod);
    b.device.rate = 5760;
    b.form.setSilenceInterval(20000);   // only the lost link may end this rod
    QVERIFY(b.open());
    QSignalSpy gereEtalon(&b.links, &TDeviceLinks::btnGereEtalonEnabledChanged);
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(b.form.ListeMesures.count() >= 2, 20000);
    b.device.stop();   // the adapter is pulled out

    QTRY_VERIFY_WITH_TIMEOUT(!b.form.isVisible(), 10000);
    QVERIFY(b.form.Termine());
    QVERIFY(b.shownText(kLost));
    QVERIFY(!b.shownText(QStringLiteral("Voulez-vous")));
    const int blows = b.form.ListeMesures.count();
    QVERIFY(blows >= 2);
    QCOMPARE(b.form.ListeMesures.items(), QStringList(blows, QStringLiteral("76.4=1")));
    // Every byte decoded before the loss is in the rod's record.
    QCOMPARE(b.form.ListeImpulsions.size(), 1);
    QVERIFY(inflated(b.form.ListeImpulsions[0]) == rod.left(b.form.decoder().counter()));

    // The links mark it closed, and a later exchange names the lost link at once.
    QVERIFY(!b.links.BtnGereEtalonEnabled);
    QVERIFY(!gereEtalon.isEmpty() && !gereEtalon.last().at(0).toBool());
    QCOMPARE(b.links.Panels[5], QStringLiteral("Liaison COM0 perdue"));
    b.dialogs.clear();
    TConfigAppareil cfg;
    QElapsedTimer t;
    t.start();
    QVERIFY(!dev::readConfiguration(b.links, cfg));
    QVERIFY(t.elapsed() < 300);
    QCOMPARE(int(b.dialogs.shown().size()), 1);
    QVERIFY(b.dialogs.shown()[0].text.startsWith(kLost));
}

void TestAcquisition::lostLinkBetweenRods()
{
    const QByteArray rod1 = testsupport::readBytes(testsupport::dataPath("impulses/rod1.bin"));
    Bench b(rod1);
    QVERIFY(b.open());
    // The link goes while the rod-end question is open; the operator still answers "new rod".
    b.dialogs.onMessage = [&](const plat::ScriptedDialogs::Shown& s) {
        if (s.text.startsWith(QStringLiteral("Voulez-vous installer"))) {
            b.device.stop();
            if (!QTest::qWaitFor([&] { return b.form.state() == AcqState::LinkLost; }, 10000))
                return int(plat::mrNo);
            return int(plat::mrYes);
        }
        return int(plat::mrNone);
    };
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(!b.form.isVisible(), 30000);
    QVERIFY(b.form.Termine());
    QVERIFY(b.shownText(kLost));
    QVERIFY(!b.shownText(QStringLiteral("Veuillez repositionner")));
    QCOMPARE(b.form.ListeMesures.items(), (QStringList{"76.4=1", "76.4=1", "76.4=1"}));
    QCOMPARE(b.form.ListeImpulsions.size(), 1);
    QVERIFY(inflated(b.form.ListeImpulsions[0]) == rod1);
}

void TestAcquisition::lostLinkDecodesWhatCameBefore()
{
    // The window is busy when the link goes: the bytes the link took before are still decoded
    // into the rod, its blows and its record.
    const QByteArray rod = longRod();
    Bench b(rod);
    b.form.setSilenceInterval(20000);
    QVERIFY(b.open());
    b.start();
    QCOMPARE(b.form.state(), AcqState::Acquiring);
    QObject::disconnect(&b.links.VaCommParams, &plat::SerialLink::received, &b.form, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(b.links.VaCommParams.bytesWaiting() >= rod.size(), 20000);
    QTest::qWait(50);
    QVERIFY(b.form.ListeMesures.count() == 0);
    b.device.stop();

    QTRY_VERIFY_WITH_TIMEOUT(!b.form.isVisible(), 10000);
    QVERIFY(b.form.Termine());
    QVERIFY(b.shownText(kLost));
    QCOMPARE(b.form.ListeMesures.items(), QStringList(13, QStringLiteral("76.4=1")));
    QCOMPARE(b.form.ListeImpulsions.size(), 1);
    QVERIFY(inflated(b.form.ListeImpulsions[0]) == rod);
}

void TestAcquisition::lostLinkBeforeStart()
{
    // Gone before the start: one message naming the link, not the acknowledge warning.
    Bench b{QByteArray()};
    QVERIFY(b.open());
    b.form.show();
    b.device.stop();
    QTRY_VERIFY_WITH_TIMEOUT(b.links.VaCommParams.wasLost(), 10000);
    b.form.BtnDemarreTest->click();
    QCOMPARE(int(b.dialogs.shown().size()), 1);
    QVERIFY(b.dialogs.shown()[0].text.startsWith(kLost));
    QVERIFY(b.form.isVisible());
    QCOMPARE(b.form.state(), AcqState::Idle);
    // The buffer gauge no longer shows a full, healthy buffer.
    QTRY_COMPARE_WITH_TIMEOUT(b.form.LMDPgBufferComm->litBars(), 0, 5000);
    b.form.reject();
}

void TestAcquisition::escapeKeepsTheForm()
{
    Bench b{QByteArray()};
    b.form.show();
    QTest::keyClick(&b.form, Qt::Key_Escape);
    QVERIFY(b.form.isVisible());
    b.form.BtnQuitter->click();
    QVERIFY(!b.form.isVisible());
    QCOMPARE(b.form.state(), AcqState::Abandoned);
}

namespace {
const QString kCloseQuestion = QStringLiteral("L'acquisition n'est pas terminée : ");

// Closes the form as the operator does: its close box or "Abandonner".
void closeForm(TAcquisitionForm& form, bool closeBox)
{
    if (closeBox)
        form.close();
    else
        form.BtnQuitter->click();
}
}

void TestAcquisition::closeMidRod_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<int>("answer");
    QTest::newRow("Abandonner, end the test") << false << int(plat::mrYes);
    QTest::newRow("close box, end the test") << true << int(plat::mrYes);
    QTest::newRow("close box, drop the measures") << true << int(plat::mrNo);
    QTest::newRow("Abandonner, go back") << false << int(plat::mrCancel);
}

void TestAcquisition::closeMidRod()
{
    QFETCH(bool, closeBox);
    QFETCH(int, answer);
    const QByteArray rod = longRod();
    Bench b(rod);
    b.device.rate = answer == plat::mrCancel ? 20000 : 5760;
    b.form.setSilenceInterval(20000);   // no rod end: only the operator ends this rod
    QVERIFY(b.open());
    int pausedAt = -1;
    bool decodedWhileAsked = false;
    bool rodSentWhileAsked = true;
    b.dialogs.onMessage = [&](const plat::ScriptedDialogs::Shown& s) {
        if (!s.text.startsWith(kCloseQuestion))
            return int(plat::mrNone);
        // The stream keeps coming while the operator reads: nothing of it is decoded meanwhile.
        // Before going back he waits for the rest of the rod: no byte comes after the question.
        pausedAt = b.form.decoder().counter();
        if (answer == plat::mrCancel)
            rodSentWhileAsked = QTest::qWaitFor([&] { return !b.device.streaming(); }, 20000);
        QTest::qWait(300);
        decodedWhileAsked = b.form.decoder().counter() != pausedAt || b.form.TimerDelai->isActive();
        return answer;
    };
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(b.form.ListeMesures.count() >= 2, 20000);
    closeForm(b.form, closeBox);

    QCOMPARE(int(b.dialogs.shown().size()), 1);
    const plat::ScriptedDialogs::Shown& asked = b.dialogs.shown()[0];
    const int blowsAsked = asked.text.mid(kCloseQuestion.size()).section(u'\u00A0', 0, 0).toInt();
    // No line break between a number and its unit.
    QCOMPARE(asked.text, QStringLiteral("L'acquisition n'est pas terminée : %1\u00A0coups mesurés, profondeur "
                                        "%2\u00A0m, 1\u00A0tige.\nQue voulez-vous faire ?")
                             .arg(blowsAsked)
                             .arg(b.form.LabProfAtteinte->text()));
    QVERIFY(asked.buttons == plat::mbYesNoCancel);
    QCOMPARE(asked.texts, (plat::ButtonTexts{{plat::mbYes, "&Terminer le test"},
                                            {plat::mbNo, "A&bandonner les mesures"},
                                            {plat::mbCancel, "&Revenir à l'acquisition"}}));
    QVERIFY(rodSentWhileAsked);
    QVERIFY(!decodedWhileAsked);

    if (answer == plat::mrCancel) {
        // Back to the acquisition: the bytes that waited are decoded, the rod goes on to its end.
        QVERIFY(b.form.isVisible());
        QCOMPARE(b.form.state(), AcqState::Acquiring);
        QTRY_COMPARE_WITH_TIMEOUT(b.form.decoder().counter(), int(rod.size()), 20000);
        QCOMPARE(b.form.ListeMesures.count(), 13);
        QVERIFY(b.form.TimerDelai->isActive());
        b.dialogs.onMessage = nullptr;
        b.dialogs.answer(plat::mrYes);
        closeForm(b.form, closeBox);
        QCOMPARE(int(b.dialogs.shown().size()), 2);
        QVERIFY(b.dialogs.shown()[1].text.startsWith(kCloseQuestion + QStringLiteral("13\u00A0coups mesurés")));
    } else {
        QCOMPARE(b.form.ListeMesures.count(), blowsAsked);
    }

    QVERIFY(!b.form.isVisible());
    // The rest command of the close, after the one of the end of the test.
    QCOMPARE(b.restCommands(), answer == plat::mrNo ? 1 : 2);
    if (answer == plat::mrNo) {
        QVERIFY(!b.form.Termine());
        QCOMPARE(b.form.state(), AcqState::Abandoned);
        return;
    }
    // The test keeps every blow and the rod's raw bytes, as a normal end does.
    QVERIFY(b.form.Termine());
    QCOMPARE(b.form.ListeMesures.items(), QStringList(b.form.ListeMesures.count(), QStringLiteral("76.4=1")));
    QCOMPARE(b.form.ListeImpulsions.size(), 1);
    QVERIFY(inflated(b.form.ListeImpulsions[0]) == rod.left(b.form.decoder().counter()));
}

void TestAcquisition::closeAfterNewRodWithoutImpulses_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Abandonner") << false;
    QTest::newRow("close box") << true;
}

void TestAcquisition::closeAfterNewRodWithoutImpulses()
{
    // Two rods driven, a third one asked for, then the operator changes his mind: nothing more
    // comes, so no silence ends the rod and "Démarrer test" is disabled. Closing must not lose the
    // two rods.
    QFETCH(bool, closeBox);
    const testsupport::UserLocaleScope user(QLocale(QLocale::French, QLocale::France));
    const QByteArray rod1 = testsupport::readBytes(testsupport::dataPath("impulses/rod1.bin"));
    const QByteArray rod2 = testsupport::readBytes(testsupport::dataPath("impulses/rod2.bin"));
    Bench b(rod1);
    QVERIFY(b.open());
    int refits = 0;
    b.dialogs.onMessage = [&](const plat::ScriptedDialogs::Shown& s) {
        if (s.text.startsWith(QStringLiteral("Voulez-vous installer")))
            return int(plat::mrYes);
        if (s.text.startsWith(QStringLiteral("Veuillez repositionner"))) {
            if (++refits == 1)
                b.device.play({Step::delay(StreamPause), Step::stream(rod2, 40000)});
            return int(plat::mrOk);
        }
        if (s.text.startsWith(kCloseQuestion))
            return int(plat::mrYes);
        return int(plat::mrNone);
    };
    b.start();
    QTRY_COMPARE_WITH_TIMEOUT(refits, 2, 30000);
    QTest::qWait(300);
    QCOMPARE(b.form.state(), AcqState::Acquiring);
    QVERIFY(!b.form.BtnDemarreTest->isEnabled());
    QVERIFY(!b.form.TimerDelai->isActive());
    closeForm(b.form, closeBox);

    QVERIFY(!b.form.isVisible());
    QVERIFY(b.form.Termine());
    QCOMPARE(b.dialogs.shownTexts().last(),
             QStringLiteral("L'acquisition n'est pas terminée : 5\u00A0coups mesurés, profondeur 0,512\u00A0m, "
                            "2\u00A0tiges.\nQue voulez-vous faire ?"));
    QCOMPARE(b.form.ListeMesures.items(),
             (QStringList{"76.4=1", "76.4=1", "76.4=1", "141.4=2", "141.4=2"}));
    // Both rods' records, and none for the rod that got no impulse.
    QCOMPARE(b.form.ListeImpulsions.size(), 2);
    QVERIFY(b.form.ListeImpulsions[0] == rawrecords::compress(rod1));
    QVERIFY(b.form.ListeImpulsions[1] == rawrecords::compress(rod2));
    QCOMPARE(b.restCommands(), 2);
}

void TestAcquisition::closeInsideRodEnd_data()
{
    QTest::addColumn<QString>("during");
    QTest::newRow("new-rod question") << QStringLiteral("Voulez-vous installer");
    QTest::newRow("refit message") << QStringLiteral("Veuillez repositionner");
}

void TestAcquisition::closeInsideRodEnd()
{
    // The form is told to close while a rod-end box is open and the operator ends the test: the
    // rod is recorded once, and the rod-end dialog stops there whatever its box answers.
    QFETCH(QString, during);
    const QByteArray rod1 = testsupport::readBytes(testsupport::dataPath("impulses/rod1.bin"));
    Bench b(rod1);
    QVERIFY(b.open());
    b.dialogs.onMessage = [&](const plat::ScriptedDialogs::Shown& s) {
        if (s.text.startsWith(kCloseQuestion))
            return int(plat::mrYes);
        if (s.text.startsWith(during))
            b.form.reject();
        if (s.text.startsWith(QStringLiteral("Voulez-vous installer")))
            return int(plat::mrYes);
        if (s.text.startsWith(QStringLiteral("Veuillez repositionner")))
            return int(plat::mrOk);
        return int(plat::mrNone);
    };
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(!b.form.isVisible(), 30000);
    QVERIFY(b.form.Termine());
    QCOMPARE(b.form.ListeMesures.items(), (QStringList{"76.4=1", "76.4=1", "76.4=1"}));
    QCOMPARE(b.form.ListeImpulsions.size(), 1);
    QVERIFY(inflated(b.form.ListeImpulsions[0]) == rod1);
    QCOMPARE(b.dialogs.shownTexts().filter(kCloseQuestion).size(), 1);
    QVERIFY(!b.shownText(QStringLiteral("Voulez-vous continuer")));
    // The rest command of the end, then the one of the close: the close sequence ran once.
    QCOMPARE(b.restCommands(), 2);
}

void TestAcquisition::opensMaximised()
{
    // Maximised even where nothing honours the state: the whole work area, not its first size.
    Bench b{QByteArray()};
    b.form.show();
    QVERIFY(b.form.windowState() & Qt::WindowMaximized);
    QCOMPARE(b.form.size(), b.form.screen()->availableGeometry().size());
    b.form.reject();
}

void TestAcquisition::longDebugRodStaysCheap()
{
    // 2,000,000 impulses with a sensor's jitter and a blow every 4,000, then a short rod.
    testsupport::ImpulseStreamBuilder s;
    for (int pos = 4300; pos < 2000000; pos += 4000)
        s.jitterTo(pos).spike();
    const QByteArray rod1 = s.bytes();
    const QByteArray rod2 = testsupport::readBytes(testsupport::dataPath("impulses/rod2.bin"));
    QTemporaryDir dir;
    testsupport::writeBytes(dir.filePath("base1.bin"), rod1);
    testsupport::writeBytes(dir.filePath("base2.bin"), rod2);

    Bench b{QByteArray()};
    b.links.ModeDebug = true;
    b.form.setSilenceInterval(60000);
    b.dialogs.answerFile(dir.filePath("base1.bin"));
    QElapsedTimer sinceAnswer;
    qint64 blocked = -1;
    b.dialogs.onMessage = [&](const plat::ScriptedDialogs::Shown& m) {
        if (m.text.startsWith(QStringLiteral("Voulez-vous installer"))) {
            sinceAnswer.start();
            return int(plat::mrYes);
        }
        if (m.text.startsWith(QStringLiteral("Veuillez repositionner"))) {
            blocked = sinceAnswer.elapsed();
            return int(plat::mrOk);
        }
        return int(plat::mrNone);
    };
    b.form.show();
    b.form.BtnDemo->click();
    QVERIFY(b.form.Termine());

    // Between "new rod" and the next box the rod's record is stored: finished, not compressed.
    QVERIFY2(blocked >= 0 && blocked < 100, qPrintable(QString::number(blocked)));
    QCOMPARE(b.form.ListeImpulsions.size(), 2);
    QVERIFY(b.form.ListeImpulsions[0].startsWith("\x78\xDA"));   // one zlib stream, level 9
    QVERIFY(b.form.ListeImpulsions[0] == rawrecords::compress(rod1));
    QVERIFY(inflated(b.form.ListeImpulsions[1]) == rod2);

    // The delay chart stays small enough to redraw, and keeps the rises of the blows.
    const auto& pts = b.form.delays().series[0].points;
    QVERIFY2(pts.size() >= 20000 && pts.size() <= 80000, qPrintable(QString::number(pts.size())));
    double top = 0;
    for (const auto& p : pts)
        top = std::max(top, p.y);
    QVERIFY(top >= 58);
    QVERIFY(pts.last().x > 1900000);
    b.form.reject();
}

void TestAcquisition::idleNoiseKeepsMemoryFlat()
{
    // Noise on the measures link while no acquisition runs: nobody reads the link, so its buffer
    // fills and stays full. The whole episode gives one overflow line, the link keeps no more
    // than its buffer, and the program's memory stays flat however long the noise lasts.
    Bench b{QByteArray()};
    QVERIFY(b.open());
    QByteArray noise(6 << 20, Qt::Uninitialized);
    QRandomGenerator random(33);
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    b.device.play({Step::stream(noise, 1 << 20)});

    QTRY_VERIFY_WITH_TIMEOUT(b.form.memoLineCount() >= 1, 30000);
    const qint64 heapAtStart = testsupport::heapInUse();
    const qint64 rssAtStart = testsupport::residentBytes();
    QVERIFY(heapAtStart > 0 && rssAtStart > 0);
    qint64 heap = heapAtStart;
    qint64 rss = rssAtStart;
    qint64 waiting = 0;
    const qint64 streamedAtStart = b.device.streamed();
    while (b.device.streaming()) {
        QTest::qWait(100);
        heap = std::max(heap, testsupport::heapInUse());
        rss = std::max(rss, testsupport::residentBytes());
        waiting = std::max(waiting, b.links.VaCommParams.bytesWaiting());
    }
    // Most of the noise came after the buffer was full.
    QVERIFY2(b.device.streamed() - streamedAtStart > (3 << 20), qPrintable(QString::number(streamedAtStart)));
    QCOMPARE(b.form.memoLineCount(), 1);
    QCOMPARE(b.form.MemoMesures->toPlainText(), QStringLiteral("Communication input buffer overflow"));
    // The link's buffer, and what the kernel's terminal buffer still holds.
    QVERIFY2(waiting <= plat::SerialLink::RxBufferSize + 65536, qPrintable(QString::number(waiting)));
    QVERIFY2(heap - heapAtStart < (4 << 20), qPrintable(QStringLiteral("%1 -> %2").arg(heapAtStart).arg(heap)));
    // Under the sanitizer the resident memory also holds what was freed, held back on purpose.
    if (!testsupport::underAddressSanitizer())
        QVERIFY2(rss - rssAtStart < (8 << 20), qPrintable(QStringLiteral("%1 -> %2").arg(rssAtStart).arg(rss)));

    // A reader that empties the buffer ends the episode: the next flood is a new one.
    QTRY_COMPARE_WITH_TIMEOUT(b.links.VaCommParams.bytesWaiting(), qint64(plat::SerialLink::RxBufferSize), 10000);
    b.links.VaCommParams.readAll();
    b.device.play({Step::stream(noise.left(plat::SerialLink::RxBufferSize + (64 << 10)), 1 << 20)});
    QTRY_COMPARE_WITH_TIMEOUT(b.form.memoLineCount(), 2, 30000);
}

void TestAcquisition::logKeepsItsLastLines()
{
    // Line errors in numbers: the log keeps its last lines and "Nombre de coups" still counts
    // every line written since the show.
    Bench b{QByteArray()};
    b.form.show();
    for (int i = 0; i < 2100; ++i)
        b.links.dxBarLargeButton2Click();   // the five line-error texts each time
    QCOMPARE(b.form.memoLineCount(), 10500);
    const QTextDocument* log = b.form.MemoMesures->document();
    QCOMPARE(log->blockCount(), TAcquisitionForm::MemoMaxLines);
    QCOMPARE(log->firstBlock().text(), QStringLiteral("Communication break condition detected"));
    QCOMPARE(log->lastBlock().text(), QStringLiteral("Communication input buffer overflow"));
    b.form.reject();
    // The next show starts an empty log with the same bound.
    b.form.show();
    QCOMPARE(b.form.memoLineCount(), 0);
    QCOMPARE(b.form.MemoMesures->maximumBlockCount(), TAcquisitionForm::MemoMaxLines);
    b.form.reject();
}

QTEST_MAIN(TestAcquisition)
#include "tst_acquisition.moc"
