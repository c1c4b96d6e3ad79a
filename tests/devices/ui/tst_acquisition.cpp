// The acquisition form against a simulated penetrometer on a pty: what the operator sees of an
// acquisition, the boxes it asks in, the buttons and the close. What the session itself does
// with the device is tested without a form in tests/devices.
#include "devices/ui/AcquisitionForm.h"
#include "devices/ui/Lamp.h"
#include "devices/DeviceLinks.h"
#include "devices/RawRecords.h"
#include "devices/ui/DeviceNotices.h"
#include "model/Settings.h"
#include "platform/Dialogs.h"
#include "platform/Locale.h"
#include "support/ScriptedDialogs.h"
#include "platform/SerialLink.h"
#include "platform/chart/ChartWidget.h"
#include "support/AcquisitionSupport.h"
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
#include <QtTest>

using sim::Step;

using testsupport::inflated;
using testsupport::longRod;
using testsupport::rodFile;
using testsupport::writeReplaySeries;

namespace {

struct Bench {
    plat::ScriptedDialogs dialogs;
    testsupport::AcquisitionPenetrometer device;
    TDeviceLinks links;
    BlowHistory history;
    TAcquisitionForm form{history};

    // The device streams the rods one by one, each once the form decodes a new rod.
    explicit Bench(const QList<QByteArray>& rods = {}, int ackAt = 1, int rate = 40000)
    {
        device.ackAt = ackAt;
        ConfigurationDlg().StoreImpulsions = true;
        ShowNoticesInBoxes(links);
        testsupport::useRodConstants(links);
        form.setDeviceLinks(&links);
        // Long enough that a stalled stream on a busy machine is not taken for a rod end.
        form.setSilenceInterval(1500);
        testsupport::streamRodsWhenAcquiring(form.session(), device, rods, rate);
    }
    bool open() { return testsupport::openMeasuresLink(links, device); }
    void start()
    {
        form.show();
        form.BtnDemarreTest->click();
    }
    QStringList lines() const { return testsupport::measureLines(form.session()); }
    int blowCount() const { return int(form.session().blows().size()); }
    const TListeImpulsions& records() const { return form.session().ListeImpulsions(); }
    int counter() const { return form.session().counter(); }
    int restCommands() { return testsupport::restCommands(links, device); }
    bool shownText(const QString& prefix) const
    {
        for (const auto& s : dialogs.shown())
            if (s.text.startsWith(prefix))
                return true;
        return false;
    }
};

} // namespace

class TestAcquisition : public QObject {
    Q_OBJECT
private slots:
    // The counters below are written with a point: the user's regional settings are fixed here,
    // whatever the machine's.
    void initTestCase() { plat::SetUserLocale(QLocale::c()); }
    void oneRodShownThenSilenceEndsTheTest();
    void targetShownAndAxesGrow();
    void abandonSendsRest();
    void noAcknowledgeWarns();
    void replayShownInTheForm();
    void secondDemoClickIgnoredDuringReplay();
    void showStartsClean();
    void extractionCommand();
    void gaugeColours_data();
    void gaugeColours();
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

void TestAcquisition::oneRodShownThenSilenceEndsTheTest()
{
    const QByteArray rod = rodFile("rod1.bin");
    QVERIFY(!rod.isEmpty());
    Bench b({rod});
    QVERIFY(b.open());
    b.dialogs.answer(plat::mrNo);      // new rod?
    b.dialogs.answer(plat::mrNo);      // go on?
    b.start();
    QVERIFY(b.form.EnCours());
    QVERIFY(!b.form.BtnDemarreTest->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!b.form.isVisible(), 30000);

    QVERIFY(b.form.Termine());
    QCOMPARE(b.lines(), (QStringList{"76.4=1", "76.4=1", "76.4=1"}));
    QCOMPARE(b.form.memoLineCount(), 3);
    QCOMPARE(b.form.MemoMesures->document()->blockCount(), 3);
    QVERIFY(b.form.MemoMesures->document()->firstBlock().text().startsWith(QStringLiteral("Tige 1, Xc=76.4, P=76.4, ")));
    QCOMPARE(b.form.LabNbCoups->text(), QStringLiteral("3"));
    QCOMPARE(b.form.LabProfCoup->text(), QStringLiteral("76.4"));
    QCOMPARE(b.form.LabProfAtteinte->text(), QStringLiteral("0.229"));
    QCOMPARE(b.form.LabNbImpuls->text(), QString::number(rod.size()));
    QCOMPARE(b.form.penetrogram().series[0].count(), 3);
    // The rod-end questions are yes-or-no boxes.
    QCOMPARE(b.dialogs.shownTexts(),
             (QStringList{"Voulez-vous installer une nouvelle tige ?", "Voulez-vous continuer l'acquisition ?"}));
    for (const auto& shown : b.dialogs.shown())
        QVERIFY(shown.type == plat::MsgType::Confirmation && shown.buttons == plat::mbYesNo);
}

void TestAcquisition::targetShownAndAxesGrow()
{
    // The automatic stop is shown, and the axes grow to hold the depth and the widest blow.
    QTemporaryDir dir;
    testsupport::writeBytes(dir.filePath("base1.bin"), rodFile("rod1.bin"));
    Bench b;
    b.links.ModeDebug = true;
    b.form.ArretAuto = true;
    b.form.ProfVisee = 0.10;
    b.form.ProfMaxGraphique = 0.10;
    b.dialogs.answerFile(dir.filePath("base1.bin"));
    b.form.show();
    QVERIFY(b.form.LabArretAuto->text() == QStringLiteral("Activé - Arrêt à 0.100m"));
    QCOMPARE(b.form.LabArretAuto->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    b.form.BtnDemo->click();
    QVERIFY(b.form.Termine());
    // The depth (0.229 m) and the largest penetration (76.3985), with room past it so the
    // widest blow does not end on the frame.
    QCOMPARE(b.form.penetrogram().yAxis.maximum, 1.0);
    QCOMPARE(b.form.penetrogram().xAxis.maximum, 85.0);
    b.form.reject();
}

void TestAcquisition::abandonSendsRest()
{
    // A long rod at the line rate: still streaming when the operator gives up.
    testsupport::ImpulseStreamBuilder s;
    // Blows all along: however late the bytes are read, no overrun ends the rod first.
    for (int pos = 4300; pos < 60000; pos += 4000)
        s.spikeAt(pos);
    s.steady(1000);
    Bench b({s.bytes()}, 1, 5760);
    b.form.setSilenceInterval(10000);   // no rod end from a stalled stream: only the abandon
    QVERIFY(b.open());
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(b.counter() > 1000, 10000);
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
    Bench b({}, 99);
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

void TestAcquisition::replayShownInTheForm()
{
    QTemporaryDir dir;
    const QString first = writeReplaySeries(dir);
    QVERIFY(!first.isEmpty());
    const QByteArray rod1 = rodFile("rod1.bin");
    const QByteArray rod2 = rodFile("rod2.bin");
    Bench b;   // the link stays closed: a replay needs no device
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
    QCOMPARE(b.lines(), (QStringList{"76.4=1", "76.4=1", "76.4=1", "141.4=2", "141.4=2"}));
    QCOMPARE(b.form.MemoMesures->document()->blockCount(), 5);
    QCOMPARE(b.form.penetrogram().series[0].count(), 5);
    // The counter runs on across replayed rods; every impulse is a point of the delay chart.
    QCOMPARE(b.form.LabNbImpuls->text(), QString::number(rod1.size() + rod2.size()));
    QCOMPARE(b.form.delays().series[0].count(), int(rod1.size() + rod2.size()));
    // The test is made already: closing asks nothing.
    const std::size_t boxes = b.dialogs.shown().size();
    b.form.reject();
    QVERIFY(!b.form.isVisible());
    QCOMPARE(b.dialogs.shown().size(), boxes);
    QVERIFY(b.form.Termine());
}

void TestAcquisition::secondDemoClickIgnoredDuringReplay()
{
    // Messages run during a replay: a click on "Démo" then must not start a second replay
    // on top of the first (its lines would be added to the first one's).
    QTemporaryDir dir;
    const QString first = writeReplaySeries(dir);
    QVERIFY(!first.isEmpty());
    Bench b;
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
    QCOMPARE(b.lines(), (QStringList{"76.4=1", "76.4=1", "76.4=1", "141.4=2", "141.4=2"}));
    QCOMPARE(b.records().size(), 2);
    b.form.reject();
}

void TestAcquisition::showStartsClean()
{
    // A show after a run starts from nothing; the counters use the user's decimal separator
    // from the opening zeros on.
    const testsupport::UserLocaleScope user(QLocale(QLocale::French, QLocale::France));

    QTemporaryDir dir;
    const QString first = writeReplaySeries(dir);
    QVERIFY(!first.isEmpty());
    Bench b;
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
    QVERIFY(b.lines().isEmpty());
    QVERIFY(b.form.MemoMesures->toPlainText().isEmpty());
    QVERIFY(b.records().isEmpty());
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
const QString kLost = QStringLiteral("La liaison avec le pénétromètre (COM");
}

void TestAcquisition::lostLinkBeforeStart()
{
    // Gone before the start: one message naming the link, not the acknowledge warning.
    Bench b;
    QVERIFY(b.open());
    b.form.show();
    b.device.stop();
    QTRY_VERIFY_WITH_TIMEOUT(b.links.VaCommParams.wasLost(), 10000);
    b.form.BtnDemarreTest->click();
    QCOMPARE(int(b.dialogs.shown().size()), 1);
    QVERIFY(b.dialogs.shown()[0].text.startsWith(kLost));
    QVERIFY(b.dialogs.shown()[0].type == plat::MsgType::Error);
    QVERIFY(b.form.isVisible());
    QCOMPARE(b.form.state(), AcqState::Idle);
    // The buffer gauge no longer shows a full, healthy buffer.
    QTRY_COMPARE_WITH_TIMEOUT(b.form.LMDPgBufferComm->litBars(), 0, 5000);
    b.form.reject();
}

void TestAcquisition::escapeKeepsTheForm()
{
    Bench b;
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
    Bench b({rod}, 1, answer == plat::mrCancel ? 20000 : 5760);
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
        pausedAt = b.counter();
        if (answer == plat::mrCancel)
            rodSentWhileAsked = QTest::qWaitFor([&] { return !b.device.streaming(); }, 20000);
        QTest::qWait(300);
        decodedWhileAsked = b.counter() != pausedAt || b.form.session().TimerDelai.isActive();
        return answer;
    };
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(b.blowCount() >= 2, 20000);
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
        QTRY_COMPARE_WITH_TIMEOUT(b.counter(), int(rod.size()), 20000);
        QCOMPARE(b.blowCount(), 13);
        QVERIFY(b.form.session().TimerDelai.isActive());
        b.dialogs.onMessage = nullptr;
        b.dialogs.answer(plat::mrYes);
        closeForm(b.form, closeBox);
        QCOMPARE(int(b.dialogs.shown().size()), 2);
        QVERIFY(b.dialogs.shown()[1].text.startsWith(kCloseQuestion + QStringLiteral("13\u00A0coups mesurés")));
    } else {
        QCOMPARE(b.blowCount(), blowsAsked);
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
    QCOMPARE(b.lines(), QStringList(b.blowCount(), QStringLiteral("76.4=1")));
    QCOMPARE(b.records().size(), 1);
    QVERIFY(inflated(b.records()[0]) == rod.left(b.counter()));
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
    const QByteArray rod1 = rodFile("rod1.bin");
    const QByteArray rod2 = rodFile("rod2.bin");
    Bench b({rod1, rod2});
    QVERIFY(b.open());
    int refits = 0;
    b.dialogs.onMessage = [&](const plat::ScriptedDialogs::Shown& s) {
        if (s.text.startsWith(QStringLiteral("Voulez-vous installer")))
            return int(plat::mrYes);
        if (s.text.startsWith(QStringLiteral("Veuillez repositionner"))) {
            ++refits;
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
    QVERIFY(!b.form.session().TimerDelai.isActive());
    closeForm(b.form, closeBox);

    QVERIFY(!b.form.isVisible());
    QVERIFY(b.form.Termine());
    QCOMPARE(b.dialogs.shownTexts().last(),
             QStringLiteral("L'acquisition n'est pas terminée : 5\u00A0coups mesurés, profondeur 0,512\u00A0m, "
                            "2\u00A0tiges.\nQue voulez-vous faire ?"));
    QCOMPARE(b.lines(),
             (QStringList{"76.4=1", "76.4=1", "76.4=1", "141.4=2", "141.4=2"}));
    // Both rods' records, and none for the rod that got no impulse.
    QCOMPARE(b.records().size(), 2);
    QVERIFY(b.records()[0] == rawrecords::compress(rod1));
    QVERIFY(b.records()[1] == rawrecords::compress(rod2));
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
    const QByteArray rod1 = rodFile("rod1.bin");
    Bench b({rod1});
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
    QCOMPARE(b.lines(), (QStringList{"76.4=1", "76.4=1", "76.4=1"}));
    QCOMPARE(b.records().size(), 1);
    QVERIFY(inflated(b.records()[0]) == rod1);
    QCOMPARE(b.dialogs.shownTexts().filter(kCloseQuestion).size(), 1);
    QVERIFY(!b.shownText(QStringLiteral("Voulez-vous continuer")));
    // The rest command of the end, then the one of the close: the close sequence ran once.
    QCOMPARE(b.restCommands(), 2);
}

void TestAcquisition::opensMaximised()
{
    // Maximised even where nothing honours the state: the whole work area, not its first size.
    Bench b;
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
    const QByteArray rod2 = rodFile("rod2.bin");
    QTemporaryDir dir;
    testsupport::writeBytes(dir.filePath("base1.bin"), rod1);
    testsupport::writeBytes(dir.filePath("base2.bin"), rod2);

    Bench b;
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
    QCOMPARE(b.records().size(), 2);
    QVERIFY(b.records()[0].startsWith("\x78\xDA"));   // one zlib stream, level 9
    QVERIFY(b.records()[0] == rawrecords::compress(rod1));
    QVERIFY(inflated(b.records()[1]) == rod2);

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
    Bench b;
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
    Bench b;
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
