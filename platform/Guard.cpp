#include "platform/Guard.h"

#include "platform/Dialogs.h"

#include <QGuiApplication>
#include <exception>

namespace plat {

namespace {
// The application object's exception box: the message, with a full stop added when its last
// character comes after "." in the character order (as the class library does), error icon,
// one OK button, the application's title as caption.
void showException(const QString& message)
{
    QString msg = message;
    if (!msg.isEmpty() && msg.back().unicode() > u'.')
        msg += u'.';
    MessageDlg(msg, MsgType::Error, mbOK, QGuiApplication::applicationDisplayName());
}
} // namespace

bool guarded(const std::function<void()>& f)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        try {
            showException(QString::fromUtf8(e.what()));
        } catch (...) {
        }
    } catch (...) {
        try {
            showException(QStringLiteral("Erreur inattendue"));
        } catch (...) {
        }
    }
    return false;
}

} // namespace plat
