#pragma once
// The key filter of the numeric edit boxes.
#include <QChar>
#include <QObject>

class QLineEdit;

// FilterNumericKey: true when the character may reach a numeric edit box: backspace (8),
// Enter (13), ",", "-", "." and "0".."9".
bool FilterNumericKey(QChar key);

// An event filter for QLineEdit: drops a KeyPress whose text() is one printable character that
// FilterNumericKey refuses; navigation keys and shortcuts (Ctrl+C/V...) pass.
class NumericKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit NumericKeyFilter(QObject* parent = nullptr) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override;
};
// Installs one filter (owned by the edit) on the edit. Call once per numeric edit box.
void FilterNumericKey(QLineEdit* edit);
