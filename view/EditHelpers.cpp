/*
 * Builds and wires small widget behaviours for the entry forms. These cover plain edits and
 * labels, a focus-out hook, deferred refocusing, check changes made only by the user, arrow
 * buttons, typing limits, number stepping and reading, and case-insensitive combo lists. An
 * ExitWatch is an event filter owned by the watched widget, so it is destroyed with that widget.
 * StopExitWatches can delete the watches earlier. User handlers run inside plat::guarded, so an
 * exception is caught there instead of leaving the slot.
 */
#include "view/EditHelpers.h"

#include "model/TextNumbers.h"
#include "platform/Numbers.h"
#include "platform/Guard.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace view {

QLineEdit* LineEdit(QWidget* parent, int width, bool readOnly)
{
    auto* e = new QLineEdit(parent);
    if (width > 0)
        e->setFixedWidth(width);
    e->setReadOnly(readOnly);
    return e;
}

QLabel* Label(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

ExitWatch::ExitWatch(QWidget* watched, std::function<void()> onExit)
    : QObject(watched), m_onExit(std::move(onExit))
{
    watched->installEventFilter(this);
}

bool ExitWatch::eventFilter(QObject* watched, QEvent* event)
{
    // A focus loss counts only while the window is shown, and never while onExit itself is
    // running.
    if (event->type() == QEvent::FocusOut && !m_running && static_cast<QWidget*>(watched)->window()->isVisible()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Popup and ActiveWindow reasons are left out, so opening a menu or switching windows does
        // not run onExit.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason) {
            m_running = true;
            plat::guarded(m_onExit);
            m_running = false;
        }
    }
    // The event is never consumed, so the widget still gets its own focus-out.
    return QObject::eventFilter(watched, event);
}

ExitWatch* OnExit(QWidget* widget, std::function<void()> onExit)
{
    return new ExitWatch(widget, std::move(onExit));
}

void StopExitWatches(QWidget* root)
{
    for (ExitWatch* w : root->findChildren<ExitWatch*>())
        delete w;
}

void RefocusLater(QWidget* widget)
{
    QPointer<QWidget> w(widget);
    // A zero-delay timer runs after the current event. Both the QPointer and the context object
    // drop the call if the widget is gone.
    QTimer::singleShot(0, widget, [w] {
        if (w && w->isVisible())
            w->setFocus(Qt::OtherFocusReason);
    });
}

void OnUserCheck(QAbstractButton* button, std::function<void()> onCheck)
{
    // Every click (mouse, space, arrow keys in a group) signals pressed before the state moves.
    auto before = std::make_shared<bool>(false);
    QObject::connect(button, &QAbstractButton::pressed, button, [button, before] { *before = button->isChecked(); });
    QObject::connect(button, &QAbstractButton::clicked, button, [button, before, onCheck] {
        // Clicking a radio button that is already checked gives before = true and after = true, so
        // nothing runs.
        if (button->isChecked() != *before)
            plat::guarded(onCheck);
    });
}

SpinButtons::SpinButtons(QWidget* parent) : QWidget(parent)
{
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setFixedSize(16, 11);
        // The arrows never take the focus, so clicking them leaves it in the edit and no exit
        // watch fires.
        b->setFocusPolicy(Qt::NoFocus);
        // Holding an arrow repeats its clicked signal, so up or down is emitted again and again.
        b->setAutoRepeat(true);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, &SpinButtons::up);
    connect(m_down, &QToolButton::clicked, this, &SpinButtons::down);
}

// DotMatchesEverything makes line breaks count toward maxLength like any other character.
void LimitTyping(QLineEdit* edit, int maxLength)
{
    // A validator checks typing only; QLineEdit::setMaxLength would also cut setText.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^.{0,%1}$").arg(maxLength), QRegularExpression::DotMatchesEverythingOption),
        edit));
}

void StepValue(QLineEdit* edit, const QString& format, double maximum, double step)
{
    // Text "2.5" with step -3 gives -0.5, which is clamped to 0. With maximum 10, text "9.5" and
    // step 0.5 give 10, which changes nothing.
    double value = StrToFloatDot(edit->text()) + step;
    if (value < 0)
        value = 0;
    if (maximum > 0 && value >= maximum)
        return;
    edit->setText(FormatFloatDot(format, value));
    edit->selectAll();
    edit->setFocus(Qt::OtherFocusReason);
}

bool AddSorted(QComboBox* combo, const QString& text)
{
    // Stops at the first item that sorts after text, so the order is kept only if the list was
    // already sorted.
    int i = 0;
    for (; i < combo->count(); ++i) {
        const int c = QString::compare(combo->itemText(i), text, Qt::CaseInsensitive);
        if (c == 0)
            return false;
        if (c > 0)
            break;
    }
    combo->insertItem(i, text);
    return true;
}

void SelectOrFirst(QComboBox* combo, const QString& text)
{
    for (int i = 0; i < combo->count(); ++i)
        if (QString::compare(combo->itemText(i), text, Qt::CaseInsensitive) == 0) {
            combo->setCurrentIndex(i);
            return;
        }
    // On an empty combo this sets index -1, meaning no selection.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

bool ReadPositive(QLineEdit* edit, double& value)
{
    QString text = edit->text();
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0)
        text[comma] = u'.';
    // The corrected text is written back even when it then fails to parse.
    edit->setText(text);
    try {
        value = StrToFloatDot(text);
    } catch (const plat::ConvertError&) {
        return false;
    }
    // Zero parses but returns false, as does any negative value.
    return value > 0;
}

} // namespace view
