/*
 * Builds dialog layouts. ButtonRow puts a stretch between the left and right widgets, and
 * LayoutDialog stacks a body above that row in a layout owned by the dialog.
 */
#include "platform/ui/DialogLayout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace plat {

QHBoxLayout* ButtonRow(const QList<QWidget*>& left, const QList<QWidget*>& right)
{
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : left)
        buttons->addWidget(w);
    buttons->addStretch();
    for (QWidget* w : right)
        buttons->addWidget(w);
    return buttons;
}

void LayoutDialog(QWidget* dialog, QLayout* body, const QList<QWidget*>& left, const QList<QWidget*>& right)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(body);
    layout->addLayout(ButtonRow(left, right));
    // The dialog follows its layout's size hint, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace plat
