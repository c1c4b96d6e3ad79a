/*
 * Runs a handler and turns whatever it throws into a message. The message goes to the installed
 * reporter, or to the log when none is set. The reporter sits in an atomic pointer, so
 * setExceptionReporter can swap it at any time and get back the one it replaced.
 */
#include "platform/Guard.h"

#include <QtGlobal>
#include <atomic>
#include <exception>

namespace plat {

namespace {
void logException(const QString& message)
{
    qWarning("Exception in an event handler: %s", qUtf8Printable(message));
}

std::atomic<ExceptionReporter> g_reporter{nullptr};
} // namespace

bool caughtException(const std::function<void()>& f, QString& message)
{
    try {
        f();
        return false;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Erreur inattendue");
    }
    return true;
}

void reportException(const QString& message)
{
    const ExceptionReporter reporter = g_reporter.load();
    // A reporter that throws is ignored, so reporting never lets an exception escape.
    try {
        (reporter ? reporter : logException)(message);
    } catch (...) {
    }
}

ExceptionReporter setExceptionReporter(ExceptionReporter reporter)
{
    return g_reporter.exchange(reporter);
}

bool guarded(const std::function<void()>& f)
{
    QString message;
    if (!caughtException(f, message))
        return true;
    reportException(message);
    return false;
}

} // namespace plat
