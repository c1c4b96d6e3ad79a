/*
 * Keeps numeric edit boxes to digits, sign, separators, backspace and Enter by screening typed
 * keys and input-method commits before the edit sees them.
 */
#include "model/ui/NumericKeyFilter.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

bool FilterNumericKey(QChar key)
{
    const char16_t c = key.unicode();
    return c == 8 || c == 13 || c == u',' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9');
}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shortcuts (Ctrl+C, Ctrl+V, ...) and navigation keys pass.
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const QString text = key->text();
        // A key with no text, such as an arrow, passes untouched. A key is dropped when any of its
        // printable characters is refused.
        for (QChar c : text)
            if (c.isPrint() && !FilterNumericKey(c))
                return true;   // abandoned silently: the character never reaches the edit
    } else if (event->type() == QEvent::InputMethod) {
        auto* im = static_cast<QInputMethodEvent*>(event);
        const QString commit = im->commitString();
        QString kept;
        // Composed input cannot be stopped key by key, so refused characters are cut from the
        // commit string instead: "1a2" arrives as "12".
        for (QChar c : commit)
            if (!c.isPrint() || FilterNumericKey(c))
                kept += c;
        if (kept != commit)
            im->setCommitString(kept, im->replacementStart(), im->replacementLength());
    }
    // Returning the base result lets the event, edited or not, reach the edit.
    return QObject::eventFilter(watched, event);
}

void FilterNumericKey(QLineEdit* edit)
{
    // The filter is parented to the edit and goes away with it. A null edit is ignored.
    if (edit)
        edit->installEventFilter(new NumericKeyFilter(edit));
}
