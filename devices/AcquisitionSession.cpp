#include "devices/AcquisitionSession.h"

AcqState acquisitionTransition(AcqState s, AcqEvent e, AcqState askedFrom)
{
    using S = AcqState;
    using E = AcqEvent;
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
        // A finished replay or debug run may be replayed again, as the form stays open then.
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
        return s == S::Starting || s == S::Acquiring || s == S::RodEnd ? S::LinkLost : s;
    case E::Close:
        // A finished test stays finished however the form closes.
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

AcquisitionSession::AcquisitionSession(BlowHistory& history, QObject* parent)
    : QObject(parent), m_decoder(history)
{
}

void AcquisitionSession::apply(AcqEvent event)
{
    if (event == AcqEvent::AskClose)
        m_askedFrom = m_state;
    const AcqState before = m_state;
    m_state = acquisitionTransition(m_state, event, m_askedFrom);
    m_decoder.setRunning(decoding());
    if (m_state != before)
        emit stateChanged(m_state);
}
