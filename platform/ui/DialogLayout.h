#pragma once
// The button row of the program's dialogs, the small dialogs laid out above one, and the named
// widgets forms are built from.
#include <QLatin1String>
#include <QList>

class QHBoxLayout;
class QLayout;
class QWidget;

namespace plat {

// A row of dialog buttons: the left ones, a stretch, the right ones.
QHBoxLayout* ButtonRow(const QList<QWidget*>& left, const QList<QWidget*>& right);
// The body of a small dialog above a button row; the dialog keeps the size of its contents.
void LayoutDialog(QWidget* dialog, QLayout* body, const QList<QWidget*>& left, const QList<QWidget*>& right);

// A new widget with its object name: the forms' settings and the tests find their fields by it.
template <class W>
W* Named(const char* name)
{
    auto* w = new W;
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace plat
