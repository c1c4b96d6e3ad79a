#pragma once
// Small widget helpers shared by the test view and its entry dialogs: the edits and labels
// they are built of, the "leaving an edit" hook, the pair of spin arrows beside a number edit,
// sorted drop-down lists.
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace view {

// A line edit of fixed width (none when width is 0).
QLineEdit* LineEdit(QWidget* parent, int width = 0, bool readOnly = false);
QLabel* Label(const QString& text, QWidget* parent);

// Runs onExit when the widget loses the focus to another control of the window (Tab, Backtab,
// mouse or programmatic moves) — not when the window is deactivated or a pop-up opens. A box
// shown from onExit takes the focus again: the re-entry guard keeps that from running it twice.
class ExitWatch : public QObject {
    Q_OBJECT
public:
    ExitWatch(QWidget* watched, std::function<void()> onExit);
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool running() const { return m_running; }

private:
    std::function<void()> m_onExit;
    bool m_running = false;
};
// Installs a watch owned by the widget; onExit runs inside plat::guarded.
ExitWatch* OnExit(QWidget* widget, std::function<void()> onExit);

// Removes every watch below root; forms call it first in their destructor, as the focus leaving
// a dying edit must not run a handler on a half-destroyed form.
void StopExitWatches(QWidget* root);

// Puts the focus back into the edit once the current event is over (a focus change made while
// Qt is still moving the focus away would be undone).
void RefocusLater(QWidget* widget);

// Runs onCheck when the user's click (mouse or keyboard) changes the button's state: a click on
// a radio button that is already checked runs nothing, as the form's radio buttons expect; a
// state set by the program runs nothing either.
void OnUserCheck(QAbstractButton* button, std::function<void()> onCheck);

// Two small arrow buttons stacked beside an edit.
class SpinButtons : public QWidget {
    Q_OBJECT
public:
    explicit SpinButtons(QWidget* parent = nullptr);
signals:
    void up();
    void down();

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

// Limits what the user types to maxLength characters while a text set by the program shows
// whole (a stored value longer than the limit is not cut).
void LimitTyping(QLineEdit* edit, int maxLength);

// The spin step of the pipe and water-level dialogs: text + step, a negative value gives 0;
// a step reaching or passing maximum (when maximum > 0) changes nothing; otherwise the edit
// shows FormatFloatDot(format, value), all selected, focused. A text that is no number throws
// plat::ConvertError.
void StepValue(QLineEdit* edit, const QString& format, double maximum, double step);

// Inserts text into a non-editable combo in case-insensitive order (a sorted list); false when
// the combo already holds it without regard to case.
bool AddSorted(QComboBox* combo, const QString& text);
// Selects the item equal to text without regard to case, else the first item. Empty lists stay
// without selection.
void SelectOrFirst(QComboBox* combo, const QString& text);

// The first "," of the edit's text becomes "." (written back); true with value when the text
// is a number greater than 0.
bool ReadPositive(QLineEdit* edit, double& value);

} // namespace view
