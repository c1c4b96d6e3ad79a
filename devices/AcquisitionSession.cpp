#include "devices/AcquisitionSession.h"

#include "devices/DeviceLinks.h"
#include "model/Settings.h"
#include "platform/Files.h"
#include "platform/Guard.h"
#include "platform/Numbers.h"
#include "platform/SerialLink.h"
#include "platform/Wait.h"

#include <utility>

using Prompt = AcquisitionOperator::Prompt;
using Answer = AcquisitionOperator::Answer;

namespace {

const QString kNewRod = QStringLiteral("Voulez-vous installer une nouvelle tige ?");
const QString kGoOn = QStringLiteral("Voulez-vous continuer l'acquisition ?");
const QString kRefit = QStringLiteral(
    "Veuillez repositionner doucement le mouton sur l'enclume et placer\r"
    "un ergot d'accrochage au dessus du mouton avant de continuer...");

// Tries of the acquisition-mode command, and how long each waits for the acknowledge.
constexpr int StartTries = 6;
constexpr int StartAckMs = 200;

} // namespace

AcquisitionSession::AcquisitionSession(BlowHistory& history, QObject* parent)
    : QObject(parent), m_decoder(history, this)
{
    TimerDelai.setSingleShot(true);
    TimerDelai.setInterval(m_silenceMs);
    TimerProgessBuffer.setInterval(500);
    connect(&TimerDelai, &QTimer::timeout, this, plat::guardedSlot(this, &AcquisitionSession::EndOfRod));
    connect(&TimerProgessBuffer, &QTimer::timeout, this, [this] {
        plat::guarded([this] {
            emit gaugeChanged(freeSpace());
            plat::processMessages();
        });
    });
}

AcquisitionSession::~AcquisitionSession()
{
    m_decoder.setEvents(nullptr);
}

void AcquisitionSession::setDeviceLinks(TDeviceLinks* links)
{
    if (m_links)
        disconnect(m_links, nullptr, this, nullptr);
    if (m_link)
        disconnect(m_link, nullptr, this, nullptr);
    m_links = links;
    m_link = links ? &links->VaCommParams : nullptr;
    if (!m_links)
        return;
    connect(m_link, &plat::SerialLink::received, this,
            plat::guardedSlot(this, &AcquisitionSession::VaCommParamsRxChar));
    // Queued: the link closes inside its own error handler, where no box may open.
    connect(m_link, &plat::SerialLink::lost, this, plat::guardedSlot(this, &AcquisitionSession::onLinkLost),
            Qt::QueuedConnection);
    // The line errors go to the log whether or not an acquisition runs.
    connect(m_links, &TDeviceLinks::measuresLog, this, [this](const QStringList& lines) {
        plat::guarded([&] {
            for (const QString& l : lines)
                appendLog(l);
        });
    });
}

void AcquisitionSession::setSilenceInterval(int ms)
{
    m_silenceMs = ms;
    TimerDelai.setInterval(ms);
}

// ---------------------------------------------------------------------------------------------
// States

AcqState AcquisitionSession::transition(AcqState s, Event e, AcqState askedFrom)
{
    using S = AcqState;
    using E = Event;
    switch (e) {
    case E::Show:
        return S::Idle;
    case E::Start:
        return s == S::Idle ? S::Starting : s;
    case E::Acknowledged:
        return s == S::Starting ? S::Acquiring : s;
    case E::NotAcknowledged:
        return s == S::Starting ? S::Idle : s;
    case E::Replay:
        // A finished replay or debug run may be replayed again, as the view stays open then.
        return s == S::Idle || s == S::Stopped ? S::Replaying : s;
    case E::RodEnded:
        return s == S::Acquiring ? S::RodEnd : s == S::Replaying ? S::ReplayRodEnd : s;
    case E::NextRod:
        return s == S::RodEnd ? S::Acquiring : s == S::ReplayRodEnd ? S::Replaying : s;
    case E::Finish:
        return s == S::RodEnd || s == S::ReplayRodEnd || s == S::Replaying || s == S::LinkLost || s == S::CloseAsked
                   ? S::Stopped
                   : s;
    case E::Halt:
        return s == S::Replaying || s == S::ReplayRodEnd || s == S::LinkLost ? S::Idle : s;
    case E::LinkLost:
        // A replay reads files; a close question waits for its answer first.
        return s == S::Starting || s == S::Acquiring || s == S::RodEnd ? S::LinkLost : s;
    case E::Close:
        // A finished test stays finished however the view closes.
        return s == S::Stopped || s == S::Closing || s == S::Abandoned ? s : S::Closing;
    case E::Closed:
        return s == S::Closing ? S::Abandoned : s;
    case E::AskClose:
        // Not while a lost link ends the rod: that keeps the measures already.
        return s == S::Idle || s == S::Starting || s == S::Acquiring || s == S::Replaying || s == S::RodEnd
                       || s == S::ReplayRodEnd
                   ? S::CloseAsked
                   : s;
    case E::BackToForm:
        return s == S::CloseAsked ? askedFrom : s;
    }
    return s;
}

void AcquisitionSession::apply(Event event)
{
    if (event == Event::AskClose)
        m_askedFrom = m_state;
    const AcqState before = m_state;
    m_state = transition(m_state, event, m_askedFrom);
    // The decoder runs exactly while the session decodes.
    m_decoder.setRunning(EnCours());
    if (m_state != before)
        emit stateChanged(m_state);
}

// ---------------------------------------------------------------------------------------------
// Opening, starting, closing

void AcquisitionSession::open(bool autoStop, double targetMetres)
{
    if (m_links) {
        m_device = m_links->ConfigAppareil;
        m_debug = m_links->ModeDebug;
    }
    m_autoStop = autoStop;
    m_target = targetMetres;
    apply(Event::Show);
    TimerDelai.stop();
    m_blows.clear();
    m_records.clear();
    m_delays.clear();
    m_logLines = 0;
    m_lamp = false;
    m_storeImpulsions = ConfigurationDlg().StoreImpulsions;
    m_decoder.reserveRaw();
    m_record.reset();
    m_open = true;
    TimerProgessBuffer.start();
}

bool AcquisitionSession::prepareDecoder()
{
    m_decoder.setConstants({m_device.NbImpuls, m_device.Facteur, m_device.Seuil});
    // A step of 0 impulses would never move past a missed blow.
    if (!m_decoder.constantsUsable()) {
        ask(Prompt::Refused, QStringLiteral("Le nombre d'impulsions de l'appareil (%1) ne permet pas de lancer "
                                            "l'acquisition.")
                                 .arg(m_device.NbImpuls));
        return false;
    }
    m_decoder.setStoreRaw(m_storeImpulsions);
    m_decoder.setAutoStop(m_autoStop, m_target);
    m_decoder.setDebug(m_debug);
    return true;
}

void AcquisitionSession::start()
{
    if (m_state != AcqState::Idle)
        return;
    if (m_link && m_link->wasLost()) {
        ask(Prompt::Refused, TDeviceLinks::lostLinkText(*m_link));
        return;
    }
    if (!prepareDecoder())
        return;

    // What the device sent before the start belongs to no rod.
    if (m_link && m_link->isOpen())
        m_link->readAll();
    m_decoder.startRun();
    m_record.reset();
    apply(Event::Start);

    const bool acknowledged = sendStartCommand();
    if (m_state == AcqState::Starting && m_link && m_link->wasLost())
        apply(Event::LinkLost);
    if (m_state == AcqState::LinkLost) {
        endOnLostLink();
        return;
    }
    // Closed while waiting.
    if (m_state != AcqState::Starting)
        return;
    if (acknowledged) {
        ResetAcquisition();
        apply(Event::Acknowledged);
    } else {
        apply(Event::NotAcknowledged);
        ask(Prompt::NotAcknowledged, QStringLiteral("Le pénétromètre n'a pas validé le passage en mode acquisition..."));
    }
}

bool AcquisitionSession::sendStartCommand()
{
    // Closed while waiting: no further start command once the rest command went out.
    for (int i = 0; i < StartTries && m_state == AcqState::Starting; ++i) {
        sendCommand(CmdModeAcquisition);
        if (m_links && m_links->WaitAck(StartAckMs))
            return true;
    }
    return false;
}

void AcquisitionSession::stopMotor()
{
    sendCommand(CmdArretMoteur);
}

bool AcquisitionSession::askToClose()
{
    // The question is open already: a second close neither asks again nor drops the measures.
    if (m_state == AcqState::CloseAsked)
        return false;
    if (!m_open || Termine() || m_blows.isEmpty() || transition(m_state, Event::AskClose, m_state) != AcqState::CloseAsked)
        return true;
    switch (askBeforeClosing()) {
    case CloseAnswer::Back:
    case CloseAnswer::Settled:
        return false;
    case CloseAnswer::Finish:
        finishTest();
        // Outside debug mode the view closed with the end of the test.
        return m_open;
    case CloseAnswer::Discard:
        break;
    }
    return true;
}

QString AcquisitionSession::closeQuestion() const
{
    const int blows = int(m_blows.size());
    // The rods the test keeps: a new rod not driven yet is not one of them.
    const int rods = blows > 0 ? m_blows.last().rod : 1;
    // A number never at the end of a line with its unit on the next.
    return QStringLiteral("L'acquisition n'est pas terminée : %1\u00A0%2, profondeur %3\u00A0m, %4\u00A0%5.\n"
                          "Que voulez-vous faire ?")
        .arg(blows)
        .arg(blows > 1 ? QStringLiteral("coups mesurés") : QStringLiteral("coup mesuré"))
        .arg(plat::FormatFloat(QStringLiteral("0.000"), depthMm() / 1000.0, plat::DecimalSeparator()))
        .arg(rods)
        .arg(rods > 1 ? QStringLiteral("tiges") : QStringLiteral("tige"));
}

AcquisitionSession::CloseAnswer AcquisitionSession::askBeforeClosing()
{
    // Paused while the operator reads: no byte decoded, no rod end from the silence.
    apply(Event::AskClose);
    TimerDelai.stop();
    const Answer answer = ask(Prompt::Close, closeQuestion());
    if (m_state != AcqState::CloseAsked)
        return CloseAnswer::Settled;
    if (answer == Answer::Yes)
        return CloseAnswer::Finish;
    if (answer == Answer::No)
        return CloseAnswer::Discard;
    apply(Event::BackToForm);
    resumeAfterQuestion();
    return CloseAnswer::Back;
}

void AcquisitionSession::resumeAfterQuestion()
{
    // A link lost meanwhile ends the rod as it would have without the question.
    if (m_link && m_link->wasLost()) {
        onLinkLost();
        return;
    }
    if (EnCours() && counter() > 100)
        TimerDelai.start(m_silenceMs);
    // The bytes that came meanwhile wait in the link; inside the receive loop, it reads them on.
    if (m_state == AcqState::Acquiring && m_receiving == 0)
        QTimer::singleShot(0, this, plat::guardedSlot(this, &AcquisitionSession::VaCommParamsRxChar));
}

void AcquisitionSession::close()
{
    const AcqState before = m_state;
    apply(Event::Close);
    // A close from inside the close does not close twice.
    if (before != AcqState::Closing) {
        sendCommand(CmdRepos);
        TimerDelai.stop();
        TimerProgessBuffer.stop();
        m_decoder.releaseRaw();
    }
    m_open = false;
    apply(Event::Closed);
}

// ---------------------------------------------------------------------------------------------
// Rods

void AcquisitionSession::ProcessImpulse(std::uint8_t b)
{
    m_decoder.process(b);
}

void AcquisitionSession::ResetAcquisition()
{
    m_decoder.setDebug(m_debug);
    m_decoder.resetForRod();
    // Running or not is the session's state, set by the caller's event.
    m_decoder.setRunning(EnCours());
    emit counterChanged(counter());
    setLamp(false);
    // Bytes that came during the questions belong to no rod.
    if (m_link && m_link->isOpen())
        m_link->purge(plat::SerialLink::PurgeBoth);
}

void AcquisitionSession::EndOfRod()
{
    // The decoder may finish a byte after the view closed or the test ended meanwhile.
    if (!EnCours())
        return;
    TimerDelai.stop();
    beep();
    apply(Event::RodEnded);
    emit counterChanged(counter());

    Answer answer = Answer::No;
    if (!askAtRodEnd(Prompt::NewRod, kNewRod, answer))
        return;
    if (answer == Answer::Yes) {
        nextRod();
        return;
    }
    if (!askAtRodEnd(Prompt::GoOn, kGoOn, answer))
        return;
    if (answer == Answer::Yes)
        sameRod();
    else
        finishTest();
}

bool AcquisitionSession::askAtRodEnd(Prompt prompt, const QString& text, Answer& answer)
{
    // The link may go away while a question is open: the rod then ends on what was acquired.
    answer = ask(prompt, text);
    if (m_state == AcqState::RodEnd || m_state == AcqState::ReplayRodEnd)
        return true;
    if (m_state == AcqState::LinkLost)
        endOnLostLink();
    return false;
}

void AcquisitionSession::nextRod()
{
    storeRecord();
    m_decoder.clearRaw();
    m_record.reset();
    Answer ok = Answer::Yes;
    if (!askAtRodEnd(Prompt::Refit, kRefit, ok))
        return;
    m_decoder.nextRod();
    ResetAcquisition();
    apply(Event::NextRod);
}

void AcquisitionSession::sameRod()
{
    // The raw bytes go on filling the rod's record.
    Answer ok = Answer::Yes;
    if (!askAtRodEnd(Prompt::Refit, kRefit, ok))
        return;
    ResetAcquisition();
    apply(Event::NextRod);
}

void AcquisitionSession::finishTest()
{
    beep();
    // A new rod that got no impulse has no record: after "new rod" the last one is stored already.
    if (!m_decoder.raw().isEmpty())
        storeRecord();
    sendCommand(CmdRepos);
    apply(Event::Finish);
    if (!m_debug)
        emit closeRequested();
}

// ---------------------------------------------------------------------------------------------
// The link

void AcquisitionSession::VaCommParamsRxChar()
{
    if (!m_link)
        return;
    {
        struct Depth {
            int& d;
            explicit Depth(int& depth) : d(depth) { ++d; }
            ~Depth() { --d; }
        } depth(m_receiving);
        // Checked before every byte: a rod end inside the loop may have closed the run or purged.
        // A replay feeds the decoder itself: live bytes stay in the link meanwhile.
        std::uint8_t b = 0;
        while (m_open && m_state == AcqState::Acquiring && m_link->readByte(b))
            ProcessImpulse(b);
        feedRecord(false);
    }
    // Every byte received before the link went is decoded: the rod ends on them.
    if (m_receiving == 0 && m_open && m_state == AcqState::Acquiring && m_link->wasLost()) {
        apply(Event::LinkLost);
        endOnLostLink();
    }
}

void AcquisitionSession::onLinkLost()
{
    if (!m_open)
        return;
    if (m_state == AcqState::Acquiring) {
        // The bytes received before the loss belong to the rod: the receive loop decodes them,
        // then ends the rod. Inside that loop the decoder is in the middle of a byte: the loop
        // itself ends the rod when it has read the last byte.
        if (m_receiving == 0)
            VaCommParamsRxChar();
        return;
    }
    // Starting and a rod-end question see the state when their wait or question returns; idle,
    // the status bar says it and the next start names the link.
    apply(Event::LinkLost);
}

void AcquisitionSession::endOnLostLink()
{
    TimerDelai.stop();
    beep();
    emit counterChanged(counter());
    // The bytes of the rod in progress; after a rod change nothing of the new rod came yet.
    if (!m_decoder.raw().isEmpty())
        storeRecord();
    const QString lost = TDeviceLinks::lostLinkText(*m_link);
    if (!m_blows.isEmpty()) {
        ask(Prompt::LinkLost, lost + QStringLiteral("\r\nL'acquisition est arrêtée : le test est terminé avec les "
                                                    "mesures acquises."));
        apply(Event::Finish);
        if (!m_debug && m_state == AcqState::Stopped)
            emit closeRequested();
    } else {
        ask(Prompt::LinkLost, lost + QStringLiteral("\r\nAucune mesure n'a été acquise."));
        apply(Event::Halt);
    }
}

int AcquisitionSession::freeSpace() const
{
    // A lost link has no buffer: a full gauge would tell the operator all is well.
    if (!m_link)
        return plat::SerialLink::RxBufferSize;
    return m_link->wasLost() ? 0 : m_link->freeSpace();
}

void AcquisitionSession::sendCommand(std::uint8_t command)
{
    // In a replay the measures link may be closed: nothing to tell the device then.
    if (m_link && m_link->isOpen())
        m_link->writeByte(command);
}

// ---------------------------------------------------------------------------------------------
// Replay

void AcquisitionSession::replay(const QStringList& files)
{
    // Events run during a replay or a live rod: a second replay must not restart the decoder.
    if (!m_debug || EnCours())
        return;
    if (!prepareDecoder())
        return;
    m_decoder.startRun();
    m_record.reset();
    ResetAcquisition();
    apply(Event::Replay);

    bool failed = false;
    const int n = int(files.size());
    for (int i = 1; i <= n && EnCours() && !failed; ++i) {
        if (m_decoder.rod() < i)
            m_decoder.setRod(i);
        QByteArray bytes;
        if (plat::readRegularFile(files[i - 1], bytes) != plat::ReadStatus::Ok) {
            ask(Prompt::Refused, QStringLiteral("Impossible d'ouvrir le fichier %1.").arg(files[i - 1]));
            failed = true;
            break;
        }
        for (char c : std::as_const(bytes)) {
            if (!EnCours())
                break;
            ProcessImpulse(std::uint8_t(c));
        }
        if (EnCours() && m_decoder.rod() == i && i < n)
            EndOfRod();
    }
    TimerDelai.stop();
    // A file missing: no result. Closed during the replay: abandoned. Ended by the rod-end
    // questions: the record is stored already.
    if (failed) {
        apply(Event::Halt);
        return;
    }
    if (m_state == AcqState::Replaying) {
        storeRecord();
        apply(Event::Finish);
    }
}

// ---------------------------------------------------------------------------------------------
// What the decoder reports

void AcquisitionSession::stopSilenceTimer()
{
    TimerDelai.stop();
}

void AcquisitionSession::startSilenceTimer()
{
    TimerDelai.start(m_silenceMs);
}

void AcquisitionSession::delayPoint(int position, int rise)
{
    m_delays.append({position, rise});
}

QVector<DelayPoint> AcquisitionSession::takeDelayPoints()
{
    return std::exchange(m_delays, {});
}

void AcquisitionSession::counterTick(int)
{
    feedRecord(false);
    emit counterChanged(counter());
    emit gaugeChanged(freeSpace());
    plat::processMessages();
}

void AcquisitionSession::lampOn()
{
    setLamp(true);
}

void AcquisitionSession::setLamp(bool on)
{
    if (m_lamp == on)
        return;
    m_lamp = on;
    emit lampChanged(on);
}

void AcquisitionSession::blowRecorded(const DecodedBlow& blow)
{
    m_blows.append(blow);
    appendLog(blow.memoLine(plat::DecimalSeparator()));
    emit blowAdded(blow);
}

void AcquisitionSession::motorStop()
{
    sendCommand(CmdArretMoteur);
}

void AcquisitionSession::afterBlow()
{
    plat::processMessages();
}

void AcquisitionSession::endOfRod()
{
    EndOfRod();
}

void AcquisitionSession::appendLog(const QString& line)
{
    ++m_logLines;
    emit logLine(line);
}

// ---------------------------------------------------------------------------------------------
// Raw records

void AcquisitionSession::storeRecord()
{
    if (!m_storeImpulsions)
        return;
    feedRecord(true);
    m_records.append(m_record.finish());
}

void AcquisitionSession::feedRecord(bool all)
{
    // A few milliseconds of level-9 work at a time while the stream comes in.
    constexpr qsizetype Chunk = 4096;
    const QByteArray& raw = m_decoder.raw();
    const qsizetype fed = qsizetype(m_record.fed());
    const qsizetype waiting = raw.size() - fed;
    if (waiting > 0 && (all || waiting >= Chunk))
        m_record.feed(raw.constData() + fed, waiting);
}

// ---------------------------------------------------------------------------------------------
// The operator

Answer AcquisitionSession::ask(Prompt prompt, const QString& text)
{
    return m_operator ? m_operator->ask(prompt, text) : Answer::No;
}

void AcquisitionSession::beep()
{
    if (m_operator)
        m_operator->beep();
}
