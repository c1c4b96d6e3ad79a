#pragma once
// "Mise en page du rapport": margins, the page footers' address lines, the report sections and
// the number of signature blocks of the open job. OK writes them into the job.
#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TRapportPenetro;

class TMiseEnPageDlg : public QDialog {
    Q_OBJECT
public:
    explicit TMiseEnPageDlg(QWidget* parent = nullptr);

    // The job edited; set by the page set-up command before exec().
    TRapportPenetro* Job = nullptr;

    QTabWidget* NoteBook;
    QWidget* TabMarges;
    QWidget* TabTypeRapport;
    QSpinBox* SpinMargeG;
    QSpinBox* SpinMargeH;
    QLineEdit* EditCartouche1;
    QLineEdit* EditCartouche2;
    QLineEdit* EditCartouche3;
    QLineEdit* EditPages1;
    QLineEdit* EditPages2;
    QListWidget* CLOptionsRap;
    QButtonGroup* LMDRGNbreSignatures;
    QPushButton* BtnOK;

    void FormShow();
    void FillSections();
    void BtnOKClick();

protected:
    // No cancel: Escape does not close the dialog.
    void reject() override {}
};

