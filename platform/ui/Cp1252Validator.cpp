/*
 * Keeps text within Windows-1252. Line edits reject any edit that would add a character isCp1252
 * refuses. Plain-text boxes take no validator, so dropNonCp1252 filters them after the fact: it
 * reads them through plainText and puts the cursor back by counting what was removed before it.
 */
#include "platform/ui/Cp1252Validator.h"

#include "platform/Cp1252.h"
#include "platform/ui/DialogLayout.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

namespace plat {

QValidator::State Cp1252Validator::validate(QString& input, int& /*pos*/) const
{
    // The whole input is checked on each edit and Intermediate is never returned, so a paste
    // holding one refused character is refused entirely.
    for (const QChar c : input) {
        if (!isCp1252(c))
            return Invalid;
    }
    return Acceptable;
}

QLineEdit* Cp1252LineEdit(const char* name, int maxLength)
{
    auto* e = Named<QLineEdit>(name);
    e->setValidator(new Cp1252Validator(e));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QString plainText(const QPlainTextEdit* edit)
{
    QString text = edit->document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    }
    return text;
}

bool dropNonCp1252(QPlainTextEdit* edit)
{
    const QString text = plainText(edit);
    const QString kept = keepCp1252(text);
    if (kept.size() == text.size())
        return false;
    const int pos = edit->textCursor().position();
    // Example: with the cursor at 5 and two characters dropped among the first 5, the cursor is
    // set back to 3.
    const int removedBefore = int(text.left(pos).size() - keepCp1252(QStringView(text).left(pos)).size());
    {
        // The edit emits no signals for this replacement, so handlers on its text changes do not
        // see it as a user edit.
        const QSignalBlocker block(edit);
        edit->setPlainText(kept);
    }
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(std::max(0, pos - removedBefore));
    edit->setTextCursor(cursor);
    return true;
}

}
