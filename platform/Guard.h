#pragma once
// Every event handler runs inside guarded(): an escaped exception becomes the error box with
// its message, and no exception crosses Qt's event loop.
#include <functional>

class QWidget;

namespace plat {
// Runs f; shows the error box for std::exception (its what() as UTF-8) or any other exception.
// Returns false when an exception was caught.
bool guarded(const std::function<void()>& f);

// For paint handlers, where no box may open (it would run the event loop inside the paint):
// an exception from f is drawn as its message over the widget and shown in the error box once,
// after the paint. The same failure painted again is not shown again. False when f threw.
bool paintGuarded(QWidget* widget, const std::function<void()>& f);

// A slot calling object->handler() inside guarded(), for connect().
template <class T, class Base>
auto guardedSlot(T* object, void (Base::*handler)())
{
    return [object, handler] { guarded([object, handler] { (object->*handler)(); }); };
}
}
