// The acquisition command end to end on pseudo-terminals: the simulated penetrometer (block and
// impulse stream), the acquisition console (battery poll) and a GPS receiver, the real link
// code and forms; the job file saved at the end is read back with kldtool.
#include "devices/ui/AcquisitionCommand.h"
#include "devices/ui/AcquisitionForm.h"
#include "devices/DeviceLinks.h"
#include "devices/GpsLink.h"
#include "devices/RawRecords.h"
#include "devices/ui/SaisieNouveauTestForm.h"
#include "devices/ui/DeviceNotices.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "support/AcquisitionSupport.h"
#include "support/ModalDriver.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "support/sim/GpsReceiver.h"
#include "support/sim/PtyDevice.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>


namespace {

// Sense T, 1 January 2020, N 42,350, F 3,251, S 20, 64.0 kg, 750 mm, "ABC".
const QByteArray kBlock = sim::bytes({0x54, 0x00, 0xAB, 0x37, 0x00, 0xA5, 0x6E, 0x0C, 0xB3, 0x00, 0x14, 0x02, 0x80,
                                      0x02, 0xEE, 0x03, 0x41, 0x42, 0x43});

// What the operator does in each modal window while the command runs.
class Operator : public testsupport::ModalDriver {
public:
    // Called with the new-test form the first time one is shown; tests set it to fill the fields
    // and press a button, and leaving it empty leaves the form to whatever the command does on its
    // own.
    std::function<void(TSaisieNouveauTestForm&)> onNewTest;
    std::function<void(TAcquisitionForm&)> onAcquisition;
    bool newTestSeen = false;
    bool acquisitionSeen = false;
    // Set by the whileShown hook when the console poll timer is found active with the acquisition
    // form up; the tests that check it expect it to stay false, so the poll must be stopped for
    // the whole form.
    bool pollDuringAcquisition = false;   // the battery poll was seen running meanwhile
    // Stays null until Bench sets it; while null, whileShown cannot look at the poll timer and
    // pollDuringAcquisition never turns true.
    TDeviceLinks* links = nullptr;

    Operator()
    {
        // Tells the two forms apart with qobject_cast, marks the one seen, then hands it to the
        // matching callback when one is set.
        onShown = [this](QWidget* w) {
            if (auto* f = qobject_cast<TSaisieNouveauTestForm*>(w)) {
                newTestSeen = true;
                if (onNewTest) onNewTest(*f);
            } else if (auto* a = qobject_cast<TAcquisitionForm*>(w)) {
                acquisitionSeen = true;
                if (onAcquisition) onAcquisition(*a);
            }
        };
        whileShown = [this](QWidget* w) {
            if (qobject_cast<TAcquisitionForm*>(w) && links && links->TimerCommOSD.isActive())
                pollDuringAcquisition = true;
        };
    }
};

// Members are built in declaration order, so settings comes before job, links before gps, and
// history before acquisitionForm, each of which takes the earlier one in its initializer.
struct Bench {
    plat::ScriptedDialogs dialogs;
    testsupport::AcquisitionPenetrometer penetro;
    sim::AcquisitionUnit console;
    sim::GpsReceiver receiver;
    QTemporaryDir dir;
    Settings settings;
    TRapportPenetro job{settings};
    TDeviceLinks links;
    TGpsLink gps{links};
    BlowHistory history;
    TSaisieNouveauTestForm newTestForm;
    TAcquisitionForm acquisitionForm{history};
    Operator op;
    // Counters bumped by the save and refresh callbacks of command(), read by the tests to tell
    // how often the command saved or refreshed.
    int saves = 0;
    int refreshes = 0;

    Bench()
    {
        // The trailing slash matters if the report directory is joined to file names by plain
        // concatenation.
        settings.RepertoireRapports = dir.path() + u'/';
        settings.StoreImpulsions = true;
        // Impulse storage is turned on in both the settings and the configuration dialog object;
        // the tests then expect one compressed impulse record per test.
        ConfigurationDlg().StoreImpulsions = true;
        penetro.setConfigBlock(kBlock);
        // Link notices go through message boxes, which is how measuresLinkLost finds the lost-link
        // text among the scripted dialogs.
        ShowNoticesInBoxes(links);
        acquisitionForm.setDeviceLinks(&links);
        acquisitionForm.setSilenceInterval(1500);
        op.links = &links;
        job.NomFichier = dir.filePath(QStringLiteral("Chantier 12.KLD"));
    }
    // Opens the measures, console and GPS links on the simulators (GPS model 0).
    bool open(bool measures = true)
    {
        if (!penetro.start() || !console.start() || !receiver.start())
            return false;
        // The ini numbers the simulators 1 to 3, while the settings ports below count from 0:
        // PortParams 0 takes entry 1 (the penetrometer), which the lost-link message then names
        // COM1.
        links.IniPath = testsupport::writePortsIni(dir, {{1, penetro.path()}, {2, console.path()}, {3, receiver.path()}});
        settings.LiaisonParams = measures;
        settings.LiaisonOSD = true;
        settings.LiaisonGPS = true;
        settings.PortParams = 0;
        settings.PortOSD = 1;
        settings.PortGPS = 2;
        settings.ModeleGPS = 0;
        links.OpenLinks(settings);
        // The measures link must be open exactly when asked, so open(false) succeeds only when
        // that link stayed closed and the other two opened.
        return links.VaCommOSD.isOpen() && links.VaCommGPS.isOpen() && links.VaCommParams.isOpen() == measures;
    }
    TAcquisitionCommand command()
    {
        // Hands the command the links, job and both forms by reference, plus three callbacks: the
        // current GPS position, a save that writes the file and clears Modifie, and a refresh that
        // only counts.
        return {links,
                job,
                newTestForm,
                acquisitionForm,
                [this] { return gps.PositionGPS; },
                [this] {
                    ++saves;
                    job.SaveToFile();
                    job.Modifie = false;
                },
                [this] { ++refreshes; }};
    }
    // The penetrometer streams the rod once the form has purged the link after the start.
    void streamRod(const QByteArray& rod) { testsupport::streamRodsWhenAcquiring(acquisitionForm.session(), penetro, {rod}); }
};

// Second box of a failed configuration read; configurationCutShort expects it as the only box.
const QString kConfigFailed =
    QStringLiteral("La réception des données d'étalonnage a échoué.\nImpossible de lancer une nouvelle acquisition.");

QJsonObject dumpJob(const QString& path)
{
    QProcess dump;
    dump.start(testsupport::toolPath(QStringLiteral("kldtool")), {QStringLiteral("dump"), path});
    // A timeout of 60 s or a non-zero exit yields an empty object, so every later field comparison
    // fails instead of the test hanging.
    if (!dump.waitForFinished(60000) || dump.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(dump.readAllStandardOutput()).object();
}

} // namespace

// Each slot builds its own Bench, so simulators, temporary directory and links never carry over
// between tests.
class TestAcquisitionCommand : public QObject {
    Q_OBJECT
private slots:
    void jobFullRefusedBeforeTheDevice();
    void measuresLinkClosed();
    void configurationNotAnswered();
    void configurationCutShort();
    void measuresLinkLost();
    void cancelledForm();
    void abandonedAcquisition();
    void closedWithBlowsKeepsTheTest();
    void pollStaysOffWithoutConsole();
    void newTestNotSaved();
    void endToEndSavedJob();
};

void TestAcquisitionCommand::jobFullRefusedBeforeTheDevice()
{
    // A job holding all the tests its file can: said before a test is driven that it could not
    // keep; the penetrometer is not asked anything.
    Bench b;
    QVERIFY(b.open());
    // Clears what the penetrometer has heard so far; anything received after this can only come
    // from the command.
    b.penetro.clearReceived();
    // 32767 is the largest count the message names; filling up to it is what triggers the refusal.
    while (b.job.NbTests() < 32767)
        b.job.AddTest();
    QCOMPARE(MenuAcquisitionQuiloClick(b.command()), AcquisitionOutcome::JobFull);
    QCOMPARE(b.dialogs.shownTexts(),
             QStringList{"Acquisition impossible : le rapport compte déjà 32767 essais.\n"
                         "Un rapport ne peut pas contenir plus de 32767 essais.\n"
                         "Enregistrez-le et commencez un nouveau rapport."});
    QVERIFY(b.dialogs.shown()[0].type == plat::MsgType::Error);
    QVERIFY(!b.op.newTestSeen);
    QCOMPARE(b.job.NbTests(), 32767);
    QCOMPARE(b.refreshes, 0);
    // Gives any stray request 200 ms to reach the simulator before checking that nothing was sent.
    QTest::qWait(200);
    QCOMPARE(b.penetro.received(), QByteArray());

    // One test fewer: the command goes to the device.
    b.job.DeleteTest(1);
    // With 32766 tests the command goes on to read the device and show the new-test form, where
    // the operator cancels.
    b.op.onNewTest = [](TSaisieNouveauTestForm& f) { f.BtnAnnuler->click(); };
    QCOMPARE(MenuAcquisitionQuiloClick(b.command()), AcquisitionOutcome::Cancelled);
    QVERIFY(b.op.newTestSeen);
}

void TestAcquisitionCommand::measuresLinkClosed()
{
    Bench b;
    // The measures link stays closed while the console and GPS links open.
    QVERIFY(b.open(false));
    QElapsedTimer t;
    t.start();
    QCOMPARE(MenuAcquisitionQuiloClick(b.command()), AcquisitionOutcome::NoConfiguration);
    // Under 400 ms shows the command reports at once instead of waiting for calibration data that
    // cannot arrive.
    QVERIFY(t.elapsed() < 400);   // no wait on a link that is not there
    QCOMPARE(b.dialogs.shownTexts(), (QStringList{"La réception des données d'étalonnage a échoué.", kConfigFailed}));
    QVERIFY(!b.op.newTestSeen);
    QCOMPARE(b.refreshes, 0);
    QCOMPARE(b.job.NbTests(), 0);
}

void TestAcquisitionCommand::configurationNotAnswered()
{
    Bench b;
    // An empty reply registered for that request byte, so the configuration request gets no answer
    // and the read times out.
    b.penetro.on(0xD4, {});   // silent
    QVERIFY(b.open());
    QCOMPARE(MenuAcquisitionQuiloClick(b.command()), AcquisitionOutcome::NoConfiguration);
    QCOMPARE(b.dialogs.shownTexts(), (QStringList{"La réception des données d'étalonnage a échoué.", kConfigFailed}));
    // The second box is the refusal, shown as an error.
    QVERIFY(b.dialogs.shown()[1].type == plat::MsgType::Error);
    QVERIFY(!b.op.newTestSeen);
    QCOMPARE(b.refreshes, 0);
}

void TestAcquisitionCommand::configurationCutShort()
{
    // A block ending after the threshold fails without a message of its own: one box.
    Bench b;
    // Keeps 11 of the 19 bytes of the block, so the data stops partway.
    b.penetro.setConfigBlock(kBlock.left(11));
    QVERIFY(b.open());
    QCOMPARE(MenuAcquisitionQuiloClick(b.command()), AcquisitionOutcome::NoConfiguration);
    QCOMPARE(b.dialogs.shownTexts(), QStringList{kConfigFailed});
    QVERIFY(!b.op.newTestSeen);
}

void TestAcquisitionCommand::measuresLinkLost()
{
    // The penetrometer unplugged before the command: one box names the link, none blames the
    // calibration data.
    Bench b;
    QVERIFY(b.open());
    b.penetro.stop();
    // Waits up to 10 s for the link to notice the device is gone before the command runs.
    QTRY_VERIFY_WITH_TIMEOUT(b.links.VaCommParams.wasLost(), 10000);
    QCOMPARE(MenuAcquisitionQuiloClick(b.command()), AcquisitionOutcome::NoConfiguration);
    QCOMPARE(b.dialogs.shownTexts(), QStringList{"La liaison avec le pénétromètre (COM1) a été perdue."});
    QVERIFY(!b.op.newTestSeen);
    QCOMPARE(b.job.NbTests(), 0);
}

void TestAcquisitionCommand::cancelledForm()
{
    Bench b;
    QVERIFY(b.open());
    b.op.onNewTest = [](TSaisieNouveauTestForm& f) { f.BtnAnnuler->click(); };
    QCOMPARE(MenuAcquisitionQuiloClick(b.command()), AcquisitionOutcome::Cancelled);
    QVERIFY(b.op.newTestSeen);
    QVERIFY(!b.op.acquisitionSeen);
    QCOMPARE(b.refreshes, 0);
    QVERIFY(b.dialogs.shown().empty());
    // The serial number from the last three bytes of the block is kept even though the operator
    // cancelled, showing the configuration was read first.
    QCOMPARE(b.links.ConfigAppareil.NumSerie, QStringLiteral("ABC"));
}

void TestAcquisitionCommand::abandonedAcquisition()
{
    Bench b;
    QVERIFY(b.open());
    b.op.onNewTest = [](TSaisieNouveauTestForm& f) {
        // A target depth of 1.00 lets the start button launch the acquisition.
        f.EditProfVisee->setText(QStringLiteral("1.00"));
        f.BtnLancer->click();
    };
    b.op.onAcquisition = [](TAcquisitionForm& a) { a.BtnQuitter->click(); };
    QCOMPARE(MenuAcquisitionQuiloClick(b.command()), AcquisitionOutcome::Abandoned);
    QVERIFY(b.op.acquisitionSeen);
    QCOMPARE(b.job.NbTests(), 0);
    QVERIFY(!b.job.Modifie);
    // One refresh even though nothing was added; the job stays unmodified and nothing is saved.
    QCOMPARE(b.refreshes, 1);
    QCOMPARE(b.saves, 0);
    QVERIFY(b.dialogs.shown().empty());
    // The console poll runs again once the command is over.
    QVERIFY(b.links.TimerCommOSD.isActive());
}

void TestAcquisitionCommand::closedWithBlowsKeepsTheTest()
{
    // A rod driven, "new rod" answered, then nothing more comes: "Abandonner" and "Terminer le
    // test" make the test of the measured rod, as the end of a normal acquisition does.
    const QByteArray rod = testsupport::readBytes(testsupport::dataPath("impulses/rod1.bin"));
    Bench b;
    QVERIFY(b.open());
    b.streamRod(rod);
    b.op.onNewTest = [](TSaisieNouveauTestForm& f) {
        f.EditProfVisee->setText(QStringLiteral("1.00"));
        f.BtnLancer->click();
    };
    b.op.onAcquisition = [](TAcquisitionForm& a) { a.BtnDemarreTest->click(); };
    // Answers each box by its opening words: yes to a new rod, and on the reposition box it queues
    // a click on Quitter 300 ms later so the acquisition is left while waiting; yes to leaving an
    // unfinished acquisition, and no to anything else, which here is the save question.
    b.dialogs.onMessage = [&](const plat::ScriptedDialogs::Shown& s) {
        if (s.text.startsWith(QStringLiteral("Voulez-vous installer")))
            return int(plat::mrYes);
        if (s.text.startsWith(QStringLiteral("Veuillez repositionner"))) {
            QTimer::singleShot(300, &b.acquisitionForm, [&] { b.acquisitionForm.BtnQuitter->click(); });
            return int(plat::mrOk);
        }
        if (s.text.startsWith(QStringLiteral("L'acquisition n'est pas terminée")))
            return int(plat::mrYes);
        return int(plat::mrNo);   // save?
    };
    QCOMPARE(MenuAcquisitionQuiloClick(b.command()), AcquisitionOutcome::Added);
    QCOMPARE(b.dialogs.shownTexts().last(), QStringLiteral("Souhaitez vous enregistrer votre rapport ?"));
    QCOMPARE(b.refreshes, 1);
    QCOMPARE(b.job.NbTests(), 1);
    const TTestPenetro& t = *b.job.GetTest(1);
    // Three blows of 76.4 each: 3 x 76.4 = 229.2, which the reached depth below keeps as 229.
    QCOMPARE(t.Mesures.items(), (QStringList{"76.4=1", "76.4=1", "76.4=1"}));
    QCOMPARE(t.NbrCoups, QStringLiteral("3"));
    QCOMPARE(t.NbrTiges, QStringLiteral("1"));
    QCOMPARE(t.ProfAtteinte, QStringLiteral("229"));
    // Each drop height is the 750 mm from the configuration block.
    QCOMPARE(t.HauteursChute.items(), QStringList(3, QStringLiteral("750")));
    QCOMPARE(t.Impulsions.size(), 1);
    // The stored impulse record is the streamed rod after rawrecords::compress.
    QVERIFY(t.Impulsions[0] == rawrecords::compress(rod));
    QVERIFY(b.links.TimerCommOSD.isActive());
}

void TestAcquisitionCommand::pollStaysOffWithoutConsole()
{
    Bench b;
    QVERIFY(b.open());
    b.op.onNewTest = [](TSaisieNouveauTestForm& f) {
        f.EditProfVisee->setText(QStringLiteral("1.00"));
        f.BtnLancer->click();
    };
    // The console link goes away while the acquisition form is up: nothing to poll afterwards.
    b.op.onAcquisition = [&](TAcquisitionForm& a) {
        // Closing the console link inside the form leaves the poll timer off once the form is
        // left.
        b.links.VaCommOSD.close();
        a.BtnQuitter->click();
    };
    QCOMPARE(MenuAcquisitionQuiloClick(b.command()), AcquisitionOutcome::Abandoned);
    QVERIFY(!b.op.pollDuringAcquisition);
    QVERIFY(!b.links.TimerCommOSD.isActive());
}

void TestAcquisitionCommand::newTestNotSaved()
{
    const QByteArray rod = testsupport::readBytes(testsupport::dataPath("impulses/rod1.bin"));
    // An empty file would give a test with no blows and hide every later comparison.
    QVERIFY(!rod.isEmpty());
    Bench b;
    QVERIFY(b.open());
    b.streamRod(rod);
    // A previous test gives the prefill and the address fields.
    TTestPenetro* first = b.job.AddTest();
    first->ProfVisee = "1600";
    first->ProfPreTrou = "200";
    first->Operateur = "Jo";
    first->Adresse = "Rue Basse";
    first->Zones = QStringList{"q4;0.50;Sable;D1;D1q4"};
    first->LimiteRemblai = 1;
    // Cleared so that Modifie being true at the end can only come from the new test.
    b.job.Modifie = false;

    b.op.onNewTest = [](TSaisieNouveauTestForm& f) {
        // The test number is the next one after the existing test: one test gives 2.
        QCOMPARE(f.EditNumEssai->text(), QStringLiteral("2"));
        QCOMPARE(f.EditOperateur->text(), QStringLiteral("Jo"));
        // Auto stop is unchecked before starting, and the acquisition form then reads ArretAuto as
        // false.
        f.LMDCBArretAuto->setChecked(false);
        f.BtnLancer->click();
    };
    b.op.onAcquisition = [&](TAcquisitionForm& a) {
        // 1600 mm from the prefill reaches the form as metres through a float, so the comparison
        // uses 1.6f widened to double.
        QCOMPARE(a.ProfVisee, double(1.6f));
        QVERIFY(!a.ArretAuto);
        a.BtnDemarreTest->click();
    };
    // Queued answers are used in order: no new rod, no going on, and no to saving.
    b.dialogs.answer(plat::mrNo);   // new rod?
    b.dialogs.answer(plat::mrNo);   // go on?
    b.dialogs.answer(plat::mrNo);   // save?
    QVERIFY(b.links.TimerCommOSD.isActive());
    QCOMPARE(MenuAcquisitionQuiloClick(b.command()), AcquisitionOutcome::Added);
    QVERIFY(!b.op.pollDuringAcquisition);
    QVERIFY(b.links.TimerCommOSD.isActive());
    QCOMPARE(b.dialogs.shownTexts().last(), QStringLiteral("Souhaitez vous enregistrer votre rapport ?"));
    QVERIFY(b.dialogs.shown().back().buttons == plat::mbYesNo);
    // Answering no to saving leaves saves at 0 and Modifie true.
    QCOMPARE(b.saves, 0);
    QCOMPARE(b.refreshes, 1);
    QVERIFY(b.job.Modifie);
    QCOMPARE(b.job.NbTests(), 2);
    QCOMPARE(b.job.IndexCourant, 2);
    const TTestPenetro& t = *b.job.GetTest(2);
    QCOMPARE(t.NumEssai, QStringLiteral("2"));
    QCOMPARE(t.Mesures.items(), (QStringList{"76.4=1", "76.4=1", "76.4=1"}));
    QCOMPARE(t.NbrCoups, QStringLiteral("3"));
    QCOMPARE(t.ProfAtteinte, QStringLiteral("229"));
    QCOMPARE(t.ProfVisee, QStringLiteral("1600"));
    QCOMPARE(t.ProfPreTrou, QStringLiteral("200"));
    // Graphic depth is reached depth plus pre-hole: 229 + 200 = 429.
    QCOMPARE(t.ProfGraphique, QStringLiteral("429"));
    QCOMPARE(t.EtalonReference, QStringLiteral("ABC"));
    // The ram mass comes from the 64.0 kg in the configuration block, written without decimals.
    QCOMPARE(t.PoidsMouton, QStringLiteral("64"));
    QCOMPARE(t.HauteursChute.items(), QStringList(3, QStringLiteral("750")));
    QCOMPARE(t.Zones.items(), first->Zones.items());
    QCOMPARE(t.Adresse, QStringLiteral("Rue Basse"));
    QCOMPARE(t.Impulsions.size(), 1);
}

void TestAcquisitionCommand::endToEndSavedJob()
{
    const QString tool = testsupport::toolPath(QStringLiteral("kldtool"));
    // Skipped instead of failed when the dump tool is not there.
    if (!QFileInfo::exists(tool))
        QSKIP("kldtool is not built");
    const QByteArray rod = testsupport::readBytes(testsupport::dataPath("impulses/rod1.bin"));
    Bench b;
    QVERIFY(b.open());
    b.streamRod(rod);
    // The receiver keeps sending its position for the whole acquisition.
    b.receiver.repeat(sim::GpsReceiver::binaryFrame(sim::GpsReceiver::binaryFix(48.1173, -1.5, 545.4, 592.3, 12)),
                      200, 300);
    // Waits up to 10 s until the GPS link has read a frame, its DRMS being 12 as sent.
    QTRY_VERIFY_WITH_TIMEOUT(b.gps.PositionGPS.DRMS == 12.0, 10000);
    // Set on the job header; the saved test is expected to carry it as its address.
    b.job.Cartouche.Adresse = QStringLiteral("Place de l'Église");

    b.op.onNewTest = [](TSaisieNouveauTestForm& f) {
        // The comma is accepted as a decimal separator: 1,25 m is saved as 1250, and 0.3 m below
        // as 300.
        f.EditProfVisee->setText(QStringLiteral("1,25"));
        f.EditProfPreTrou->setText(QStringLiteral("0.3"));
        f.EditDiametre->setText(QString());
        f.EditOperateur->setText(QStringLiteral("Zoé"));
        f.BtnLancer->click();
    };
    b.op.onAcquisition = [](TAcquisitionForm& a) { a.BtnDemarreTest->click(); };
    b.dialogs.answer(plat::mrNo);
    b.dialogs.answer(plat::mrNo);
    // The third answer says yes to saving, so the save callback writes the file once and clears
    // Modifie.
    b.dialogs.answer(plat::mrYes);   // save
    QCOMPARE(MenuAcquisitionQuiloClick(b.command()), AcquisitionOutcome::Added);
    QCOMPARE(b.saves, 1);
    QVERIFY(!b.job.Modifie);

    // The file is read back by the separate tool, so the checks below cover what was really
    // written to disk.
    const QJsonObject json = dumpJob(b.job.NomFichier);
    const QJsonArray tests = json.value(QStringLiteral("tests")).toArray();
    QCOMPARE(tests.size(), 1);
    const QJsonObject t = tests[0].toObject();
    QCOMPARE(t.value("NumEssai").toString(), QStringLiteral("1"));
    QCOMPARE(t.value("Operateur").toString(), QStringLiteral("Zoé"));
    QCOMPARE(t.value("ProfVisee").toString(), QStringLiteral("1250"));
    QCOMPARE(t.value("ProfPreTrou").toString(), QStringLiteral("300"));
    QCOMPARE(t.value("ProfAtteinte").toString(), QStringLiteral("229"));
    // Reached depth plus pre-hole: 229 + 300 = 529.
    QCOMPARE(t.value("ProfGraphique").toString(), QStringLiteral("529"));
    QCOMPARE(t.value("NbrCoups").toString(), QStringLiteral("3"));
    QCOMPARE(t.value("NbrTiges").toString(), QStringLiteral("1"));
    QCOMPARE(t.value("Mesures").toArray().size(), 3);
    QCOMPARE(t.value("HauteursChute").toArray().first().toString(), QStringLiteral("750"));
    QCOMPARE(t.value("EtalonReference").toString(), QStringLiteral("ABC"));
    QCOMPARE(t.value("EtalonDate").toDouble(), 43831.0);
    QCOMPARE(t.value("EtalonMasse").toDouble(), 64.0);
    QCOMPARE(t.value("EtalonHauteur").toInt(), 750);
    QCOMPARE(t.value("Adresse").toString(), QStringLiteral("Place de l'Église"));
    QCOMPARE(t.value("PosXCanalisation1").toString(), QStringLiteral("3"));
    // Latitude, longitude and altitude are the fix the receiver kept sending, within rounding
    // tolerances.
    QVERIFY(qAbs(t.value("Latitude").toDouble() - 48.1173) < 1e-6);
    QVERIFY(qAbs(t.value("Longitude").toDouble() + 1.5) < 1e-6);
    QVERIFY(qAbs(t.value("Altitude").toDouble() - 545.4) < 1e-3);
    QCOMPARE(t.value("DRMS").toDouble(), 12.0);
    QCOMPARE(t.value("Impulsions").toArray().size(), 1);
}

// Builds main with a QApplication, which the forms need; the moc include after it is needed
// because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestAcquisitionCommand)
#include "tst_acquisition_command.moc"
