/*
 * Maximises a window, giving it its screen's free area first unless it is already maximised.
 */
#include "platform/ui/WindowState.h"

#include <QScreen>
#include <QWidget>

namespace plat {

void Maximise(QWidget& window)
{
    if (!window.isMaximized())
        if (QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

} // namespace plat
