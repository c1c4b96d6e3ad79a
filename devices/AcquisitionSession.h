#pragma once
// The acquisition session: where an acquisition is, and the decoder that turns the impulse
// stream into blows. No widget: the acquisition form feeds the stream and shows the session.
#include "devices/ImpulseDecoder.h"

#include <QObject>

// Where the acquisition is. Only AcquisitionSession::apply changes it, through
// acquisitionTransition, so every change can be read from one table.
enum class AcqState {
    Idle,          // shown, not started (or a start that failed)
    Starting,      // acquisition-mode command sent, waiting for the acknowledge
    Acquiring,     // decoding the live stream
    Replaying,     // decoding ".bin" files (debug)
    RodEnd,        // rod-end dialog of a live rod
    ReplayRodEnd,  // rod-end dialog between replayed files
    LinkLost,      // the measures link went away; the form is ending the rod
    Stopped,       // the test ended normally: the command makes a test of it
    Closing,       // the form is closing without a finished test
    Abandoned,     // closed without a finished test
    CloseAsked,    // asked to close with blows measured: the operator says what becomes of them
};
enum class AcqEvent {
    Show,
    Start,
    Acknowledged,
    NotAcknowledged,
    Replay,
    RodEnded,
    NextRod,       // new rod or the same rod goes on
    Finish,        // the acquired rods make the test
    Halt,          // back to idle with nothing to keep
    LinkLost,
    Close,
    Closed,
    AskClose,      // closing with blows measured: the question pauses the acquisition
    BackToForm,    // the operator goes back to where the question came
};
// The state an event leads to; the same state when the event does not apply there. askedFrom is
// the state the close question came from, where going back returns.
AcqState acquisitionTransition(AcqState state, AcqEvent event, AcqState askedFrom = AcqState::Idle);

class AcquisitionSession : public QObject {
    Q_OBJECT
public:
    // The history of the last three blows belongs to the caller and outlives every acquisition.
    explicit AcquisitionSession(BlowHistory& history, QObject* parent = nullptr);

    AcqState state() const { return m_state; }
    // Decoding is running: the live stream or a replay.
    bool decoding() const { return m_state == AcqState::Acquiring || m_state == AcqState::Replaying; }
    // The state the event leads to through the table; the decoder runs exactly while decoding.
    void apply(AcqEvent event);

    ImpulseDecoder& decoder() { return m_decoder; }
    const ImpulseDecoder& decoder() const { return m_decoder; }

signals:
    void stateChanged(AcqState state);

private:
    ImpulseDecoder m_decoder;
    AcqState m_state = AcqState::Idle;
    AcqState m_askedFrom = AcqState::Idle;   // where the close question came from
};
