/*
 * Polls the active modal window on a 20 ms timer that starts at construction, so the driver must
 * exist before the command opens its windows.
 */
#include "ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QtTest>

namespace testsupport {

ModalDriver::ModalDriver(int deadlineMs) : m_deadline(deadlineMs)
{
    m_started.start();
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
    m_timer.start();
}

void ModalDriver::step()
{
    // When no visible modal window is up, m_current is cleared so a later showing counts as new.
    // The deadline runs from construction, and only QDialog windows get rejected.
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) {
        m_current = nullptr;
        return;
    }
    if (m_started.elapsed() > m_deadline) {
        qWarning("closing a modal window left open: %s", w->metaObject()->className());
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        return;
    }
    if (whileShown)
        whileShown(w);
    if (w == m_current)
        return;
    m_current = w;
    if (onShown)
        onShown(w);
}

} // namespace testsupport
