#pragma once
// Edits the five address lines of the job header that go with the chosen logo.
#include <QDialog>

class QLineEdit;
class QPushButton;
class TRapportPenetro;

class TAdresseLogoForm : public QDialog {
    Q_OBJECT
public:
    // job defaults to the global RapportPenetro, read at each use.
    explicit TAdresseLogoForm(QWidget* parent = nullptr, TRapportPenetro* job = nullptr);

    // FormShow, then modal; mrOk when closed with OK (the lines are then in the job).
    int ShowModal();
    void FormShow();      // the five edits take the job's lines
    void OkBtnClick();    // the five edits go back into the job (not marked modified)

    QLineEdit* EditCartouche1 = nullptr;
    QLineEdit* EditCartouche2 = nullptr;
    QLineEdit* EditCartouche3 = nullptr;
    QLineEdit* EditPages1 = nullptr;
    QLineEdit* EditPages2 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    TRapportPenetro& job() const;
    TRapportPenetro* m_job;
};

// The one instance, created at start-up with the other forms.
