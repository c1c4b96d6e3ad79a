#pragma once
// The entry form of one user curve (add or edit).
#include "view/penetro/CourbesRef.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class TfrmCourbeEtal;

class TfrmAjouterCourbe : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAjouterCourbe(TfrmCourbeEtal* owner);

    // Prepare the form; ShowAdd / ShowEdit then show it modally.
    void PrepareAdd();
    void PrepareEdit(int row, const CurveTable::CurveRow& texts);
    int ShowAdd();
    int ShowEdit(int row, const CurveTable::CurveRow& texts);

    void ClearFields();
    CurveTable::CurveRow Texts() const;
    void SetTexts(const CurveTable::CurveRow& texts);
    // Checks the edits (writing the corrected texts back); shows the first fault, false then.
    bool CheckFields();
    void btOkClick();

    int ModeEdition = 0;   // 0 adding, 1 editing
    int EditRow = -1;      // the list row that was opened for editing

    QLineEdit* edtNature = nullptr;
    QLineEdit* edtEtat = nullptr;
    QLineEdit* edtCouche = nullptr;
    QLineEdit* edteL20 = nullptr;
    QLineEdit* edteL60 = nullptr;
    QLineEdit* edteLpr = nullptr;
    QLineEdit* edtzDL = nullptr;
    QLineEdit* edteR20 = nullptr;
    QLineEdit* edteR60 = nullptr;
    QLineEdit* edteRpr = nullptr;
    QLineEdit* edtzDR = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btAnnuler = nullptr;

protected:
    void done(int result) override;

private:
    void setKeyEditable(bool editable);
    QLineEdit* edit(int column) const;

    TfrmCourbeEtal* m_owner;
};
