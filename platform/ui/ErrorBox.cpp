/*
 * Reports exceptions from guarded handlers as modal error boxes and guards paint handlers. For a
 * paint, the failure is drawn in red on white over the widget, and a zero-delay timer reports it
 * after the paint returns. A widget property remembers the last message reported, so repeated
 * paints of one failure report it once.
 */
#include "platform/ui/ErrorBox.h"

#include "platform/Guard.h"
#include "platform/ui/Dialogs.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace plat {

void showErrorBox(const QString& message)
{
    QString msg = message;
    // Example: "Erreur disque" ends in 'e', which comes after '.', so a full stop is added;
    // "Fini!" is left as it is, because '!' comes before '.'.
    if (!msg.isEmpty() && msg.back().unicode() > u'.')
        msg += u'.';
    MessageDlg(msg, MsgType::Error, mbOK, QGuiApplication::applicationDisplayName());
}

void installErrorBox() { setExceptionReporter(showErrorBox); }

bool paintGuarded(QWidget* widget, const std::function<void()>& f)
{
    static const char* const kShown = "plat_paintError";
    QString message;
    if (!caughtException(f, message)) {
        // A successful paint clears the remembered message, so the same failure coming back later
        // is reported again.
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
        QTimer::singleShot(0, widget, [message] { reportException(message); });
    }
    return false;
}

} // namespace plat
