#pragma once
// The acquisition of a test: the penetrometer driven over the measures link while a test is
// driven. The session switches the device to acquisition mode, pumps the link's bytes through the
// impulse decoder, keeps the blows and each rod's raw bytes, ends rods (silence, overrun), stops
// the motor at the target depth and follows the link when it goes. No widget and no box: it
// signals what a view shows and asks its operator what the rod-end and close boxes ask, so a
// form and a test drive it alike.
#include "devices/ConfigBlock.h"
#include "devices/ImpulseDecoder.h"
#include "devices/RawRecords.h"
#include "model/RapportPenetro.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

class TDeviceLinks;
namespace plat {
class SerialLink;
}

// Where the acquisition is.
enum class AcqState {
    Idle,          // open, not started (or a start that failed)
    Starting,      // acquisition-mode command sent, waiting for the acknowledge
    Acquiring,     // decoding the live stream
    Replaying,     // decoding ".bin" files (debug)
    RodEnd,        // rod-end questions of a live rod
    ReplayRodEnd,  // rod-end questions between replayed files
    LinkLost,      // the measures link went away; the session is ending the rod
    Stopped,       // the test ended normally: the command makes a test of it
    Closing,       // closing without a finished test
    Abandoned,     // closed without a finished test
    CloseAsked,    // asked to close with blows measured: the operator says what becomes of them
};

// What the session asks or tells the operator. A form shows each as a box; a test answers it.
class AcquisitionOperator {
public:
    enum class Prompt {
        NewRod,           // "Voulez-vous installer une nouvelle tige ?": yes or no
        GoOn,             // "Voulez-vous continuer l'acquisition ?": yes or no
        Refit,            // the ram to refit before the rod goes on (information)
        Close,            // closing with blows measured: yes ends the test with them, no drops
                          // them, back returns to the acquisition
        NotAcknowledged,  // the device did not take the acquisition mode (warning)
        LinkLost,         // the link went during the run; what became of the test (warning)
        Refused,          // nothing started: lost link, unusable constants, unreadable file (error)
    };
    enum class Answer { Yes, No, Back };

    virtual ~AcquisitionOperator() = default;
    // Yes, No or Back for the questions; the other prompts only need to be read.
    virtual Answer ask(Prompt prompt, const QString& text) = 0;
    // The system beep at a rod end and at the end of the test.
    virtual void beep() {}
};

// One point of the debug chart: the delay rise at a counter position.
struct DelayPoint {
    int position = 0;
    int rise = 0;
};

class AcquisitionSession : public QObject, private ImpulseDecoder::Events {
    Q_OBJECT
public:
    // The history of the last three blows belongs to the caller and outlives every acquisition.
    explicit AcquisitionSession(BlowHistory& history, QObject* parent = nullptr);
    ~AcquisitionSession() override;

    // The main window's links: the measures link and its waits, the configuration block and the
    // debug flag (both read at every open), and the line errors that go to the log.
    void setDeviceLinks(TDeviceLinks* links);
    void setOperator(AcquisitionOperator* op) { m_operator = op; }
    // The silence that ends a rod (2 s; tests shorten it).
    void setSilenceInterval(int ms);

    // The view opens: nothing of the last run is kept. With autoStop the motor is stopped from
    // the blow that reaches targetMetres on.
    void open(bool autoStop, double targetMetres);
    // "Démarrer test": the acquisition mode, then the stream is decoded. Only when idle.
    void start();
    // "Arrêt moteur".
    void stopMotor();
    // Debug mode: decodes a ".bin" series as if its files were the rods (rawrecords::replaySeries).
    void replay(const QStringList& files);
    // The view is asked to close. With blows measured and the test not ended, the operator ends
    // the test with them, drops them or goes back. True when the view is to close now.
    bool askToClose();
    // The view closes, whatever the reason: the device goes back to rest, decoding stops.
    void close();

    AcqState state() const { return m_state; }
    bool isOpen() const { return m_open; }
    // Decoding is running: the live stream or a replay.
    bool EnCours() const { return m_state == AcqState::Acquiring || m_state == AcqState::Replaying; }
    // The acquisition ended normally: a test is to be made of it.
    bool Termine() const { return m_state == AcqState::Stopped; }
    bool debugMode() const { return m_debug; }
    // The device's configuration block as read at the open.
    const TConfigAppareil& device() const { return m_device; }

    // The blows since the open, in order.
    const QVector<DecodedBlow>& blows() const { return m_blows; }
    // One raw impulse record per rod: its bytes as one zlib stream, level 9.
    const TListeImpulsions& ListeImpulsions() const { return m_records; }
    const ImpulseDecoder& decoder() const { return m_decoder; }
    int counter() const { return m_decoder.counter(); }
    double depthMm() const { return m_decoder.depthMm(); }
    // Log lines since the open: blows and line errors ("Nombre de coups" counts them all).
    int logLineCount() const { return m_logLines; }
    // Free room of the measures link's receive buffer; none once the link is lost.
    int freeSpace() const;
    // The delay rises decoded since the last call (debug mode only).
    QVector<DelayPoint> takeDelayPoints();

    QTimer TimerDelai;           // the silence that ends a rod
    QTimer TimerProgessBuffer;   // 500 ms: the buffer gauge, while open

signals:
    void stateChanged(AcqState state);
    // A blow joined the test, after its log line.
    void blowAdded(const DecodedBlow& blow);
    void logLine(const QString& line);
    // Every 100 impulses and at rod changes.
    void counterChanged(int counter);
    // Lit from the first blow peak of a rod until the next rod starts.
    void lampChanged(bool on);
    void gaugeChanged(int freeSpace);
    // The test ended outside debug mode: the view closes (in debug mode it stays, to replay).
    void closeRequested();

private:
    enum class Event {
        Show, Start, Acknowledged, NotAcknowledged, Replay, RodEnded,
        NextRod,      // a new rod, or the same rod goes on
        Finish,       // the acquired rods make the test
        Halt,         // back to idle with nothing to keep
        LinkLost, Close, Closed,
        AskClose,     // closing with blows measured: the question pauses the acquisition
        BackToForm,   // the operator goes back to where the question came
    };
    static AcqState transition(AcqState state, Event event, AcqState askedFrom);
    void apply(Event event);

    // The steps of the run.
    void ProcessImpulse(std::uint8_t b);
    // Prepares the decoder for a rod and purges the link: what came meanwhile is no rod's.
    void ResetAcquisition();
    // The rod-end questions: a new rod, the same rod again, or the end of the test.
    void EndOfRod();
    // The measures link's receive handler: decodes what waits while acquiring; otherwise the
    // bytes stay in the link.
    void VaCommParamsRxChar();

    // ImpulseDecoder::Events
    void stopSilenceTimer() override;
    void startSilenceTimer() override;
    void delayPoint(int position, int rise) override;
    void counterTick(int counter) override;
    void lampOn() override;
    void blowRecorded(const DecodedBlow& blow) override;
    void motorStop() override;
    void afterBlow() override;
    void endOfRod() override;

    AcquisitionOperator::Answer ask(AcquisitionOperator::Prompt prompt, const QString& text);
    void beep();
    // Constants and options for a run; false (the operator told) when they are unusable.
    bool prepareDecoder();
    // Up to 6 acquisition-mode commands, 200 ms each for the acknowledge.
    bool sendStartCommand();
    // A rod-end question; false when something else settled the rod end meanwhile (the view
    // closed, the test ended, the link went: then the rod is ended on it here).
    bool askAtRodEnd(AcquisitionOperator::Prompt prompt, const QString& text,
                     AcquisitionOperator::Answer& answer);
    // The rod's record kept, the next rod after the refit.
    void nextRod();
    // The same rod goes on after the refit.
    void sameRod();
    // The test ends with the rods acquired: the rod's record, the rest command, the view closed.
    void finishTest();
    void onLinkLost();
    // Ends the rod on what was acquired; the state is LinkLost.
    void endOnLostLink();
    enum class CloseAnswer { Finish, Discard, Back, Settled };
    // The close question; Settled when something else ended or closed the run meanwhile.
    CloseAnswer askBeforeClosing();
    QString closeQuestion() const;
    // Back from the close question: the rod end, the stream and a lost link go on as before.
    void resumeAfterQuestion();
    void sendCommand(std::uint8_t command);
    void appendLog(const QString& line);
    void setLamp(bool on);
    void storeRecord();
    // Hands the rod's new raw bytes to the record's compressor; all of them, or only once a
    // few kilobytes are waiting.
    void feedRecord(bool all);

    ImpulseDecoder m_decoder;
    AcqState m_state = AcqState::Idle;
    AcqState m_askedFrom = AcqState::Idle;   // where the close question came from
    AcquisitionOperator* m_operator = nullptr;
    TDeviceLinks* m_links = nullptr;
    plat::SerialLink* m_link = nullptr;      // the measures link
    TConfigAppareil m_device;
    bool m_debug = false;
    bool m_autoStop = false;
    double m_target = 0.0;
    bool m_storeImpulsions = true;
    bool m_open = false;
    bool m_lamp = false;
    int m_silenceMs = 2000;
    int m_receiving = 0;     // depth of the receive loop (events run inside the decoder)
    int m_logLines = 0;
    QVector<DecodedBlow> m_blows;
    TListeImpulsions m_records;
    rawrecords::StreamCompressor m_record;
    QVector<DelayPoint> m_delays;
};
