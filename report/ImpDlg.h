#pragma once
// The progress dialog of a print or PDF run: a status text, a progress bar and "Abandon".
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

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

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;   // Escape must not hide the dialog while the run goes on
};

// The one progress dialog; the engine creates it on first use when the program has not.
