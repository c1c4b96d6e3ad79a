#include "platform/Wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace plat {

bool waitProcessingEvents(int ms, const std::function<bool()>& stop)
{
    QElapsedTimer elapsed;
    elapsed.start();
    auto stopped = [&] { return stop && stop(); };
    if (stopped())
        return true;
    if (!QCoreApplication::instance()) {
        // No event loop to run (plain unit code): sleep in short steps.
        while (elapsed.elapsed() < ms) {
            QThread::msleep(1);
            if (stopped())
                return true;
        }
        return stopped();
    }
    // Input held back during the wait must reach the widgets afterwards: the glib dispatcher
    // only looks at the window-system queue again once it is woken.
    struct WakeOnExit {
        ~WakeOnExit()
        {
            if (auto* dispatcher = QAbstractEventDispatcher::instance())
                dispatcher->wakeUp();
        }
    } wakeOnExit;
    QEventLoop loop;
    if (ms <= 0) {
        loop.processEvents(QEventLoop::ExcludeUserInputEvents);
        return stopped();
    }
    // The timer only wakes the loop at the deadline; events in between wake it too.
    QTimer deadline;
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.setSingleShot(true);
    deadline.start(ms);
    for (;;) {
        loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        if (stopped())
            return true;
        const qint64 remaining = ms - elapsed.elapsed();
        if (remaining <= 0)
            return false;
        if (!deadline.isActive())
            deadline.start(int(remaining));
    }
}

void processMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace plat
