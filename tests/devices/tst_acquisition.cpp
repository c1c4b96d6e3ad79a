// The acquisition form and the real link code against a simulated penetrometer on a pty.
#include "devices/AcquisitionForm.h"
#include "devices/DeviceLinks.h"
#include "devices/RawRecords.h"
#include "model/Settings.h"
#include "platform/Dialogs.h"
#include "platform/SerialLink.h"
#include "platform/chart/ChartWidget.h"
#include "support/ImpulseStreamBuilder.h"
#include "support/TestSupport.h"
#include "support/sim/PtyDevice.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using sim::Step;

namespace {

// Gives an empty array when the file cannot be opened; the first test checks for that, the others
// pass whatever they get.
QByteArray readFixture(const QString& name)
{
    QFile f(testsupport::dataPath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Acknowledges the start only at a given try, then streams a rod after a short pause
// (the form purges the link right after the acknowledge).
class Penetrometer : public sim::Penetrometer {
public:
    // Counts every 0xD8 byte received, answered or not; the tests read it with load().
    std::atomic<int> starts{0};
    // The try whose 0xD8 gets an answer. With 3, the first two get none; with 99, none of the
    // form's six tries do.
    int ackAt = 1;
    QByteArray rod;
    // Stream rate given to Step::stream; abandonSendsRest lowers it so the rod is still streaming
    // when it gives up.
    int rate = 40000;

    // How often byte b appears among all the bytes received so far.
    int count(std::uint8_t b) const { return int(received().count(char(b))); }

protected:
    // A 0xD8 before try ackAt gets no reply; from try ackAt on, it plays 0x2A, a 300 pause, then
    // the whole rod. Every other byte goes to the base device.
    void onByte(std::uint8_t b) override
    {
        if (b == 0xD8) {
            if (++starts < ackAt)
                return;
            play({Step::send({0x2A}), Step::delay(300), Step::stream(rod, rate)});
            return;
        }
        sim::Penetrometer::onByte(b);
    }
};

// Members are built in the order they are declared, so history exists before the form that takes
// it, and dialogs exists before anything that shows a message; the tests queue answers in the
// order the form asks its questions.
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
        // Raw impulses are stored, so the tests can compare ListeImpulsions with the bytes sent.
        ConfigurationDlg().StoreImpulsions = true;
        links.ConfigAppareil.NumSerie = QStringLiteral("ABC");
        links.ConfigAppareil.NbImpuls = 42350;
        links.ConfigAppareil.Facteur = 3251;
        links.ConfigAppareil.Seuil = 20;
        form.setDeviceLinks(&links);
        // Short by default; the tests that wait for a silence to end the test raise it to 2000.
        form.setSilenceInterval(600);
    }
    // False if the pty cannot start; otherwise the result of opening the link at 57600 on its
    // path.
    bool open()
    {
        if (!device.start())
            return false;
        links.VaCommParams.setDevicePath(device.path());
        links.VaCommParams.setBaudRate(57600);
        return links.VaCommParams.open();
    }
    // Shown first, then the start button is clicked; the start tries have already run when the
    // click returns, since the tests check starts straight after.
    void start()
    {
        form.show();
        form.BtnDemarreTest->click();
    }
    // True if any message shown so far begins with prefix.
    bool shownText(const QString& prefix) const
    {
        for (const auto& s : dialogs.shown())
            if (s.text.startsWith(prefix))
                return true;
        return false;
    }
};

// A failed inflate gives "?" instead of an empty array, so it cannot compare equal to an empty
// input.
QByteArray inflated(const QByteArray& record)
{
    QByteArray out;
    return rawrecords::inflate(record, out) == rawrecords::InflateStatus::Ok ? out : QByteArray("?");
}

} // namespace

class TestAcquisition : public QObject {
    Q_OBJECT
private slots:
    void startAtThirdTryThenSilenceEndsTheTest();
    void twoRods();
    void targetReachedStopsTheMotor();
    void abandonSendsRest();
    void noAcknowledgeWarns();
    void smallImpulseCountRefused();
    void rodEndInsideReceiveStopsReading();
    void replayOfSeries();
    void extractionCommand();
    void gaugeColours_data();
    void gaugeColours();
};

// Three start tries before the acknowledge, then a two-second silence ends the rod; "No" twice
// closes the form, and the bytes sent must begin with the three tries and include no 0xE1.
void TestAcquisition::startAtThirdTryThenSilenceEndsTheTest()
{
    const QByteArray rod = readFixture("impulses/rod1.bin");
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
    QTRY_VERIFY_WITH_TIMEOUT(!b.form.isVisible(), 15000);

    QVERIFY(b.form.Termine);
    QCOMPARE(b.form.ListeMesures.items(), (QStringList{"76.4=1", "76.4=1", "76.4=1"}));
    QCOMPARE(b.form.memoLineCount(), 3);
    QCOMPARE(b.form.LabNbCoups->text(), QStringLiteral("3"));
    QCOMPARE(b.form.LabNbImpuls->text(), QString::number(rod.size()));
    QCOMPARE(b.form.ListeImpulsions.size(), 1);
    QVERIFY(inflated(b.form.ListeImpulsions[0]) == rod);
    QVERIFY(b.shownText("Voulez-vous installer une nouvelle tige ?"));
    QVERIFY(b.shownText("Voulez-vous continuer l'acquisition ?"));
    QVERIFY(b.device.waitReceived(5, 2000));
    QCOMPARE(b.device.received().left(3), QByteArray("\xD8\xD8\xD8"));
    QVERIFY(b.device.count(0xDA) >= 1);
    QCOMPARE(b.device.count(0xE1), 0);
}

// "Yes" at the end of rod 1 asks for a second rod; the hook answers the prompt to reposition by
// streaming rod2, and returns mrNone for every other message.
void TestAcquisition::twoRods()
{
    const QByteArray rod1 = readFixture("impulses/rod1.bin");
    const QByteArray rod2 = readFixture("impulses/rod2.bin");
    Bench b(rod1);
    QVERIFY(b.open());
    b.dialogs.answer(plat::mrYes);     // rod 1: new rod
    b.dialogs.answer(plat::mrNo);      // rod 2: no new rod
    b.dialogs.answer(plat::mrNo);      // and stop
    b.dialogs.onMessage = [&](const plat::ScriptedDialogs::Shown& s) {
        if (s.text.startsWith(QStringLiteral("Veuillez repositionner"))) {
            // The operator fits the rod; the device streams once the link was purged.
            b.device.play({Step::delay(300), Step::stream(rod2, 40000)});
            return int(plat::mrOk);
        }
        return int(plat::mrNone);
    };
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(!b.form.isVisible(), 15000);
    QVERIFY(b.form.Termine);
    QCOMPARE(b.form.ListeMesures.items(),
             (QStringList{"76.4=1", "76.4=1", "76.4=1", "141.4=2", "141.4=2"}));
    QCOMPARE(b.form.ListeImpulsions.size(), 2);
    QVERIFY(inflated(b.form.ListeImpulsions[0]) == rod1);
    QVERIFY(inflated(b.form.ListeImpulsions[1]) == rod2);
    // The depth reached after both rods.
    QCOMPARE(b.form.LabProfAtteinte->text(), QStringLiteral("0.512"));
}

// Automatic stop at 0.10 m; the rod goes deeper, so the motor stop is sent exactly twice, and the
// first one comes before the first 0xDA.
void TestAcquisition::targetReachedStopsTheMotor()
{
    Bench b(readFixture("impulses/rod1.bin"));
    QVERIFY(b.open());
    b.form.ArretAuto = true;
    b.form.ProfVisee = 0.10;
    b.form.ProfMaxGraphique = 0.10;
    b.dialogs.answer(plat::mrNo);
    b.dialogs.answer(plat::mrNo);
    b.start();
    QVERIFY(b.form.LabArretAuto->text() == QStringLiteral("Activé - Arrêt à 0.100m"));
    QTRY_VERIFY_WITH_TIMEOUT(!b.form.isVisible(), 15000);
    // The axes grow to hold the depth (0.229 m) and the largest penetration.
    QCOMPARE(b.form.penetrogram().yAxis.maximum, 1.0);
    QCOMPARE(b.form.penetrogram().xAxis.maximum, 76.3985);
    // At the second blow (0.153 m) and again at the third.
    QTRY_COMPARE_WITH_TIMEOUT(b.device.count(0xE1), 2, 2000);
    const QByteArray got = b.device.received();
    QVERIFY(got.indexOf('\xE1') < got.indexOf('\xDA'));
}

// Stop and quit mid-stream: exactly three bytes go out, 0xD8, 0xE1, 0xDA, and no message is shown;
// the form closes with neither Termine nor EnCours set.
void TestAcquisition::abandonSendsRest()
{
    // A long rod at the line rate: still streaming when the operator gives up.
    testsupport::ImpulseStreamBuilder s;
    s.spikeAt(4300).spikeAt(8300).steady(20000);
    Bench b(s.bytes());
    b.device.rate = 5760;
    QVERIFY(b.open());
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(b.form.decoder().counter() > 1000, 10000);
    b.form.BtnArretMoteur->click();
    b.form.BtnQuitter->click();
    QVERIFY(!b.form.isVisible());
    QVERIFY(!b.form.Termine);
    QVERIFY(!b.form.EnCours());
    QVERIFY(b.device.waitReceived(3, 2000));
    QCOMPARE(b.device.received(), QByteArray("\xD8\xE1\xDA"));
    QVERIFY(b.dialogs.shown().empty());
}

// The device never answers: after six tries, one warning, and the form is back where it started,
// with its start button enabled.
void TestAcquisition::noAcknowledgeWarns()
{
    Bench b(QByteArray(), 99);
    QVERIFY(b.open());
    b.start();
    QCOMPARE(b.device.starts.load(), 6);
    QCOMPARE(int(b.dialogs.shown().size()), 1);
    QCOMPARE(b.dialogs.shown()[0].text,
             QStringLiteral("Le pénétromètre n'a pas validé le passage en mode acquisition..."));
    QVERIFY(b.dialogs.shown()[0].type == plat::MsgType::Warning);
    QVERIFY(b.form.BtnDemarreTest->isEnabled());
    QVERIFY(!b.form.EnCours());
    QVERIFY(b.form.isVisible());
    b.form.reject();
}

// The impulse count is lowered after construction, replacing 42350; the form refuses with one
// error before any byte is sent.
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

// After 14117 steady bytes the rod ends inside the receive handler; the 6000 bytes after it must
// leave the counter at 14117.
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
    QTRY_VERIFY_WITH_TIMEOUT(!b.form.isVisible(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!b.device.streaming(), 5000);
    QTest::qWait(200);
    QCOMPARE(b.form.ListeMesures.items(), QStringList{"0.0=1"});
    QCOMPARE(b.form.decoder().counter(), 14117);
    QVERIFY(b.form.Termine);
}

void TestAcquisition::replayOfSeries()
{
    QTemporaryDir dir;
    const QByteArray rod1 = readFixture("impulses/rod1.bin");
    const QByteArray rod2 = readFixture("impulses/rod2.bin");
    // Each QFile closes at the end of its iteration, so both files are complete on disk before the
    // replay reads them.
    for (auto [name, bytes] : {std::pair{"base1.bin", rod1}, std::pair{"base2.bin", rod2}}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A closed link and ModeDebug: the replay button and the delay panel show, and the replay runs
    // before click() returns.
    Bench b{QByteArray()};   // the link stays closed: a replay needs no device
    b.links.ModeDebug = true;
    b.form.setSilenceInterval(2000);
    plat::FileDialogResult chosen;
    chosen.accepted = true;
    chosen.files = QStringList{dir.filePath("base1.bin")};
    b.dialogs.answerFile(chosen);
    b.dialogs.answer(plat::mrYes);    // after base1: new rod
    b.form.show();
    QVERIFY(b.form.BtnDemo->isVisible());
    QVERIFY(b.form.PanelDelais->isVisible());
    b.form.BtnDemo->click();

    QVERIFY(b.form.Termine);
    QVERIFY(b.form.isVisible());   // debug mode keeps the form open
    QCOMPARE(b.form.ListeMesures.items(), (QStringList{"76.4=1", "76.4=1", "76.4=1", "141.4=2", "141.4=2"}));
    QCOMPARE(b.form.ListeImpulsions.size(), 2);
    QVERIFY(inflated(b.form.ListeImpulsions[0]) == rod1);
    QVERIFY(inflated(b.form.ListeImpulsions[1]) == rod2);
    // The counter runs on across replayed rods.
    QCOMPARE(b.form.decoder().counter(), int(rod1.size() + rod2.size()));
    QCOMPARE(b.form.delays().series[0].count(), int(rod1.size() + rod2.size()));
    QCOMPARE(b.form.penetrogram().series[0].count(), 5);
    b.form.reject();
}

// Names are "<job> - <test> - <n>.bin", with n counted from 1 and "/" in the test number turned
// into "_": "../3" gives "Job - .._3 - 1.bin".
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
    // The rows sit on each side of each colour change: 3 and 4, 7 and 8, and 21, the last of the
    // 22 bars.
    QTest::newRow("0") << 0 << QColor(255, 0, 0);
    QTest::newRow("3") << 3 << QColor(255, 0, 0);
    QTest::newRow("4") << 4 << QColor(255, 255, 0);
    QTest::newRow("7") << 7 << QColor(255, 255, 0);
    QTest::newRow("8") << 8 << QColor(0, 217, 0);
    QTest::newRow("21") << 21 << QColor(0, 217, 0);
}

// The colour check uses the row's data; the gauge check is the same on every row.
void TestAcquisition::gaugeColours()
{
    QFETCH(int, bar);
    QFETCH(QColor, colour);
    QCOMPARE(TAcquisitionForm::LMDPgBufferCommGetColor(bar), colour);
    BufferGauge g;
    g.setMaximum(262144);
    g.setValue(262144);
    QCOMPARE(g.litBars(), 22);
    // 262144 / 22 is 11915 in integers, times 3 is 35745, which lights exactly 3 bars.
    g.setValue(262144 / 22 * 3);
    QCOMPARE(g.litBars(), 3);
}

QTEST_MAIN(TestAcquisition)
#include "tst_acquisition.moc"
