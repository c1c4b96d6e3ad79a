#pragma once
// Plays the operator in front of modal windows: while a command runs its own event loops, the
// driver looks at the active modal window every 20 ms and calls onShown once for each window
// that comes up (again for each later showing). A window still open after the deadline is
// rejected, so a script gone wrong fails its test instead of hanging it.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testsupport {

class ModalDriver : public QObject {
public:
    explicit ModalDriver(int deadlineMs = 60000);
    std::function<void(QWidget*)> onShown;
    // Called at every poll while a modal window is up (to watch state meanwhile).
    std::function<void(QWidget*)> whileShown;

private:
    void step();
    QTimer m_timer;
    QElapsedTimer m_started;
    int m_deadline;
    QPointer<QWidget> m_current;
};

} // namespace testsupport
