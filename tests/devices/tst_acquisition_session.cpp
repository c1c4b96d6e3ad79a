#include "devices/AcquisitionSession.h"

#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(AcqState)
Q_DECLARE_METATYPE(AcqEvent)

class TestAcquisitionSession : public QObject {
    Q_OBJECT
private slots:
    void stateTable_data();
    void stateTable();
    void applyRunsTheDecoderAndSignalsChanges();
    void backToWhereTheQuestionCame();
};

void TestAcquisitionSession::stateTable_data()
{
    using S = AcqState;
    using E = AcqEvent;
    QTest::addColumn<S>("from");
    QTest::addColumn<E>("event");
    QTest::addColumn<S>("to");
    QTest::addColumn<S>("asked");
    struct Row { const char* name; S from; E event; S to; S asked = S::Idle; };
    const Row rows[] = {
        {"show resets", S::Stopped, E::Show, S::Idle},
        {"start", S::Idle, E::Start, S::Starting},
        {"start ignored while running", S::Acquiring, E::Start, S::Acquiring},
        {"acknowledged", S::Starting, E::Acknowledged, S::Acquiring},
        {"not acknowledged", S::Starting, E::NotAcknowledged, S::Idle},
        {"late acknowledge after close", S::Abandoned, E::Acknowledged, S::Abandoned},
        {"rod end", S::Acquiring, E::RodEnded, S::RodEnd},
        {"replay rod end", S::Replaying, E::RodEnded, S::ReplayRodEnd},
        {"next rod", S::RodEnd, E::NextRod, S::Acquiring},
        {"next replayed rod", S::ReplayRodEnd, E::NextRod, S::Replaying},
        {"finish", S::RodEnd, E::Finish, S::Stopped},
        {"replay done", S::Replaying, E::Finish, S::Stopped},
        {"finish not from idle", S::Idle, E::Finish, S::Idle},
        {"replay again", S::Stopped, E::Replay, S::Replaying},
        {"no replay while acquiring", S::Acquiring, E::Replay, S::Acquiring},
        {"replay file missing", S::Replaying, E::Halt, S::Idle},
        {"link lost acquiring", S::Acquiring, E::LinkLost, S::LinkLost},
        {"link lost in rod-end box", S::RodEnd, E::LinkLost, S::LinkLost},
        {"link lost starting", S::Starting, E::LinkLost, S::LinkLost},
        {"link lost idle", S::Idle, E::LinkLost, S::Idle},
        {"link lost in replay", S::Replaying, E::LinkLost, S::Replaying},
        {"lost with measures", S::LinkLost, E::Finish, S::Stopped},
        {"lost without measures", S::LinkLost, E::Halt, S::Idle},
        {"close acquiring", S::Acquiring, E::Close, S::Closing},
        {"close finished", S::Stopped, E::Close, S::Stopped},
        {"closed", S::Closing, E::Closed, S::Abandoned},
        {"closed finished", S::Stopped, E::Closed, S::Stopped},
        {"no finish after abandon", S::Abandoned, E::Finish, S::Abandoned},
        {"ask while acquiring", S::Acquiring, E::AskClose, S::CloseAsked},
        {"ask when idle", S::Idle, E::AskClose, S::CloseAsked},
        {"ask in the rod-end box", S::RodEnd, E::AskClose, S::CloseAsked},
        {"no ask once finished", S::Stopped, E::AskClose, S::Stopped},
        {"no ask while a lost link ends the rod", S::LinkLost, E::AskClose, S::LinkLost},
        {"no second ask", S::CloseAsked, E::AskClose, S::CloseAsked},
        {"end from the question", S::CloseAsked, E::Finish, S::Stopped},
        {"drop from the question", S::CloseAsked, E::Close, S::Closing},
        {"no rod end while asked", S::CloseAsked, E::RodEnded, S::CloseAsked},
        {"lost link waits for the answer", S::CloseAsked, E::LinkLost, S::CloseAsked},
        {"back to the acquisition", S::CloseAsked, E::BackToForm, S::Acquiring, S::Acquiring},
        {"back to the rod-end box", S::CloseAsked, E::BackToForm, S::RodEnd, S::RodEnd},
        {"back without a question", S::Acquiring, E::BackToForm, S::Acquiring, S::RodEnd},
    };
    for (const Row& r : rows)
        QTest::newRow(r.name) << r.from << r.event << r.to << r.asked;
}

void TestAcquisitionSession::stateTable()
{
    QFETCH(AcqState, from);
    QFETCH(AcqEvent, event);
    QFETCH(AcqState, to);
    QFETCH(AcqState, asked);
    QCOMPARE(acquisitionTransition(from, event, asked), to);
}

void TestAcquisitionSession::applyRunsTheDecoderAndSignalsChanges()
{
    BlowHistory history;
    AcquisitionSession session(history);
    QSignalSpy changes(&session, &AcquisitionSession::stateChanged);
    session.apply(AcqEvent::Start);
    QVERIFY(!session.decoder().running());
    session.apply(AcqEvent::Acknowledged);
    QVERIFY(session.decoding());
    QVERIFY(session.decoder().running());
    // An event that does not apply changes nothing and says nothing.
    session.apply(AcqEvent::Start);
    QCOMPARE(changes.size(), 2);
    session.apply(AcqEvent::RodEnded);
    QCOMPARE(session.state(), AcqState::RodEnd);
    QVERIFY(!session.decoder().running());
    QCOMPARE(changes.size(), 3);
    QCOMPARE(changes.last().first().value<AcqState>(), AcqState::RodEnd);
}

void TestAcquisitionSession::backToWhereTheQuestionCame()
{
    BlowHistory history;
    AcquisitionSession session(history);
    for (AcqEvent e : {AcqEvent::Start, AcqEvent::Acknowledged, AcqEvent::RodEnded, AcqEvent::AskClose})
        session.apply(e);
    QCOMPARE(session.state(), AcqState::CloseAsked);
    session.apply(AcqEvent::BackToForm);
    QCOMPARE(session.state(), AcqState::RodEnd);
}

QTEST_GUILESS_MAIN(TestAcquisitionSession)
#include "tst_acquisition_session.moc"
