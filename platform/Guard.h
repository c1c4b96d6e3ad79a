#pragma once
// Every event handler runs inside guarded(): an escaped exception is reported with its message,
// and no exception crosses Qt's event loop. The reporter is the error box once the program's
// user interface installs it (platform/ui/ErrorBox.h); until then it is the log.
#include <QString>
#include <functional>

namespace plat {
// Runs f; reports what f threw: the what() of a std::exception (as UTF-8), or a text of its own
// for any other exception. Returns false when an exception was caught.
bool guarded(const std::function<void()>& f);

// Runs f; true, with the message guarded() reports, when f threw.
bool caughtException(const std::function<void()>& f, QString& message);

// Reports a message as guarded() does, swallowing what the reporter itself throws.
void reportException(const QString& message);

// Who is told of an exception a guarded handler caught. Returns the reporter it replaces;
// nullptr restores the log.
using ExceptionReporter = void (*)(const QString& message);
ExceptionReporter setExceptionReporter(ExceptionReporter reporter);

// A slot calling object->handler() inside guarded(), for connect().
template <class T, class Base>
auto guardedSlot(T* object, void (Base::*handler)())
{
    return [object, handler] { guarded([object, handler] { (object->*handler)(); }); };
}
}
