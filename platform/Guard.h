#pragma once
// Every event handler runs inside guarded(): an escaped exception becomes the error box,
// as the original's application object did; no exception crosses Qt's event loop.
#include <functional>

namespace plat {
// Runs f; shows the error box for std::exception (its what() as UTF-8) or any other exception.
// Returns false when an exception was caught.
bool guarded(const std::function<void()>& f);

// A slot calling object->handler() inside guarded(), for connect().
template <class T, class Base>
auto guardedSlot(T* object, void (Base::*handler)())
{
    return [object, handler] { guarded([object, handler] { (object->*handler)(); }); };
}
}
