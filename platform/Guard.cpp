#include "platform/Guard.h"

#include "platform/Dialogs.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <exception>

namespace plat {

namespace {
// The application object's exception box: the message, with a full stop added when its last
// character comes after "." in the character order, error icon,
// one OK button, the application's title as caption.
void showException(const QString& message)
{
    QString msg = message;
    if (!msg.isEmpty() && msg.back().unicode() > u'.')
        msg += u'.';
    MessageDlg(msg, MsgType::Error, mbOK, QGuiApplication::applicationDisplayName());
}

// Runs f; the message of what it threw, or false when it did not throw.
bool caught(const std::function<void()>& f, QString& message)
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

void showSafely(const QString& message)
{
    try {
        showException(message);
    } catch (...) {
    }
}
} // namespace

bool guarded(const std::function<void()>& f)
{
    QString message;
    if (!caught(f, message))
        return true;
    showSafely(message);
    return false;
}

bool paintGuarded(QWidget* widget, const std::function<void()>& f)
{
    static const char* const kShown = "plat_paintError";
    QString message;
    if (!caught(f, message)) {
        widget->setProperty(kShown, QVariant());
        return true;
    }
    {
        QPainter p(widget);
        p.fillRect(widget->rect(), Qt::white);
        p.setPen(Qt::red);
        p.drawText(widget->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, message);
    }
    if (widget->property(kShown).toString() != message) {
        widget->setProperty(kShown, message);
        QTimer::singleShot(0, widget, [message] { showSafely(message); });
    }
    return false;
}

} // namespace plat
