// The acquisition session without a form: the real link code against a simulated penetrometer
// on a pty, the session's questions answered by a scripted operator. What is checked is what the
// operator and the device go through: the questions in order, the blows, the records, the bytes.
#include "devices/AcquisitionSession.h"
#include "devices/ConfigBlock.h"
#include "devices/DeviceLinks.h"
#include "devices/RawRecords.h"
#include "model/Settings.h"
#include "platform/Locale.h"
#include "platform/Numbers.h"
#include "platform/SerialLink.h"
#include "support/AcquisitionSupport.h"
#include "support/ImpulseStreamBuilder.h"
#include "support/TestSupport.h"
#include "support/sim/PtyDevice.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using Prompt = AcquisitionOperator::Prompt;
using Answer = AcquisitionOperator::Answer;

using testsupport::inflated;
using testsupport::longRod;
using testsupport::rodFile;
using testsupport::writeReplaySeries;

namespace {

// Answers the session's questions from a queue, or from onAsk first, and keeps what it was told.
struct ScriptedOperator : AcquisitionOperator {
    struct Asked {
        Prompt prompt;
        QString text;
    };
    QList<Asked> asked;
    QList<Answer> answers;   // for the questions: new rod, go on, close
    std::function<std::optional<Answer>(const Asked&)> onAsk;
    int beeps = 0;

    Answer ask(Prompt prompt, const QString& text) override
    {
        const Asked now{prompt, text};
        asked.append(now);
        if (onAsk)
            if (const std::optional<Answer> a = onAsk(now))
                return *a;
        if (prompt != Prompt::NewRod && prompt != Prompt::GoOn && prompt != Prompt::Close)
            return Answer::Yes;
        // A question nobody scripted would leave the test guessing: end it here.
        if (answers.isEmpty())
            qFatal("Unanswered question: %s", qPrintable(text));
        return answers.takeFirst();
    }
    void beep() override { ++beeps; }

    QList<Prompt> prompts() const
    {
        QList<Prompt> p;
        for (const Asked& a : asked)
            p.append(a.prompt);
        return p;
    }
    bool told(Prompt prompt, const QString& prefix) const
    {
        for (const Asked& a : asked)
            if (a.prompt == prompt && a.text.startsWith(prefix))
                return true;
        return false;
    }
};

struct Bench {
    testsupport::AcquisitionPenetrometer device;
    TDeviceLinks links;
    BlowHistory history;
    AcquisitionSession session{history};
    ScriptedOperator op;
    QList<AcqState> states;
    QStringList log;

    explicit Bench(const QList<QByteArray>& rods = {}, int ackAt = 1, int rate = 40000)
    {
        device.ackAt = ackAt;
        ConfigurationDlg().StoreImpulsions = true;
        testsupport::useRodConstants(links);
        session.setDeviceLinks(&links);
        session.setOperator(&op);
        // Long enough that a stalled stream on a busy machine is not taken for a rod end.
        session.setSilenceInterval(1500);
        testsupport::streamRodsWhenAcquiring(session, device, rods, rate);
        QObject::connect(&session, &AcquisitionSession::stateChanged, [this](AcqState s) { states.append(s); });
        QObject::connect(&session, &AcquisitionSession::logLine, [this](const QString& l) { log.append(l); });
        // As the form does: the end of the test closes it.
        QObject::connect(&session, &AcquisitionSession::closeRequested, [this] { session.close(); });
    }
    bool open() { return testsupport::openMeasuresLink(links, device); }
    void start(bool autoStop = false, double target = 0.0)
    {
        session.open(autoStop, target);
        session.start();
    }
    QStringList lines() const { return testsupport::measureLines(session); }
    int restCommands() { return testsupport::restCommands(links, device); }
};

const QString kLost = QStringLiteral("La liaison avec le pénétromètre (COM");

} // namespace

class TestAcquisitionSession : public QObject {
    Q_OBJECT
private slots:
    // The log lines and texts are written with a point: the user's regional settings are fixed
    // here, whatever the machine's.
    void initTestCase() { plat::SetUserLocale(QLocale::c()); }
    void startAtThirdTryThenSilenceEndsTheTest();
    void twoRods();
    void targetReachedStopsTheMotor();
    void closedDuringStartSendsNoMoreStarts();
    void smallImpulseCountRefused();
    void rodEndInsideReceiveStopsReading();
    void closeAskedAtRodEndGoesBack();
    void replayOfSeries();
    void replayOfFifoRefused();
    void rawBytesNotKept();
    void lostLinkMidRod();
    void lostLinkBetweenRods();
    void lostLinkDecodesWhatCameBefore();
};

void TestAcquisitionSession::startAtThirdTryThenSilenceEndsTheTest()
{
    const QByteArray rod = rodFile("rod1.bin");
    QVERIFY(!rod.isEmpty());
    Bench b({rod}, 3);
    QVERIFY(b.open());
    b.session.setSilenceInterval(2000);   // the real silence once
    b.op.answers = {Answer::No, Answer::No};
    b.start();
    QCOMPARE(b.device.starts.load(), 3);
    QVERIFY(b.session.EnCours());
    QTRY_VERIFY_WITH_TIMEOUT(!b.session.isOpen(), 30000);

    QVERIFY(b.session.Termine());
    QCOMPARE(b.op.prompts(), (QList<Prompt>{Prompt::NewRod, Prompt::GoOn}));
    QCOMPARE(b.op.asked[0].text, QStringLiteral("Voulez-vous installer une nouvelle tige ?"));
    QCOMPARE(b.op.asked[1].text, QStringLiteral("Voulez-vous continuer l'acquisition ?"));
    QCOMPARE(b.op.beeps, 2);   // the rod end and the end of the test
    QCOMPARE(b.lines(), (QStringList{"76.4=1", "76.4=1", "76.4=1"}));
    // The typed blows hold what the log shows of them.
    const DecodedBlow& second = b.session.blows()[1];
    QCOMPARE(second.rod, 1);
    QVERIFY(qAbs(second.depthMm - 2 * 76.3985) < 1e-9);
    QVERIFY(!second.estimated);
    QCOMPARE(b.log.size(), 3);
    QCOMPARE(b.log[1], second.memoLine(u'.'));
    QVERIFY(b.log[1].startsWith(QStringLiteral("Tige 1, Xc=76.4, P=152.8, ")));
    QCOMPARE(b.session.logLineCount(), 3);
    QCOMPARE(b.session.counter(), int(rod.size()));
    QCOMPARE(b.session.ListeImpulsions().size(), 1);
    QVERIFY(inflated(b.session.ListeImpulsions()[0]) == rod);
    QVERIFY(b.device.waitReceived(5, 10000));
    QCOMPARE(b.device.received().left(3), QByteArray("\xD8\xD8\xD8"));
    QVERIFY(b.device.count(CmdRepos) >= 1);
    QCOMPARE(b.device.count(CmdArretMoteur), 0);
}

void TestAcquisitionSession::twoRods()
{
    const QByteArray rod1 = rodFile("rod1.bin");
    const QByteArray rod2 = rodFile("rod2.bin");
    Bench b({rod1, rod2});
    QVERIFY(b.open());
    b.op.answers = {Answer::Yes, Answer::No, Answer::No};   // rod 1: new rod; rod 2: no, and stop
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(!b.session.isOpen(), 30000);
    QVERIFY(b.session.Termine());
    QCOMPARE(b.op.prompts(), (QList<Prompt>{Prompt::NewRod, Prompt::Refit, Prompt::NewRod, Prompt::GoOn}));
    QVERIFY(b.op.asked[1].text.startsWith(QStringLiteral("Veuillez repositionner doucement le mouton")));
    QCOMPARE(b.states, (QList<AcqState>{AcqState::Starting, AcqState::Acquiring, AcqState::RodEnd,
                                        AcqState::Acquiring, AcqState::RodEnd, AcqState::Stopped}));
    QCOMPARE(b.lines(), (QStringList{"76.4=1", "76.4=1", "76.4=1", "141.4=2", "141.4=2"}));
    QCOMPARE(b.session.ListeImpulsions().size(), 2);
    // Compressed as the rod came in, yet the same stream as one level-9 call gives.
    QVERIFY(b.session.ListeImpulsions()[0] == rawrecords::compress(rod1));
    QVERIFY(b.session.ListeImpulsions()[1] == rawrecords::compress(rod2));
    QCOMPARE(plat::FormatFloat(QStringLiteral("0.000"), b.session.depthMm() / 1000.0), QStringLiteral("0.512"));
}

void TestAcquisitionSession::targetReachedStopsTheMotor()
{
    Bench b({rodFile("rod1.bin")});
    QVERIFY(b.open());
    b.op.answers = {Answer::No, Answer::No};
    b.start(true, 0.10);
    QTRY_VERIFY_WITH_TIMEOUT(!b.session.isOpen(), 30000);
    // At the second blow (0.153 m) and again at the third.
    QTRY_COMPARE_WITH_TIMEOUT(b.device.count(CmdArretMoteur), 2, 10000);
    const QByteArray got = b.device.received();
    QVERIFY(got.indexOf('\xE1') < got.indexOf('\xDA'));
}

void TestAcquisitionSession::closedDuringStartSendsNoMoreStarts()
{
    // The view closes while the session waits for the acknowledge: the rest command goes out and
    // no start command follows it.
    Bench b({}, 99);
    b.device.on(CmdRepos, {});   // silent: its acknowledge would end the wait anyway
    QVERIFY(b.open());
    QTimer::singleShot(300, &b.session, [&] {
        if (b.session.askToClose())
            b.session.close();
    });
    b.start();
    QVERIFY(!b.session.isOpen());
    QCOMPARE(b.session.state(), AcqState::Abandoned);
    QVERIFY(b.op.asked.isEmpty());
    // A marker after everything the session sent: once it arrives, so has the rest.
    QVERIFY(b.links.VaCommParams.writeByte(0x00));
    QTRY_VERIFY_WITH_TIMEOUT(b.device.received().endsWith('\0'), 10000);
    const QByteArray got = b.device.received().chopped(1);
    QVERIFY2(got.endsWith('\xDA') && got.count('\xDA') == 1, got.toHex().constData());
    QVERIFY(got.count('\xD8') >= 1 && got.count('\xD8') < 6);
}

void TestAcquisitionSession::smallImpulseCountRefused()
{
    Bench b;
    QVERIFY(b.open());
    b.links.ConfigAppareil.NbImpuls = 5;
    b.start();
    QCOMPARE(b.op.prompts(), QList<Prompt>{Prompt::Refused});
    QCOMPARE(b.op.asked[0].text,
             QStringLiteral("Le nombre d'impulsions de l'appareil (5) ne permet pas de lancer l'acquisition."));
    QVERIFY(!b.session.EnCours());
    QCOMPARE(b.session.state(), AcqState::Idle);
    QCOMPARE(b.device.starts.load(), 0);
}

void TestAcquisitionSession::rodEndInsideReceiveStopsReading()
{
    // An overrun ends the rod inside the receive handler; "No, No" ends the test there.
    // The bytes that follow stay in the link instead of moving the counter.
    testsupport::ImpulseStreamBuilder s;
    s.steady(14117).steady(6000);
    Bench b({s.bytes()});
    QVERIFY(b.open());
    b.op.answers = {Answer::No, Answer::No};
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(!b.session.isOpen(), 30000);
    // The rest command stops the stream; every byte streamed past the rod end must arrive and
    // stay unread in the link (the acknowledges of the rest command come on top).
    QTRY_VERIFY_WITH_TIMEOUT(!b.device.streaming(), 10000);
    const qint64 after = b.device.streamed() - 14117;
    QTRY_VERIFY_WITH_TIMEOUT(b.links.VaCommParams.bytesWaiting() >= after, 10000);
    QCOMPARE(b.lines(), QStringList{"0.0=1"});
    QVERIFY(b.session.blows()[0].estimated);
    QCOMPARE(b.session.counter(), 14117);
    QVERIFY(b.session.Termine());
}

void TestAcquisitionSession::closeAskedAtRodEndGoesBack()
{
    // The view is asked to close while the new-rod question is open; the operator goes back to
    // the acquisition: the question's own answer then goes on as if nothing had been asked.
    const QByteArray rod1 = rodFile("rod1.bin");
    const QByteArray rod2 = rodFile("rod2.bin");
    Bench b({rod1, rod2});
    QVERIFY(b.open());
    bool closing = true;
    b.op.onAsk = [&](const ScriptedOperator::Asked& a) -> std::optional<Answer> {
        if (a.prompt == Prompt::NewRod && std::exchange(closing, false)) {
            const bool closes = b.session.askToClose();
            return closes ? Answer::No : Answer::Yes;
        }
        return std::nullopt;
    };
    b.op.answers = {Answer::Back, Answer::No, Answer::No};
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(!b.session.isOpen(), 30000);
    QCOMPARE(b.op.prompts(),
             (QList<Prompt>{Prompt::NewRod, Prompt::Close, Prompt::Refit, Prompt::NewRod, Prompt::GoOn}));
    QCOMPARE(b.op.asked[1].text, QStringLiteral("L'acquisition n'est pas terminée : 3\u00A0coups mesurés, profondeur "
                                                "0.229\u00A0m, 1\u00A0tige.\nQue voulez-vous faire ?"));
    QCOMPARE(b.states.mid(2, 3), (QList<AcqState>{AcqState::RodEnd, AcqState::CloseAsked, AcqState::RodEnd}));
    QVERIFY(b.session.Termine());
    QCOMPARE(b.lines(), (QStringList{"76.4=1", "76.4=1", "76.4=1", "141.4=2", "141.4=2"}));
    QCOMPARE(b.session.ListeImpulsions().size(), 2);
    QCOMPARE(b.restCommands(), 2);   // the end of the test, then the close
}

void TestAcquisitionSession::replayOfSeries()
{
    QTemporaryDir dir;
    const QString first = writeReplaySeries(dir);
    QVERIFY(!first.isEmpty());
    const QByteArray rod1 = rodFile("rod1.bin");
    const QByteArray rod2 = rodFile("rod2.bin");
    Bench b;   // the link stays closed: a replay needs no device
    b.links.ModeDebug = true;
    b.session.setSilenceInterval(2000);
    b.op.answers = {Answer::Yes};   // after base1: new rod
    b.session.open(false, 0.0);
    b.session.replay(rawrecords::replaySeries(first));

    QVERIFY(b.session.Termine());
    QVERIFY(b.session.isOpen());   // debug mode keeps the view open
    QCOMPARE(b.op.prompts(), (QList<Prompt>{Prompt::NewRod, Prompt::Refit}));
    QCOMPARE(b.lines(), (QStringList{"76.4=1", "76.4=1", "76.4=1", "141.4=2", "141.4=2"}));
    QCOMPARE(b.session.ListeImpulsions().size(), 2);
    QVERIFY(inflated(b.session.ListeImpulsions()[0]) == rod1);
    QVERIFY(inflated(b.session.ListeImpulsions()[1]) == rod2);
    // The counter runs on across replayed rods, and every impulse gives a point of the delays.
    QCOMPARE(b.session.counter(), int(rod1.size() + rod2.size()));
    QCOMPARE(b.session.takeDelayPoints().size(), rod1.size() + rod2.size());
    // The test is made already: closing asks nothing.
    QVERIFY(b.session.askToClose());
    b.session.close();
    QCOMPARE(b.op.asked.size(), 2);
    QVERIFY(b.session.Termine());
}

void TestAcquisitionSession::replayOfFifoRefused()
{
    // A replay file that is a FIFO is refused at once with the message of a file that cannot be
    // opened: an ordinary open would wait for a writer for ever.
    QTemporaryDir dir;
    const QString first = dir.filePath("base1.bin");
    QVERIFY(::mkfifo(QFile::encodeName(first).constData(), 0600) == 0);
    Bench b;
    b.links.ModeDebug = true;
    b.session.open(false, 0.0);
    ::alarm(20);   // a read that blocks ends the test program instead of holding it
    b.session.replay(rawrecords::replaySeries(first));
    ::alarm(0);
    QCOMPARE(b.op.prompts(), QList<Prompt>{Prompt::Refused});
    QCOMPARE(b.op.asked[0].text, QStringLiteral("Impossible d'ouvrir le fichier ") + first + u'.');
    QVERIFY(b.session.blows().isEmpty());
    QCOMPARE(b.session.state(), AcqState::Idle);
}

void TestAcquisitionSession::rawBytesNotKept()
{
    QTemporaryDir dir;
    const QString first = writeReplaySeries(dir);
    QVERIFY(!first.isEmpty());
    Bench b;
    ConfigurationDlg().StoreImpulsions = false;
    b.links.ModeDebug = true;
    b.op.answers = {Answer::Yes};
    b.session.open(false, 0.0);
    b.session.replay(rawrecords::replaySeries(first));
    QVERIFY(b.session.Termine());
    QCOMPARE(b.session.blows().size(), 5);
    QVERIFY(b.session.ListeImpulsions().isEmpty());
    QVERIFY(b.session.decoder().raw().isEmpty());
}

void TestAcquisitionSession::lostLinkMidRod()
{
    const QByteArray rod = longRod();
    Bench b({rod}, 1, 5760);
    b.session.setSilenceInterval(20000);   // only the lost link may end this rod
    QVERIFY(b.open());
    QSignalSpy gereEtalon(&b.links, &TDeviceLinks::btnGereEtalonEnabledChanged);
    QSignalSpy notices(&b.links, &TDeviceLinks::notice);
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(b.session.blows().size() >= 2, 20000);
    b.device.stop();   // the adapter is pulled out

    QTRY_VERIFY_WITH_TIMEOUT(!b.session.isOpen(), 10000);
    QVERIFY(b.session.Termine());
    QCOMPARE(b.op.prompts(), QList<Prompt>{Prompt::LinkLost});
    QVERIFY(b.op.told(Prompt::LinkLost, kLost));
    QVERIFY(b.op.asked[0].text.endsWith(
        QStringLiteral("\r\nL'acquisition est arrêtée : le test est terminé avec les mesures acquises.")));
    const int blows = int(b.session.blows().size());
    QVERIFY(blows >= 2);
    QCOMPARE(b.lines(), QStringList(blows, QStringLiteral("76.4=1")));
    // Every byte decoded before the loss is in the rod's record.
    QCOMPARE(b.session.ListeImpulsions().size(), 1);
    QVERIFY(inflated(b.session.ListeImpulsions()[0]) == rod.left(b.session.counter()));

    // The links mark it closed, and a later exchange names the lost link at once.
    QVERIFY(!b.links.BtnGereEtalonEnabled);
    QVERIFY(!gereEtalon.isEmpty() && !gereEtalon.last().at(0).toBool());
    QCOMPARE(b.links.Panels[5], QStringLiteral("Liaison COM0 perdue"));
    TConfigAppareil cfg;
    QElapsedTimer t;
    t.start();
    QVERIFY(!dev::readConfiguration(b.links, cfg));
    QVERIFY(t.elapsed() < 300);
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices[0].at(0).toString().startsWith(kLost));
}

void TestAcquisitionSession::lostLinkBetweenRods()
{
    const QByteArray rod1 = rodFile("rod1.bin");
    Bench b({rod1});
    QVERIFY(b.open());
    // The link goes while the rod-end question is open; the operator still answers "new rod".
    b.op.onAsk = [&](const ScriptedOperator::Asked& a) -> std::optional<Answer> {
        if (a.prompt != Prompt::NewRod)
            return std::nullopt;
        b.device.stop();
        if (!QTest::qWaitFor([&] { return b.session.state() == AcqState::LinkLost; }, 10000))
            return Answer::No;
        return Answer::Yes;
    };
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(!b.session.isOpen(), 30000);
    QVERIFY(b.session.Termine());
    QCOMPARE(b.op.prompts(), (QList<Prompt>{Prompt::NewRod, Prompt::LinkLost}));
    QVERIFY(b.op.told(Prompt::LinkLost, kLost));
    QCOMPARE(b.lines(), (QStringList{"76.4=1", "76.4=1", "76.4=1"}));
    QCOMPARE(b.session.ListeImpulsions().size(), 1);
    QVERIFY(inflated(b.session.ListeImpulsions()[0]) == rod1);
}

void TestAcquisitionSession::lostLinkDecodesWhatCameBefore()
{
    // The window is busy when the link goes: the bytes the link took before are still decoded
    // into the rod, its blows and its record.
    const QByteArray rod = longRod();
    Bench b({rod});
    b.session.setSilenceInterval(20000);
    QVERIFY(b.open());
    b.start();
    QCOMPARE(b.session.state(), AcqState::Acquiring);
    QObject::disconnect(&b.links.VaCommParams, &plat::SerialLink::received, &b.session, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(b.links.VaCommParams.bytesWaiting() >= rod.size(), 20000);
    QTest::qWait(50);
    QVERIFY(b.session.blows().isEmpty());
    b.device.stop();

    QTRY_VERIFY_WITH_TIMEOUT(!b.session.isOpen(), 10000);
    QVERIFY(b.session.Termine());
    QVERIFY(b.op.told(Prompt::LinkLost, kLost));
    QCOMPARE(b.lines(), QStringList(13, QStringLiteral("76.4=1")));
    QCOMPARE(b.session.ListeImpulsions().size(), 1);
    QVERIFY(inflated(b.session.ListeImpulsions()[0]) == rod);
}

QTEST_GUILESS_MAIN(TestAcquisitionSession)
#include "tst_acquisition_session.moc"
