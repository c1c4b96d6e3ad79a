#pragma once
// The progress dialog of a print or PDF run: a status text, a progress bar and "Abandon".
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TImpDlg : public QDialog {
    Q_OBJECT
public:
    explicit TImpDlg(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* StopBtn = nullptr;
    // The stop button's tag: 0 none, 1 stop requested.
    int StopRequest = 0;

    void FormShow();
    void StopBtnClick();

    // While a run sets the text and the bar at every page, the dialog is painted at most every
    // interval (a repaint costs about as much as a page's text): once when the run starts, then
    // from a timer, and once more when it ends. Events keep their course, so "Abandon" answers.
    void BeginPaced(int intervalMs = PaceMs);
    void EndPaced();
    static constexpr int PaceMs = 250;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;   // Escape must not hide the dialog while the run goes on

private:
    void paintNow();
    QTimer* m_pace = nullptr;
};

// The one progress dialog; the engine creates it on first use when the program has not.
