#pragma once
// Refuses, as they are typed, characters that job files and the settings file (Windows-1252)
// cannot hold, so no text is changed behind the user's back on save.
#include <QValidator>

class QLineEdit;
class QPlainTextEdit;

namespace plat {

class Cp1252Validator : public QValidator {
public:
    explicit Cp1252Validator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override;
};

// A named line edit for a text that goes to those files; maxLength 0 leaves Qt's limit.
QLineEdit* Cp1252LineEdit(const char* name, int maxLength = 0);

// The text of a plain-text box as typed, lines joined with "\n": toPlainText() would turn the
// non-breaking spaces (a byte of 1252 that French texts use) into plain ones.
QString plainText(const QPlainTextEdit* edit);

// A plain-text box has no validator: this drops the characters 1252 cannot hold from it, the
// cursor kept in place. Returns true when something was dropped.
bool dropNonCp1252(QPlainTextEdit* edit);

}
