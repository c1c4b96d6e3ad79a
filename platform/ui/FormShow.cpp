/*
 * Attaches a ShowFilter, parented to the widget, that runs the callback through guarded() on each
 * non-spontaneous Show of that widget and lets the event through.
 */
#include "platform/ui/FormShow.h"

#include "platform/Guard.h"

#include <QEvent>
#include <QWidget>

namespace plat {
namespace {
class ShowFilter : public QObject
{
public:
    ShowFilter(QWidget* w, std::function<void()> formShow) : QObject(w), m_formShow(std::move(formShow)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Spontaneous shows come from the window system, such as a minimised window being
        // restored.
        if (watched == parent() && event->type() == QEvent::Show && !event->spontaneous())
            guarded(m_formShow);
        return false;
    }

private:
    std::function<void()> m_formShow;
};
}

void runOnShow(QWidget* w, std::function<void()> formShow)
{
    w->installEventFilter(new ShowFilter(w, std::move(formShow)));
}
}
