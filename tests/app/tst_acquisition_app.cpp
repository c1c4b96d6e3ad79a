// "Aquisition Quilo" from the main window, end to end: the links opened from the settings on
// simulated devices (penetrometer, console, NMEA GPS receiver), the new-test form, the
// acquisition, the save-as of a new job and the tree; the job file is read back with kldtool.
#include "AppFixture.h"

#include "app/Forms.h"
#include "devices/ui/AcquisitionForm.h"
#include "devices/ui/SaisieNouveauTestForm.h"
#include "model/IniFile.h"
#include "platform/Numbers.h"
#include "support/AcquisitionSupport.h"
#include "support/ModalDriver.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "support/sim/GpsReceiver.h"
#include "support/sim/PtyDevice.h"

#include <QAction>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace apptest;

namespace {

// The [Ports] lines of the settings file: COM1, COM2... in order; an empty path maps nothing.
void writePorts(const QStringList& paths)
{
    IniFile ini(CheminConfigIni);
    ini.load();
    for (int i = 0; i < paths.size(); ++i)
        if (!paths[i].isEmpty()) ini.writeString("Ports", QStringLiteral("COM%1").arg(i + 1), paths[i]);
    ini.save();
}

// The program's forms made, the window shown, its links opened from the settings.
void showWithLinks(Window& win)
{
    CreateForms(*win.w);
    win.w->OpenLinksOverride = nullptr;
    win.w->FormShow();
}

} // namespace

class TestAcquisitionApp : public QObject {
    Q_OBJECT
private slots:
    void newTestFromTheMainWindow();
    void gpsBothModels_data();
    void gpsBothModels();
};

void TestAcquisitionApp::newTestFromTheMainWindow()
{
    const QString tool = testsupport::toolPath(QStringLiteral("kldtool"));
    if (!QFileInfo::exists(tool))
        QSKIP("kldtool is not built");
    const QByteArray rod = testsupport::readBytes(testsupport::dataPath("impulses/rod1.bin"));
    QVERIFY(!rod.isEmpty());

    AppEnv env;
    testsupport::AcquisitionPenetrometer pen;
    sim::AcquisitionUnit console;
    sim::GpsReceiver receiver;
    QVERIFY(pen.start() && console.start() && receiver.start());
    pen.setConfigBlock(sim::bytes({0x54, 0x00, 0xAB, 0x37, 0x00, 0xA5, 0x6E, 0x0C, 0xB3, 0x00, 0x14, 0x02, 0x80,
                                   0x02, 0xEE, 0x03, 0x41, 0x42, 0x43}));
    writePorts({pen.path(), console.path(), receiver.path()});
    Settings& s = ConfigurationDlg();
    s.LiaisonParams = true;
    s.PortParams = 0;
    s.LiaisonOSD = true;
    s.PortOSD = 1;
    s.LiaisonGPS = true;
    s.PortGPS = 2;
    s.ModeleGPS = 1;
    s.StoreImpulsions = true;

    plat::ScriptedDialogs dialogs;
    Window win({}, false);
    showWithLinks(win);
    TDeviceLinks& links = win.w->Links();
    QVERIFY(links.VaCommParams.isOpen() && links.VaCommOSD.isOpen() && links.VaCommGPS.isOpen());
    QVERIFY(links.TimerCommOSD.isActive());

    receiver.repeat(sim::GpsReceiver::nmeaFix(45.75, 4.85, 170.5, 9), 200, 300);
    QTRY_COMPARE_WITH_TIMEOUT(win.w->PanelGPSValues->LblFixGPS->text(), QStringLiteral("Fix 3D"), 10000);
    QCOMPARE(win.w->PanelGPSValues->LMDLblLatGPS->text(), QStringLiteral("45.750000°"));
    QCOMPARE(win.w->PanelGPSValues->LblNbSatGPS->text(), QStringLiteral("09"));

    bool pollDuringAcquisition = false;
    testsupport::ModalDriver op;
    op.onShown = [&](QWidget* w) {
        if (auto* f = qobject_cast<TSaisieNouveauTestForm*>(w)) {
            f->EditProfVisee->setText(QStringLiteral("1,20"));
            f->EditOperateur->setText(QStringLiteral("Inès"));
            f->BtnLancer->click();
        } else if (auto* a = qobject_cast<TAcquisitionForm*>(w)) {
            // The stream starts once the form has purged the link after the start acknowledge.
            testsupport::streamRodsWhenAcquiring(a->session(), pen, {rod});
            a->BtnDemarreTest->click();
        }
    };
    op.whileShown = [&](QWidget* w) {
        if (qobject_cast<TAcquisitionForm*>(w) && links.TimerCommOSD.isActive())
            pollDuringAcquisition = true;
    };
    const QString jobPath = env.reports + QStringLiteral("Chantier 12.KLD");
    dialogs.answer(plat::mrNo);    // new rod?
    dialogs.answer(plat::mrNo);    // go on?
    dialogs.answer(plat::mrYes);   // save?
    dialogs.answerFile(jobPath);
    hookLog().clear();
    win.w->MenuAcquisitionQuilo->trigger();

    QVERIFY(!pollDuringAcquisition);
    QVERIFY(links.TimerCommOSD.isActive());
    const QStringList texts = dialogs.shownTexts();
    QVERIFY2(texts.contains(QStringLiteral("Souhaitez vous enregistrer votre rapport ?")), qPrintable(texts.join('|')));
    QCOMPARE(RapportPenetro->NbTests(), 1);
    QCOMPARE(RapportPenetro->NomFichier, jobPath);
    QVERIFY(!RapportPenetro->Modifie);
    // The new test is selected and shown, without the leave hook of a user's click.
    QCOMPARE(win.w->Tree().SelectedTest(), 1);
    QVERIFY(hookLog().contains(QStringLiteral("view.ShowCurrent")));
    QVERIFY(!hookLog().contains(QStringLiteral("view.BeforeLeaveTest")));
    QVERIFY(!hookLog().contains(QStringLiteral("cover.BeforeLeaveTest")));

    QProcess dump;
    dump.start(tool, {QStringLiteral("dump"), jobPath});
    QVERIFY(dump.waitForFinished(60000));
    QCOMPARE(dump.exitCode(), 0);
    const QJsonArray tests = QJsonDocument::fromJson(dump.readAllStandardOutput()).object().value("tests").toArray();
    QCOMPARE(tests.size(), 1);
    const QJsonObject t = tests[0].toObject();
    QCOMPARE(t.value("NumEssai").toString(), QStringLiteral("1"));
    QCOMPARE(t.value("Operateur").toString(), QStringLiteral("Inès"));
    QCOMPARE(t.value("ProfVisee").toString(), QStringLiteral("1200"));
    QCOMPARE(t.value("Mesures").toArray().size(), 3);
    QCOMPARE(t.value("ProfAtteinte").toString(), QStringLiteral("229"));
    QCOMPARE(t.value("EtalonReference").toString(), QStringLiteral("ABC"));
    QVERIFY(qAbs(t.value("Latitude").toDouble() - 45.75) < 1e-9);
    QVERIFY(qAbs(t.value("Longitude").toDouble() - 4.85) < 1e-9);
    QCOMPARE(t.value("Altitude").toDouble(), 170.5);
    QCOMPARE(t.value("Impulsions").toArray().size(), 1);

    win.w->Links().CloseLinks();
    win.w.reset();
    ReleaseForms();
}

void TestAcquisitionApp::gpsBothModels_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("settingChanged");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("latitude");
    const QByteArray frame = sim::GpsReceiver::binaryFrame(sim::GpsReceiver::binaryFix(48.1173, -1.5, 545.4, 592.3, 12));
    const QByteArray nmea = sim::GpsReceiver::nmeaFix(45.75, 4.85, 170.5, 9);
    const QString frameLat = QStringLiteral("48.117299940321182\u00b0");
    const QString nmeaLat = QStringLiteral("45.750000\u00b0");
    QTest::newRow("model 0 frames") << 0 << false << frame << frameLat;
    QTest::newRow("model 1 NMEA") << 1 << false << nmea << nmeaLat;
    QTest::newRow("model 0, setting changed since") << 0 << true << frame << frameLat;
    QTest::newRow("model 1, setting changed since") << 1 << true << nmea << nmeaLat;
}

// The window's panel follows either receiver, and the link keeps no bytes behind: with NMEA the
// capture takes the sentences and the receive event must still empty the link.
void TestAcquisitionApp::gpsBothModels()
{
    QFETCH(int, model);
    QFETCH(bool, settingChanged);
    QFETCH(QByteArray, stream);
    QFETCH(QString, latitude);
    AppEnv env;
    sim::GpsReceiver receiver;
    QVERIFY(receiver.start());
    writePorts({QString(), QString(), receiver.path()});
    Settings& s = ConfigurationDlg();
    s.LiaisonGPS = true;
    s.PortGPS = 2;
    s.ModeleGPS = std::uint8_t(model);

    plat::ScriptedDialogs dialogs;
    Window win({}, false);
    showWithLinks(win);
    TDeviceLinks& links = win.w->Links();
    QVERIFY(links.VaCommGPS.isOpen());
    // A change of model in the settings takes effect at the next start only.
    if (settingChanged) s.ModeleGPS = std::uint8_t(1 - model);

    receiver.repeat(stream, 10, 100);
    QTRY_COMPARE_WITH_TIMEOUT(win.w->PanelGPSValues->LblFixGPS->text(), QStringLiteral("Fix 3D"), 10000);
    // The receiver's frames are shown with the user's separator, NMEA with a point.
    if (model == 0) latitude.replace(u'.', plat::DecimalSeparator());
    QCOMPARE(win.w->PanelGPSValues->LMDLblLatGPS->text(), latitude);
    QVERIFY(win.w->PositionGPS.Latitude > 45.0);
    // Once the receiver has sent its last position, nothing is left unread.
    QTRY_COMPARE_WITH_TIMEOUT(links.VaCommGPS.bytesWaiting(), qint64(0), 10000);
    QVERIFY(links.VaCommGPS.isOpen());
    QVERIFY(dialogs.shown().empty());

    win.w->Links().CloseLinks();
    win.w.reset();
    ReleaseForms();
}

QTEST_MAIN(TestAcquisitionApp)
#include "tst_acquisition_app.moc"
