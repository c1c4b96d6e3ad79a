#pragma once
// Ends a start-up benchmark's process once its main window is fully on screen: the window and
// its docked view (itself or its children) have painted, and then the event loop has gone a few
// turns without painting anything, so whatever the first show asked to be laid out or
// repainted is done.
// Qt Widgets only: the plain window links nothing else.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

class FullPaint : public QObject {
public:
    // From the start of the process: every paint of every widget is counted.
    FullPaint()
    {
        m_clock.start();
        qApp->installEventFilter(this);
    }

    // Ends the process once window and view have painted and the loop is quiet. Call it where
    // the first show has run, inside the event loop.
    void finishWhenPainted(QWidget* window, QWidget* view)
    {
        m_window = window;
        m_view = view;
        step("first show done");
        QTimer::singleShot(30000, this, [this] {
            if (m_quiet >= QuietTurns)
                return;

            QTextStream(stdout) << "never fully painted\n";
            std::_Exit(1);
        });
        arm();
    }

    // With STRATIVORE_BENCH_STEPS set, the moments of a start on the error output.
    void step(const char* what) const
    {
        if (qEnvironmentVariableIsSet("STRATIVORE_BENCH_STEPS"))
            QTextStream(stderr) << what << ' ' << m_clock.nsecsElapsed() / 1000 << " us\n";
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++m_paints;
            m_painted.insert(object);
        }
        return false;
    }

private:
    // Turns of the loop without a paint before the window counts as finished: a layout request
    // can post a repaint that is only sent on the next turn.
    static constexpr int QuietTurns = 3;

    void arm()
    {
        m_paintsAtArm = m_paints;
        QTimer::singleShot(0, this, [this] { check(); });
    }

    void check()
    {
        const bool shown = m_window && m_view && m_painted.contains(m_window) && paintedWithin(m_view);
        m_quiet = shown && m_paints == m_paintsAtArm ? m_quiet + 1 : 0;
        if (m_quiet < QuietTurns) {
            arm();
            return;
        }
        step("fully painted");
        if (qEnvironmentVariableIsSet("STRATIVORE_BENCH_STEPS"))
            QTextStream(stderr) << m_paints << " paints of " << m_painted.size() << " widgets; visible widgets: "
                                << visible(m_window) << " in the window (" << unpainted(m_window) << " not painted), "
                                << visible(m_view) << " in the docked view\n";
        QTextStream(stdout) << "painted\n";
        // STRATIVORE_BENCH_KEEP leaves the window up, to compare the two windows by eye.
        if (qEnvironmentVariableIsSet("STRATIVORE_BENCH_KEEP"))
            return;
        std::_Exit(0);   // the time to the full paint is all a run measures
    }

    // A view whose children cover it paints through them alone.
    bool paintedWithin(QWidget* view) const
    {
        if (m_painted.contains(view))
            return true;
        for (QWidget* w : view->findChildren<QWidget*>())
            if (m_painted.contains(w))
                return true;
        return false;
    }

    static int visible(QWidget* parent)
    {
        int n = 0;
        for (QWidget* w : parent->findChildren<QWidget*>())
            n += w->isVisible();
        return n;
    }

    int unpainted(QWidget* parent) const
    {
        int n = 0;
        for (QWidget* w : parent->findChildren<QWidget*>())
            n += w->isVisible() && !m_painted.contains(w);
        return n;
    }

    QElapsedTimer m_clock;
    QPointer<QWidget> m_window, m_view;
    QSet<QObject*> m_painted;
    qint64 m_paints = 0, m_paintsAtArm = 0;
    int m_quiet = 0;
};
