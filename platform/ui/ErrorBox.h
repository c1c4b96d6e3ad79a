#pragma once
// The error box that an exception caught by a guarded handler (platform/Guard.h) shows, and the
// guard of paint handlers, where no box may open during the paint.
#include <functional>

class QString;
class QWidget;

namespace plat {

// Makes the error box the reporter of guarded handlers. The program does it at start-up, before
// any handler runs.
void installErrorBox();

// The application object's exception box: the message, with a full stop added when its last
// character comes after "." in the character order, error icon, one OK button, the
// application's title as caption.
void showErrorBox(const QString& message);

// For paint handlers, where no box may open (it would run the event loop inside the paint):
// an exception from f is drawn as its message over the widget and reported once, after the
// paint. The same failure painted again is not reported again. False when f threw.
bool paintGuarded(QWidget* widget, const std::function<void()>& f);

} // namespace plat
