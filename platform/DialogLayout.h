#pragma once
// The button row of the program's dialogs, and the small dialogs laid out above one.
#include <QList>

class QHBoxLayout;
class QLayout;
class QWidget;

namespace plat {

// A row of dialog buttons: the left ones, a stretch, the right ones.
QHBoxLayout* ButtonRow(const QList<QWidget*>& left, const QList<QWidget*>& right);
// The body of a small dialog above a button row; the dialog keeps the size of its contents.
void LayoutDialog(QWidget* dialog, QLayout* body, const QList<QWidget*>& left, const QList<QWidget*>& right);

} // namespace plat
